import type { ValueType } from '../format'
import type { FilterSpec, SortDirection, ValueCounts } from '../pipeline'

/** Where the column menu is open: the column and the pointer in window coordinates. */
export interface ColumnMenuAnchor {
  column: string
  x: number
  y: number
}

export interface ColumnMenuProps {
  column: string
  x: number
  y: number
  sortDirection: SortDirection | null
  sortPriority: number | null
  activeFilter: FilterSpec | undefined
  /** The column's type, by which its values are written in the value list. */
  valueType?: ValueType
  isGrouped: boolean
  onClose: () => void
  onSortAsc: () => void
  onSortDesc: () => void
  onSortClear: () => void
  onFilterSet: (filter: FilterSpec) => void
  onFilterClear: () => void
  onGroupToggle: () => void
  /** Every distinct value of the column with its count; called at most once per opening of the menu. */
  loadUniqueValues: () => Promise<ValueCounts>
}
