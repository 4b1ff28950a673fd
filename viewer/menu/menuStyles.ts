import type { CSSProperties } from 'react'
import { colour, FONT_STACK, line } from '../theme'

const ACCENT = colour.accent
const MUTED = colour.textMuted
const HAIRLINE = line(colour.hairline)

export const overlayStyle: CSSProperties = {
  position: 'fixed',
  zIndex: 10000,
}

export const panelStyle: CSSProperties = {
  background: colour.raised,
  color: colour.text,
  border: HAIRLINE,
  borderRadius: 10,
  boxShadow: colour.menuShadow,
  minWidth: 220,
  maxWidth: 320,
  padding: '4px 0',
  fontFamily: FONT_STACK,
  fontSize: 13,
}

export const sectionLabelStyle: CSSProperties = {
  padding: '6px 12px 2px',
  fontSize: 11,
  fontWeight: 600,
  color: MUTED,
  textTransform: 'uppercase',
  letterSpacing: '0.05em',
}

export const itemStyle: CSSProperties = {
  display: 'flex',
  alignItems: 'center',
  gap: 8,
  width: '100%',
  padding: '7px 12px',
  border: 'none',
  background: 'none',
  textAlign: 'left',
  fontSize: 13,
  color: colour.text,
  cursor: 'pointer',
  fontFamily: 'inherit',
}

export const highlightedItemStyle: CSSProperties = {
  ...itemStyle,
  background: colour.accentWash,
  color: ACCENT,
}

export const itemIconStyle: CSSProperties = {
  width: 16,
  textAlign: 'center',
  flexShrink: 0,
  fontSize: 14,
}

export const badgeStyle: CSSProperties = {
  marginLeft: 'auto',
  background: colour.wash,
  color: colour.textSecondary,
  fontSize: 10,
  fontWeight: 700,
  padding: '1px 5px',
  borderRadius: 4,
}

export const filterDotStyle: CSSProperties = {
  marginLeft: 'auto',
  width: 6,
  height: 6,
  borderRadius: '50%',
  background: ACCENT,
}

export const dividerStyle: CSSProperties = {
  height: 1,
  background: colour.faintLine,
  margin: '4px 0',
}

export const filterPanelStyle: CSSProperties = {
  padding: '4px 12px 8px',
}

export const searchBoxStyle: CSSProperties = {
  width: '100%',
  padding: '6px 8px',
  border: HAIRLINE,
  borderRadius: 6,
  fontSize: 12,
  fontFamily: 'inherit',
  outline: 'none',
  boxSizing: 'border-box',
}

export const linkRowStyle: CSSProperties = {
  display: 'flex',
  gap: 12,
  padding: '4px 0',
}

export const linkButtonStyle: CSSProperties = {
  background: 'none',
  border: 'none',
  color: ACCENT,
  fontSize: 11,
  cursor: 'pointer',
  padding: 0,
  fontFamily: 'inherit',
}

export const valueListStyle: CSSProperties = {
  border: line(colour.listOutline),
  borderRadius: 6,
  marginBottom: 6,
}

export const loadingLineStyle: CSSProperties = {
  padding: 12,
  textAlign: 'center',
  color: MUTED,
  fontSize: 12,
}

export const valueLineStyle: CSSProperties = {
  display: 'flex',
  alignItems: 'center',
  gap: 6,
  padding: '0 8px',
  height: '100%',
  boxSizing: 'border-box',
  cursor: 'pointer',
  fontSize: 12,
}

export const checkBoxStyle: CSSProperties = {
  margin: 0,
  flexShrink: 0,
}

export const valueLabelStyle: CSSProperties = {
  overflow: 'hidden',
  textOverflow: 'ellipsis',
  whiteSpace: 'nowrap',
  flex: 1,
  minWidth: 0,
}

/** A real null, told apart from a text that reads "(null)". */
export const nullLabelStyle: CSSProperties = { fontStyle: 'italic', color: MUTED }

export const countStyle: CSSProperties = { color: MUTED, fontSize: 11, flexShrink: 0, fontVariantNumeric: 'tabular-nums' }

export const summaryLineStyle: CSSProperties = { color: MUTED, fontSize: 11, padding: '0 0 6px' }

export const applyButtonStyle: CSSProperties = {
  width: '100%',
  padding: '6px 12px',
  background: colour.accentFill,
  color: colour.onAccentFill,
  border: 'none',
  borderRadius: 6,
  fontSize: 12,
  fontWeight: 500,
  cursor: 'pointer',
  fontFamily: 'inherit',
}
