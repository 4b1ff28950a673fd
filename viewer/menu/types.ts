import type { ValueType } from '../format'
import type { ParquetValue } from '../../parquet/types'
import type { FilterSpec, SortDirection } from '../pipeline'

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
  /** The column's distinct values; called at most once per opening of the menu. */
  loadUniqueValues: () => Promise<readonly ParquetValue[]>
}
