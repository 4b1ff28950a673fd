import type { CSSProperties } from 'react'
import { END_ZONE_WIDTH } from './constants'

const ACCENT = '#6366f1'
const HEADER_BACKGROUND = '#f6f9fc'
const HEADER_BOTTOM_BORDER = '2px solid rgba(0,0,0,0.06)'

export const headerCellStyle: CSSProperties = {
  position: 'relative',
  display: 'flex',
  alignItems: 'center',
  gap: 4,
  padding: '0 12px',
  background: HEADER_BACKGROUND,
  borderBottom: HEADER_BOTTOM_BORDER,
  borderRight: '1px solid rgba(0,0,0,0.06)',
  fontWeight: 600,
  fontSize: 13,
  color: '#0a2540',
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
  background: '#f59e0b',
}

export const groupMarkStyle: CSSProperties = {
  fontSize: 11,
  color: '#8b5cf6',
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
