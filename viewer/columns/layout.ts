// Width and order arithmetic of the column layout, free of React so that it
// runs in Node. Every function returns its input unchanged (same object) when
// nothing changes, which lets the hook skip a render.

import { DEFAULT_COLUMN_WIDTH, MIN_COLUMN_WIDTH } from './constants'
import type { ColumnState, DragState, ResizeState } from './types'

export const NO_DRAG: DragState = { dragKey: null, insertIndex: null }
export const NO_RESIZE: ResizeState = { columnKey: null, startX: 0, startWidth: 0 }

export function defaultColumns(keys: readonly string[]): ColumnState[] {
  return keys.map((key) => ({ key, width: DEFAULT_COLUMN_WIDTH, visible: true }))
}

export function sameKeys(a: readonly string[], b: readonly string[]): boolean {
  return a.length === b.length && a.every((key, i) => key === b[i])
}

export function visibleColumnsOf(columns: readonly ColumnState[]): ColumnState[] {
  return columns.filter((column) => column.visible)
}

export function totalWidthOf(columns: readonly ColumnState[]): number {
  return columns.reduce((sum, column) => sum + column.width, 0)
}

export function clampWidth(width: number): number {
  return Math.max(MIN_COLUMN_WIDTH, width)
}

/** Always measured from the width at the press, so moving back restores it. */
export function resizedWidth(resize: ResizeState, pointerX: number): number {
  return clampWidth(resize.startWidth + pointerX - resize.startX)
}

export function withColumnWidth(columns: ColumnState[], key: string, width: number): ColumnState[] {
  const index = columns.findIndex((column) => column.key === key)
  const column = columns[index]
  if (column === undefined || column.width === width) return columns
  const next = columns.slice()
  next[index] = { ...column, width }
  return next
}

/**
 * The insert position shown while `drag` hovers the column `key` at `x`
 * pixels from its left edge: before it in its left half, after it in its
 * right half; none over the dragged column itself or with no drag.
 */
export function dragOver(drag: DragState, columns: readonly ColumnState[], key: string, x: number, width: number): DragState {
  if (drag.dragKey === null || drag.dragKey === key) {
    return drag.insertIndex === null ? drag : { dragKey: drag.dragKey, insertIndex: null }
  }
  const position = visibleColumnsOf(columns).findIndex((column) => column.key === key)
  if (position < 0) return drag
  const insertIndex = x < width / 2 ? position : position + 1
  return insertIndex === drag.insertIndex ? drag : { dragKey: drag.dragKey, insertIndex }
}

export function dragOverEnd(drag: DragState, columns: readonly ColumnState[]): DragState {
  if (drag.dragKey === null) return drag
  const insertIndex = visibleColumnsOf(columns).length
  return insertIndex === drag.insertIndex ? drag : { dragKey: drag.dragKey, insertIndex }
}

/**
 * The column order after dropping `dragKey` before visible position
 * `insertIndex`. Hidden columns keep their places relative to the visible
 * ones around them.
 */
export function moveColumn(columns: ColumnState[], dragKey: string, insertIndex: number): ColumnState[] {
  const visible = visibleColumnsOf(columns)
  const from = visible.findIndex((column) => column.key === dragKey)
  if (from < 0 || insertIndex === from || insertIndex === from + 1) return columns
  const entry = columns.find((column) => column.key === dragKey)
  if (entry === undefined) return columns
  const rest = columns.filter((column) => column !== entry)
  let at: number
  if (insertIndex >= visible.length) {
    at = lastVisibleIndex(rest) + 1
  } else {
    const target = insertIndex > from ? insertIndex - 1 : insertIndex
    at = visiblePositionIndex(rest, target)
  }
  rest.splice(at, 0, entry)
  return rest
}

/** Index in `columns` of the last visible entry; -1 when none is. */
function lastVisibleIndex(columns: readonly ColumnState[]): number {
  for (let i = columns.length - 1; i >= 0; i--) if (columns[i]?.visible === true) return i
  return -1
}

/** Index in `columns` of the entry at visible position `position`; the list's length when there is none. */
function visiblePositionIndex(columns: readonly ColumnState[], position: number): number {
  let seen = 0
  for (let i = 0; i < columns.length; i++) {
    if (columns[i]?.visible !== true) continue
    if (seen === position) return i
    seen++
  }
  return columns.length
}
