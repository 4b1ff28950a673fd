import type { CSSProperties } from 'react'
import { colour, line } from '../theme'
import { END_ZONE_WIDTH } from './constants'

const ACCENT = colour.accent
const HEADER_BACKGROUND = colour.chrome
const HEADER_BOTTOM_BORDER = line(colour.hairline, 2)

export const headerCellStyle: CSSProperties = {
  position: 'relative',
  display: 'flex',
  alignItems: 'center',
  gap: 4,
  padding: '0 12px',
  background: HEADER_BACKGROUND,
  borderBottom: HEADER_BOTTOM_BORDER,
  borderRight: line(colour.hairline),
  fontWeight: 600,
  fontSize: 13,
  color: colour.text,
  cursor: 'pointer',
  userSelect: 'none',
  overflow: 'hidden',
  flexShrink: 0,
  boxSizing: 'border-box',
}

export const headerLabelStyle: CSSProperties = {
  overflow: 'hidden',
  textOverflow: 'ellipsis',
  whiteSpace: 'nowrap',
  flex: 1,
}

/** The name over the type label, both cut with "…". */
export const headerNameBlockStyle: CSSProperties = {
  display: 'flex',
  flexDirection: 'column',
  justifyContent: 'center',
  flex: 1,
  minWidth: 0,
  lineHeight: 1.2,
}

export const headerTypeStyle: CSSProperties = {
  overflow: 'hidden',
  textOverflow: 'ellipsis',
  whiteSpace: 'nowrap',
  fontSize: 10,
  fontWeight: 500,
  color: '#8792a2',
  letterSpacing: 0.2,
}

export const markersStyle: CSSProperties = {
  display: 'flex',
  alignItems: 'center',
  gap: 4,
  flexShrink: 0,
}

export const sortArrowStyle: CSSProperties = {
  display: 'flex',
  alignItems: 'center',
  fontSize: 12,
  color: ACCENT,
  fontWeight: 700,
}

export const sortPriorityStyle: CSSProperties = {
  fontSize: 9,
  marginLeft: 1,
}

export const filterDotStyle: CSSProperties = {
  width: 5,
  height: 5,
  borderRadius: '50%',
  background: colour.filterMark,
}

export const groupMarkStyle: CSSProperties = {
  fontSize: 11,
  color: colour.groupMark,
}

export const resizeHandleStyle: CSSProperties = {
  position: 'absolute',
  top: 0,
  right: 0,
  bottom: 0,
  // Wide enough to find with the pointer; drawn on hover by the grid's tool style sheet.
  width: 8,
  cursor: 'col-resize',
  zIndex: 2,
  background: 'transparent',
}

const insertBarStyle: CSSProperties = {
  position: 'absolute',
  top: 0,
  bottom: 0,
  width: 3,
  background: ACCENT,
  zIndex: 3,
}

export const leftInsertBarStyle: CSSProperties = { ...insertBarStyle, left: 0, borderRadius: '2px 0 0 2px' }

export const rightInsertBarStyle: CSSProperties = { ...insertBarStyle, right: 0, borderRadius: '0 2px 2px 0' }

export const endZoneStyle: CSSProperties = {
  position: 'relative',
  width: END_ZONE_WIDTH,
  minWidth: END_ZONE_WIDTH,
  flexShrink: 0,
  background: HEADER_BACKGROUND,
  borderBottom: HEADER_BOTTOM_BORDER,
}
