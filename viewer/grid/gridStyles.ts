import type { CSSProperties } from 'react'
import { colour, FONT_STACK, line } from '../theme'

// The grid's look, one style object per element. Header cells and the column
// menu carry their own (viewer/columns, viewer/menu).

const TEXT = colour.text
const MUTED = colour.textMuted
const HAIRLINE = line(colour.hairline)
const FAINT_LINE = line(colour.faintLine)

/** Colour of the logo in the row-number header. */
export const LOGO_COLOR = colour.textFaint

/** The shimmer that sweeps over skeleton bars while a row loads. */
export const SHIMMER_KEYFRAMES =
  '@keyframes tabrix-shimmer { 0% { background-position: 200% 0; } 100% { background-position: -200% 0; } }'

export const gridStyles = {
  container: {
    fontFamily: FONT_STACK,
    fontSize: 13,
    color: TEXT,
    overflow: 'hidden',
    display: 'flex',
    flexDirection: 'column',
    height: '100%',
    minHeight: 200,
    outline: 'none',
    position: 'relative',
  },
  placeholder: {
    padding: 40,
    textAlign: 'center',
    color: colour.textFaint,
    display: 'flex',
    alignItems: 'center',
    justifyContent: 'center',
    flex: 1,
  },
  error: {
    padding: 20,
    color: colour.error,
    textAlign: 'center',
    display: 'flex',
    alignItems: 'center',
    justifyContent: 'center',
    flex: 1,
  },
  // No scroll anchoring: in scaled mode the rows move under a scroll position
  // that stays put, and the browser would scroll back to follow them.
  scrollContainer: { overflow: 'auto', flex: 1, minHeight: 0, position: 'relative', overflowAnchor: 'none' },
  // Above the sticky row numbers of the rows (2), which would otherwise pass over it.
  headerRow: { display: 'flex', position: 'sticky', top: 0, zIndex: 3, background: colour.chrome },
  rowNumberHeader: {
    // Stays at the left edge while the columns scroll sideways, above the header cells.
    position: 'sticky',
    left: 0,
    zIndex: 3,
    display: 'flex',
    alignItems: 'center',
    justifyContent: 'center',
    background: colour.chromeSunken,
    borderBottom: line(colour.hairline, 2),
    borderRight: HAIRLINE,
    fontWeight: 600,
    fontSize: 12,
    color: colour.textFaint,
    flexShrink: 0,
    boxSizing: 'border-box',
  },
  body: { position: 'relative' },
  rowsBlock: { position: 'absolute', left: 0, right: 0 },
  groupHeaderRow: {
    display: 'flex',
    alignItems: 'center',
    gap: 8,
    padding: '0 12px',
    background: colour.chrome,
    borderBottom: HAIRLINE,
    cursor: 'pointer',
    userSelect: 'none',
    fontSize: 13,
    fontWeight: 500,
    boxSizing: 'border-box',
  },
  // The header's text stays at the left edge while the columns scroll sideways.
  groupHeaderContent: { position: 'sticky', left: 12, display: 'flex', alignItems: 'center', gap: 8, whiteSpace: 'nowrap' },
  groupChevron: { fontSize: 12, color: colour.textSecondary, width: 12 },
  groupColumn: { color: colour.textSecondary, fontWeight: 600 },
  groupLabel: { color: TEXT },
  groupCount: { color: MUTED, fontSize: 12 },
  dataRow: { display: 'flex', borderBottom: FAINT_LINE, boxSizing: 'border-box' },
  rowNumberCell: {
    // Sticky, as in the header: row numbers stay in view while scrolling sideways.
    position: 'sticky',
    left: 0,
    zIndex: 2,
    display: 'flex',
    alignItems: 'center',
    justifyContent: 'flex-end',
    padding: '0 8px',
    background: colour.chrome,
    borderRight: HAIRLINE,
    fontSize: 11,
    color: MUTED,
    flexShrink: 0,
    boxSizing: 'border-box',
    userSelect: 'none',
  },
  cell: {
    display: 'flex',
    alignItems: 'center',
    padding: '0 12px',
    borderRight: FAINT_LINE,
    overflow: 'hidden',
    whiteSpace: 'nowrap',
    textOverflow: 'ellipsis',
    cursor: 'default',
    flexShrink: 0,
    boxSizing: 'border-box',
    color: TEXT,
  },
  // A flex container's text is an anonymous item that the cell's own
  // text-overflow never reaches; the text sits in this span so it ends in "…".
  cellText: { overflow: 'hidden', whiteSpace: 'nowrap', textOverflow: 'ellipsis' },
  activeCell: { outline: line(colour.accent, 2), outlineOffset: -2, background: colour.accentWash, zIndex: 1 },
  // One line across a failed read's first row, as long as its message; the rows after it stay empty.
  failureLine: {
    padding: '0 12px',
    whiteSpace: 'nowrap',
    color: colour.error,
    flex: '1 0 auto',
    boxSizing: 'border-box',
    alignSelf: 'center',
  },
  // Above the rows when a sort, filter or grouping could not read its columns.
  readError: {
    padding: '6px 12px',
    color: colour.error,
    background: colour.wash,
    borderBottom: HAIRLINE,
    whiteSpace: 'nowrap',
    overflow: 'hidden',
    textOverflow: 'ellipsis',
    flexShrink: 0,
  },
  skeletonBar: {
    width: '60%',
    height: 8,
    borderRadius: 3,
    background: `linear-gradient(90deg, ${colour.skeleton} 25%, ${colour.skeletonHighlight} 50%, ${colour.skeleton} 75%)`,
    backgroundSize: '200% 100%',
    animation: 'tabrix-shimmer 1.5s ease-in-out infinite',
    opacity: 0.7,
  },
} satisfies Record<string, CSSProperties>

/**
 * Data rows are drawn by the dozen on every scroll step, so their fixed
 * styles live in a style sheet under these classes (written from the style
 * objects above) and only widths stay inline: setting a hundred inline style
 * properties per new row cost more than the rest of a scroll step's script.
 */
export const rowClasses = {
  row: 'tabrix-row',
  oddRow: 'tabrix-row-odd',
  rowNumber: 'tabrix-row-number',
  cell: 'tabrix-cell',
  activeCell: 'tabrix-cell-active',
  numericCell: 'tabrix-cell-numeric',
  cellText: 'tabrix-cell-text',
  skeleton: 'tabrix-skeleton',
  failure: 'tabrix-read-failure',
} as const

/** The class of the cells in visible column `col`, which the grid's width sheet sizes. */
export function columnClass(col: number): string {
  return `tabrix-col-${col}`
}

/**
 * The drawn rows' widths, as rules under `scope` (a class on the grid, so
 * two grids on a page keep their own): the row numbers', then each visible
 * column's cells'. Changing a width rewrites these few rules rather than
 * every drawn cell's inline style.
 */
export function rowWidthSheet(scope: string, rowNumberWidth: number, columnWidths: readonly number[]): string {
  const rules = [`.${scope} .${rowClasses.rowNumber} { width: ${rowNumberWidth}px; min-width: ${rowNumberWidth}px; }`]
  columnWidths.forEach((width, col) => {
    rules.push(`.${scope} .${columnClass(col)} { width: ${width}px; min-width: ${width}px; max-width: ${width}px; }`)
  })
  return rules.join('\n')
}

const UNITLESS = new Set(['zIndex', 'opacity', 'fontWeight', 'flex', 'flexGrow', 'flexShrink', 'lineHeight'])

/** A style object as CSS declarations: "display: flex; height: 32px; ...". */
export function cssDeclarations(style: CSSProperties): string {
  return Object.entries(style)
    .map(([name, value]) => {
      const property = name.replace(/[A-Z]/g, (letter) => `-${letter.toLowerCase()}`)
      const text = typeof value === 'number' && !UNITLESS.has(name) ? `${value}px` : String(value)
      return `${property}: ${text};`
    })
    .join(' ')
}

const ROW_HEIGHT_STYLE: CSSProperties = { height: 32 }

/** The grid's style sheet: the shimmer and the data rows' classes. */
export const GRID_STYLESHEET = [
  SHIMMER_KEYFRAMES,
  `.${rowClasses.row} { ${cssDeclarations({ ...gridStyles.dataRow, ...ROW_HEIGHT_STYLE, background: colour.surface })} }`,
  `.${rowClasses.row}.${rowClasses.oddRow} { background: ${colour.surfaceAlternate}; }`,
  `.${rowClasses.rowNumber} { ${cssDeclarations({ ...gridStyles.rowNumberCell, ...ROW_HEIGHT_STYLE })} }`,
  `.${rowClasses.cell} { ${cssDeclarations({ ...gridStyles.cell, ...ROW_HEIGHT_STYLE })} }`,
  `.${rowClasses.cell}.${rowClasses.activeCell} { ${cssDeclarations(gridStyles.activeCell)} }`,
  `.${rowClasses.cellText} { ${cssDeclarations(gridStyles.cellText)} }`,
  // Numbers and date-times line up by their digits.
  `.${rowClasses.cell}.${rowClasses.numericCell} { justify-content: flex-end; font-variant-numeric: tabular-nums; }`,
  `.${rowClasses.numericCell} .${rowClasses.cellText} { text-align: right; }`,
  `.${rowClasses.skeleton} { ${cssDeclarations(gridStyles.skeletonBar)} }`,
  `.${rowClasses.failure} { ${cssDeclarations(gridStyles.failureLine)} }`,
  // Asked for by the user, or by the host where every animated frame costs a
  // core of software compositing: the bars then stand still.
  `@media (prefers-reduced-motion: reduce) { .${rowClasses.skeleton} { animation: none; } }`,
].join('\n')
