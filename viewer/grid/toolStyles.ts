import type { CSSProperties } from 'react'
import { colour } from '../theme'

// The look of the grid's tools: the selection, the cell menu, copy messages,
// the value inspector and the resize handle, in the page's palette.

export const SELECTION_FILL = colour.selectionFill
export const SELECTION_BORDER = colour.selectionBorder
export const PANEL_BACKGROUND = colour.surface
export const PANEL_BORDER = colour.outline
export const PANEL_HEADER = colour.chrome
export const TEXT = colour.text
export const MUTED = colour.textSecondary
export const TREE_KEY = colour.syntaxKey
export const TREE_PATH = colour.textFaint
export const CODE_BACKGROUND = colour.chrome
// Messages are a dark band on the light theme and a light one on the dark theme.
export const MESSAGE_BACKGROUND = colour.primaryFill
export const MESSAGE_TEXT = colour.onPrimaryFill
export const ERROR_ACCENT = colour.error
export const BUTTON_BACKGROUND = colour.accentWash
export const BUTTON_TEXT = colour.accent
export const HANDLE_HOVER = colour.accent
export const HANDLE_FAINT = colour.accentWash
export const MENU_SHADOW = colour.menuShadow
export const MONO_FONT = "'JetBrains Mono', 'DejaVu Sans Mono', ui-monospace, monospace"

/** Width of the inspector panel beside the grid. */
export const INSPECTOR_WIDTH = 380

export const toolStyles = {
  selection: {
    position: 'absolute',
    background: SELECTION_FILL,
    border: `1px solid ${SELECTION_BORDER}`,
    boxSizing: 'border-box',
    pointerEvents: 'none',
    zIndex: 1,
  },
  menu: {
    position: 'fixed',
    zIndex: 20,
    minWidth: 200,
    padding: 4,
    background: PANEL_BACKGROUND,
    border: `1px solid ${PANEL_BORDER}`,
    borderRadius: 8,
    boxShadow: MENU_SHADOW,
    display: 'flex',
    flexDirection: 'column',
  },
  menuItem: {
    textAlign: 'left',
    padding: '7px 12px',
    border: 'none',
    background: 'transparent',
    borderRadius: 5,
    font: 'inherit',
    fontSize: 13,
    color: TEXT,
    cursor: 'pointer',
  },
  menuKeys: { float: 'right', opacity: 0.5, marginLeft: 24, fontSize: 11 },
  menuSeparator: { height: 1, background: PANEL_BORDER, margin: '4px 6px' },
  message: {
    position: 'absolute',
    left: '50%',
    bottom: 16,
    transform: 'translateX(-50%)',
    zIndex: 10,
    display: 'flex',
    alignItems: 'center',
    gap: 12,
    padding: '8px 14px',
    borderRadius: 8,
    background: MESSAGE_BACKGROUND,
    color: MESSAGE_TEXT,
    fontSize: 13,
    boxShadow: MENU_SHADOW,
    maxWidth: '80%',
  },
  messageError: { borderLeft: `4px solid ${ERROR_ACCENT}` },
  messageButton: {
    border: 'none',
    borderRadius: 5,
    padding: '3px 10px',
    background: 'rgba(255,255,255,0.15)',
    color: MESSAGE_TEXT,
    font: 'inherit',
    fontSize: 12,
    cursor: 'pointer',
  },
  progressTrack: { width: 120, height: 4, borderRadius: 2, background: 'rgba(255,255,255,0.2)', overflow: 'hidden' },
  progressBar: { height: '100%', background: MESSAGE_TEXT },
  panel: {
    position: 'absolute',
    top: 0,
    right: 0,
    bottom: 0,
    width: INSPECTOR_WIDTH,
    boxSizing: 'border-box',
    borderLeft: `1px solid ${PANEL_BORDER}`,
    background: PANEL_BACKGROUND,
    display: 'flex',
    flexDirection: 'column',
    zIndex: 5,
    color: TEXT,
  },
  panelHeader: {
    display: 'flex',
    alignItems: 'center',
    gap: 8,
    padding: '8px 10px',
    background: PANEL_HEADER,
    borderBottom: `1px solid ${PANEL_BORDER}`,
    minHeight: 36,
    boxSizing: 'border-box',
  },
  panelTitleBlock: { flex: 1, minWidth: 0 },
  panelTitle: { fontWeight: 600, overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' },
  panelType: { color: MUTED, fontSize: 11, fontFamily: MONO_FONT, overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' },
  panelBody: { flex: 1, overflow: 'auto', padding: 12, minHeight: 0 },
  panelActions: { display: 'flex', gap: 6, flexWrap: 'wrap', padding: '8px 10px', borderTop: `1px solid ${PANEL_BORDER}` },
  button: {
    border: 'none',
    borderRadius: 5,
    padding: '4px 10px',
    background: BUTTON_BACKGROUND,
    color: BUTTON_TEXT,
    font: 'inherit',
    fontSize: 12,
    cursor: 'pointer',
  },
  closeButton: { border: 'none', background: 'transparent', fontSize: 16, cursor: 'pointer', color: MUTED, padding: '0 4px' },
  meta: { color: MUTED, fontSize: 11, marginBottom: 6 },
  wrappedText: {
    whiteSpace: 'pre-wrap',
    overflowWrap: 'anywhere',
    fontFamily: MONO_FONT,
    fontSize: 12,
    background: CODE_BACKGROUND,
    padding: 8,
    borderRadius: 6,
    margin: 0,
  },
  treeRow: {
    display: 'flex',
    alignItems: 'baseline',
    gap: 6,
    padding: '2px 4px',
    borderRadius: 4,
    cursor: 'pointer',
    fontFamily: MONO_FONT,
    fontSize: 12,
    whiteSpace: 'nowrap',
  },
  treeRowChosen: { background: BUTTON_BACKGROUND },
  treeToggle: { width: 12, color: MUTED, flexShrink: 0 },
  treeKey: { color: TREE_KEY },
  treeValue: { overflow: 'hidden', textOverflow: 'ellipsis' },
  treeCount: { color: TREE_PATH },
  pathLine: { fontFamily: MONO_FONT, fontSize: 11, color: MUTED, overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' },
  rowViewItem: { display: 'grid', gridTemplateColumns: '38% 1fr', gap: 8, padding: '4px 2px', borderBottom: `1px solid ${PANEL_BORDER}`, cursor: 'pointer' },
  rowViewName: { fontWeight: 600, overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' },
  rowViewValue: { fontFamily: MONO_FONT, fontSize: 12, overflowWrap: 'anywhere', whiteSpace: 'pre-wrap' },
} satisfies Record<string, CSSProperties>

/** Rules that need a selector: the header's resize handle shows itself on hover. */
export const TOOL_STYLESHEET = [
  `[data-column-key]:hover > [data-resize-handle] { background: ${HANDLE_FAINT} !important; }`,
  `[data-column-key] > [data-resize-handle]:hover { background: ${HANDLE_HOVER} !important; }`,
  `[data-cell-menu] button:hover { background: ${BUTTON_BACKGROUND}; }`,
].join('\n')
