import type { CSSProperties } from 'react'

const ACCENT = '#6366f1'
const MUTED = 'rgba(66,84,102,0.5)'
const HAIRLINE = '1px solid rgba(0,0,0,0.06)'

export const overlayStyle: CSSProperties = {
  position: 'fixed',
  zIndex: 10000,
}

export const panelStyle: CSSProperties = {
  background: 'white',
  border: HAIRLINE,
  borderRadius: 10,
  boxShadow: '0 8px 30px rgba(0,0,0,0.12), 0 2px 8px rgba(0,0,0,0.06)',
  minWidth: 220,
  maxWidth: 320,
  padding: '4px 0',
  fontFamily: "'Plus Jakarta Sans', 'Inter', system-ui, sans-serif",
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
  color: '#0a2540',
  cursor: 'pointer',
  fontFamily: 'inherit',
}

export const highlightedItemStyle: CSSProperties = {
  ...itemStyle,
  background: '#eef2ff',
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
  background: 'rgba(0,0,0,0.04)',
  color: '#425466',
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
  background: 'rgba(0,0,0,0.03)',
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
  border: '1px solid #f1f5f9',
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
  background: ACCENT,
  color: 'white',
  border: 'none',
  borderRadius: 6,
  fontSize: 12,
  fontWeight: 500,
  cursor: 'pointer',
  fontFamily: 'inherit',
}
