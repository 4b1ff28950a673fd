// A rectangular cell selection in display coordinates (flat grid positions and
// visible column positions), so it stays put while the grid scrolls and rows
// are loaded or dropped beneath it.
import type { ActiveCell } from '../navigation'

/** Where a selection was started and where it ends now; both corners included. */
export interface CellSelection {
  anchor: ActiveCell
  focus: ActiveCell
}

/** Inclusive bounds of a selection. */
export interface CellRange {
  top: number
  bottom: number
  left: number
  right: number
}

export function selectionRange(selection: CellSelection): CellRange {
  const { anchor, focus } = selection
  return {
    top: Math.min(anchor.row, focus.row),
    bottom: Math.max(anchor.row, focus.row),
    left: Math.min(anchor.col, focus.col),
    right: Math.max(anchor.col, focus.col),
  }
}

export function rangeCellCount(range: CellRange): number {
  return (range.bottom - range.top + 1) * (range.right - range.left + 1)
}

export function rangeContains(range: CellRange, row: number, col: number): boolean {
  return row >= range.top && row <= range.bottom && col >= range.left && col <= range.right
}

/** Everything shown; null when there is nothing to select. */
export function selectAll(rowCount: number, colCount: number): CellSelection | null {
  if (rowCount < 1 || colCount < 1) return null
  return { anchor: { row: 0, col: 0 }, focus: { row: rowCount - 1, col: colCount - 1 } }
}

export function selectRow(row: number, colCount: number): CellSelection | null {
  if (colCount < 1) return null
  return { anchor: { row, col: 0 }, focus: { row, col: colCount - 1 } }
}

export function selectColumn(col: number, rowCount: number): CellSelection | null {
  if (rowCount < 1) return null
  return { anchor: { row: 0, col }, focus: { row: rowCount - 1, col } }
}

/** Extends from the anchor (or, with none, from the active cell) to `to`. */
export function extendSelection(selection: CellSelection | null, active: ActiveCell, to: ActiveCell): CellSelection {
  return { anchor: selection?.anchor ?? active, focus: to }
}

/** A selection limited to the grid's present size (rows and columns may have gone); null when nothing is left. */
export function clampSelection(selection: CellSelection, rowCount: number, colCount: number): CellSelection | null {
  if (rowCount < 1 || colCount < 1) return null
  const clamp = (cell: ActiveCell): ActiveCell => ({
    row: Math.min(rowCount - 1, Math.max(0, cell.row)),
    col: Math.min(colCount - 1, Math.max(0, cell.col)),
  })
  const anchor = clamp(selection.anchor)
  const focus = clamp(selection.focus)
  if (anchor.row === selection.anchor.row && anchor.col === selection.anchor.col && focus.row === selection.focus.row && focus.col === selection.focus.col) {
    return selection
  }
  return { anchor, focus }
}

/** A selection of more than one cell; one cell is just the active cell. */
export function isMultiCell(selection: CellSelection | null): selection is CellSelection {
  return selection !== null && (selection.anchor.row !== selection.focus.row || selection.anchor.col !== selection.focus.col)
}
