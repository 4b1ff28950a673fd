export interface ColumnState {
  key: string
  width: number
  visible: boolean
}

/** `insertIndex`: position among the visible columns before which the dragged one would land. */
export interface DragState {
  dragKey: string | null
  insertIndex: number | null
}

export interface ResizeState {
  columnKey: string | null
  startX: number
  startWidth: number
}
