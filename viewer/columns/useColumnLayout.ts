import { useCallback, useRef, useState } from 'react'
import {
  NO_DRAG,
  NO_RESIZE,
  clampWidth,
  defaultColumns,
  dragOver,
  dragOverEnd,
  moveColumn,
  resizedWidth,
  sameKeys,
  totalWidthOf,
  visibleColumnsOf,
  withColumnWidth,
} from './layout'
import type { ColumnState, DragState, ResizeState } from './types'

export interface ColumnLayout {
  columns: ColumnState[]
  visibleColumns: ColumnState[]
  totalWidth: number
  dragState: DragState
  resizeState: ResizeState
  startDrag: (key: string) => void
  /** x: pointer x within the hovered column; width: that column's width. */
  updateDragOver: (key: string, x: number, width: number) => void
  updateDragOverEnd: () => void
  /** Applies the move once; later calls before the next drag do nothing. */
  endDrag: () => void
  startResize: (key: string, pointerX: number) => void
  updateResize: (pointerX: number) => void
  endResize: () => void
  toggleColumn: (key: string) => void
  showAllColumns: () => void
  setColumnWidth: (key: string, width: number) => void
}

interface LayoutRecord {
  keys: readonly string[]
  columns: ColumnState[]
  dragState: DragState
  resizeState: ResizeState
}

function freshLayout(keys: readonly string[]): LayoutRecord {
  return { keys, columns: defaultColumns(keys), dragState: NO_DRAG, resizeState: NO_RESIZE }
}

/**
 * Order, widths and visibility of the columns named by `keys`, plus the
 * drag and resize in progress. A key list that differs from the previous one
 * (length or any entry) starts over from the defaults.
 */
export function useColumnLayout(keys: readonly string[]): ColumnLayout {
  const [stored, setStored] = useState(() => freshLayout(keys))
  let layout = stored
  if (!sameKeys(stored.keys, keys)) {
    layout = freshLayout(keys)
    setStored(layout)
  }
  // Drag-over, drop and drag-end arrive in one burst before any render; each
  // must see what the one before it did.
  const latest = useRef(layout)
  latest.current = layout

  const update = useCallback((change: (current: LayoutRecord) => LayoutRecord) => {
    const current = latest.current
    const next = change(current)
    if (next === current) return
    latest.current = next
    setStored(next)
  }, [])

  const startDrag = useCallback(
    (key: string) => update((l) => ({ ...l, dragState: { dragKey: key, insertIndex: null } })),
    [update],
  )
  const updateDragOver = useCallback(
    (key: string, x: number, width: number) =>
      update((l) => {
        const dragState = dragOver(l.dragState, l.columns, key, x, width)
        return dragState === l.dragState ? l : { ...l, dragState }
      }),
    [update],
  )
  const updateDragOverEnd = useCallback(
    () =>
      update((l) => {
        const dragState = dragOverEnd(l.dragState, l.columns)
        return dragState === l.dragState ? l : { ...l, dragState }
      }),
    [update],
  )
  const endDrag = useCallback(
    () =>
      update((l) => {
        const { dragKey, insertIndex } = l.dragState
        if (dragKey === null && insertIndex === null) return l
        const columns = dragKey === null || insertIndex === null ? l.columns : moveColumn(l.columns, dragKey, insertIndex)
        return { ...l, columns, dragState: NO_DRAG }
      }),
    [update],
  )
  const startResize = useCallback(
    (key: string, pointerX: number) =>
      update((l) => {
        const column = l.columns.find((c) => c.key === key)
        if (column === undefined) return l
        return { ...l, resizeState: { columnKey: key, startX: pointerX, startWidth: column.width } }
      }),
    [update],
  )
  const updateResize = useCallback(
    (pointerX: number) =>
      update((l) => {
        const { columnKey } = l.resizeState
        if (columnKey === null) return l
        const columns = withColumnWidth(l.columns, columnKey, resizedWidth(l.resizeState, pointerX))
        return columns === l.columns ? l : { ...l, columns }
      }),
    [update],
  )
  const endResize = useCallback(
    () => update((l) => (l.resizeState === NO_RESIZE ? l : { ...l, resizeState: NO_RESIZE })),
    [update],
  )
  const toggleColumn = useCallback(
    (key: string) =>
      update((l) => {
        if (!l.columns.some((c) => c.key === key)) return l
        return { ...l, columns: l.columns.map((c) => (c.key === key ? { ...c, visible: !c.visible } : c)) }
      }),
    [update],
  )
  const showAllColumns = useCallback(
    () =>
      update((l) => (l.columns.every((c) => c.visible) ? l : { ...l, columns: l.columns.map((c) => ({ ...c, visible: true })) })),
    [update],
  )
  const setColumnWidth = useCallback(
    (key: string, width: number) =>
      update((l) => {
        const columns = withColumnWidth(l.columns, key, clampWidth(width))
        return columns === l.columns ? l : { ...l, columns }
      }),
    [update],
  )

  const visibleColumns = visibleColumnsOf(layout.columns)
  return {
    columns: layout.columns,
    visibleColumns,
    totalWidth: totalWidthOf(visibleColumns),
    dragState: layout.dragState,
    resizeState: layout.resizeState,
    startDrag,
    updateDragOver,
    updateDragOverEnd,
    endDrag,
    startResize,
    updateResize,
    endResize,
    toggleColumn,
    showAllColumns,
    setColumnWidth,
  }
}
