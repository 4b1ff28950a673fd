import type { CSSProperties } from 'react'
import { colour, FONT_STACK } from '../theme'

// The information view's look, one style object per element, in the page's
// palette so that it follows the light and the dark theme.

export const INFO_TEXT = colour.text
export const INFO_SECONDARY = colour.textSecondary
export const INFO_MUTED = colour.textMuted
export const INFO_BACKGROUND = colour.surface
export const INFO_SURFACE = colour.chrome
export const INFO_HEADER_SURFACE = colour.chromeSunken
export const INFO_HAIRLINE_COLOR = colour.hairline
export const INFO_FAINT_LINE_COLOR = colour.faintLine
export const INFO_HOVER = colour.wash
export const INFO_SELECTED = colour.accentWash
export const INFO_ACCENT = colour.accent
export const INFO_BADGE = colour.wash
export const INFO_YES = colour.positive
export const INFO_NO = colour.textFaint
export const INFO_ERROR = colour.error
export const INFO_JSON_KEY = colour.syntaxKey
export const INFO_JSON_STRING = colour.positive
export const INFO_JSON_NUMBER = colour.syntaxNumber
export const INFO_JSON_LITERAL = colour.syntaxLiteral

export const INFO_FONT = FONT_STACK
export const INFO_MONO = "ui-monospace, 'DejaVu Sans Mono', monospace"

const HAIRLINE = `1px solid ${INFO_HAIRLINE_COLOR}`
const FAINT_LINE = `1px solid ${INFO_FAINT_LINE_COLOR}`

/** Height of one row of the view's lists and tables. */
export const INFO_ROW_HEIGHT = 28

export const infoStyles = {
  panel: {
    display: 'flex',
    flexDirection: 'column',
    width: 'min(720px, 62%)',
    minWidth: 320,
    flexShrink: 0,
    borderLeft: HAIRLINE,
    backgroundColor: INFO_BACKGROUND,
    color: INFO_TEXT,
    fontFamily: INFO_FONT,
    fontSize: 12,
    minHeight: 0,
    outline: 'none',
  },
  header: {
    display: 'flex',
    alignItems: 'center',
    gap: 2,
    height: 36,
    padding: '0 6px 0 12px',
    borderBottom: HAIRLINE,
    backgroundColor: INFO_SURFACE,
    flexShrink: 0,
    userSelect: 'none',
  },
  title: { fontSize: 13, fontWeight: 600, marginRight: 10, whiteSpace: 'nowrap' },
  tab: {
    height: 26,
    padding: '0 10px',
    fontSize: 12,
    fontWeight: 500,
    fontFamily: 'inherit',
    color: INFO_SECONDARY,
    backgroundColor: 'transparent',
    border: 'none',
    borderRadius: 6,
    cursor: 'pointer',
    whiteSpace: 'nowrap',
  },
  activeTab: { color: INFO_TEXT, backgroundColor: INFO_BACKGROUND, boxShadow: `0 0 0 1px ${INFO_HAIRLINE_COLOR}`, fontWeight: 600 },
  headerSpacer: { flex: 1 },
  closeButton: {
    display: 'flex',
    alignItems: 'center',
    justifyContent: 'center',
    width: 26,
    height: 26,
    border: 'none',
    borderRadius: 6,
    backgroundColor: 'transparent',
    color: INFO_SECONDARY,
    cursor: 'pointer',
    flexShrink: 0,
  },
  body: { flex: 1, minHeight: 0, display: 'flex', flexDirection: 'column' },
  message: { padding: 24, color: INFO_MUTED, textAlign: 'center' },
  error: { padding: 24, color: INFO_ERROR, textAlign: 'center' },

  // Overview
  overview: { overflow: 'auto', padding: '12px 16px' },
  overviewGrid: { display: 'grid', gridTemplateColumns: 'max-content 1fr', columnGap: 16, rowGap: 6, margin: 0 },
  term: { color: INFO_SECONDARY, whiteSpace: 'nowrap' },
  definition: { margin: 0, fontWeight: 500, overflowWrap: 'anywhere' },
  exact: { color: INFO_MUTED, fontWeight: 400, marginLeft: 6 },

  // Tables (lists with a sticky header row)
  listScroll: { flex: 1, minHeight: 0, overflow: 'auto', position: 'relative' },
  listHeader: {
    display: 'flex',
    position: 'sticky',
    top: 0,
    zIndex: 1,
    height: INFO_ROW_HEIGHT,
    backgroundColor: INFO_HEADER_SURFACE,
    borderBottom: HAIRLINE,
    fontWeight: 600,
    color: INFO_SECONDARY,
    fontSize: 11,
    boxSizing: 'border-box',
  },
  row: {
    display: 'flex',
    position: 'absolute',
    left: 0,
    height: INFO_ROW_HEIGHT,
    borderBottom: FAINT_LINE,
    boxSizing: 'border-box',
    alignItems: 'center',
  },
  clickableRow: { cursor: 'pointer' },
  selectedRow: { backgroundColor: INFO_SELECTED },
  cell: {
    flexShrink: 0,
    padding: '0 8px',
    overflow: 'hidden',
    whiteSpace: 'nowrap',
    textOverflow: 'ellipsis',
    boxSizing: 'border-box',
  },
  headerCell: { display: 'flex', alignItems: 'center' },
  number: { textAlign: 'right', fontVariantNumeric: 'tabular-nums' },
  headerNumber: { justifyContent: 'flex-end' },
  mono: { fontFamily: INFO_MONO, fontSize: 11 },
  muted: { color: INFO_MUTED },
  yes: { color: INFO_YES, fontWeight: 600 },
  no: { color: INFO_NO },
  link: {
    border: 'none',
    background: 'none',
    padding: 0,
    font: 'inherit',
    color: INFO_ACCENT,
    cursor: 'pointer',
    textAlign: 'left',
    overflow: 'hidden',
    textOverflow: 'ellipsis',
    whiteSpace: 'nowrap',
    maxWidth: '100%',
  },

  // Schema
  toolRow: {
    display: 'flex',
    alignItems: 'center',
    gap: 6,
    padding: '6px 12px',
    borderBottom: HAIRLINE,
    flexShrink: 0,
    color: INFO_SECONDARY,
  },
  smallButton: {
    height: 24,
    padding: '0 8px',
    fontSize: 11,
    fontWeight: 500,
    fontFamily: 'inherit',
    color: INFO_TEXT,
    backgroundColor: 'transparent',
    border: `1px solid ${INFO_HAIRLINE_COLOR}`,
    borderRadius: 6,
    cursor: 'pointer',
    whiteSpace: 'nowrap',
  },
  caret: {
    width: 16,
    height: 16,
    padding: 0,
    marginRight: 4,
    border: 'none',
    background: 'none',
    color: INFO_SECONDARY,
    cursor: 'pointer',
    fontSize: 10,
    flexShrink: 0,
    lineHeight: '16px',
  },
  caretSpace: { width: 20, flexShrink: 0 },
  nameCell: { display: 'flex', alignItems: 'center' },
  nameText: { overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' },
  groupName: { fontWeight: 600 },

  // Row groups
  split: { display: 'flex', flexDirection: 'column', flex: 1, minHeight: 0 },
  rowGroupsPane: { display: 'flex', flexDirection: 'column', flex: '0 0 auto', maxHeight: '38%', minHeight: 96 },
  chunksPane: { display: 'flex', flexDirection: 'column', flex: 1, minHeight: 0, borderTop: HAIRLINE },
  paneTitle: {
    display: 'flex',
    alignItems: 'center',
    gap: 8,
    height: 30,
    padding: '0 12px',
    flexShrink: 0,
    fontWeight: 600,
    color: INFO_SECONDARY,
    overflow: 'hidden',
    whiteSpace: 'nowrap',
  },

  // Key-value metadata
  entries: { overflow: 'auto', padding: '8px 12px', display: 'flex', flexDirection: 'column', gap: 8 },
  entry: { border: HAIRLINE, borderRadius: 8, overflow: 'hidden', flexShrink: 0 },
  entryHeader: {
    display: 'flex',
    alignItems: 'center',
    gap: 8,
    padding: '4px 6px 4px 10px',
    backgroundColor: INFO_SURFACE,
    borderBottom: HAIRLINE,
  },
  entryKey: { fontFamily: INFO_MONO, fontSize: 12, fontWeight: 600, flex: 1, overflowWrap: 'anywhere' },
  badge: {
    fontSize: 10,
    fontWeight: 600,
    color: INFO_SECONDARY,
    backgroundColor: INFO_BADGE,
    padding: '1px 6px',
    borderRadius: 4,
    whiteSpace: 'nowrap',
  },
  entryBody: { padding: '6px 10px', maxHeight: 360, overflow: 'auto' },
  textValue: { margin: 0, fontFamily: INFO_MONO, fontSize: 11, whiteSpace: 'pre-wrap', overflowWrap: 'anywhere' },
  note: { color: INFO_SECONDARY, lineHeight: 1.5 },
  jsonLine: { fontFamily: INFO_MONO, fontSize: 11, lineHeight: '18px', whiteSpace: 'pre-wrap', overflowWrap: 'anywhere' },
  jsonToggle: {
    border: 'none',
    background: 'none',
    padding: 0,
    font: 'inherit',
    color: INFO_SECONDARY,
    cursor: 'pointer',
    width: 14,
    display: 'inline-block',
  },
  jsonKey: { color: INFO_JSON_KEY },
  jsonString: { color: INFO_JSON_STRING },
  jsonNumber: { color: INFO_JSON_NUMBER },
  jsonLiteral: { color: INFO_JSON_LITERAL },
  jsonSummary: { color: INFO_MUTED },
} satisfies Record<string, CSSProperties>
