import type { ParquetValue } from '../../parquet/types'
import { columnValuesOf } from './columns'
import { compareForSort } from './compare'
import type { ColumnValues, SortSpec } from './types'

export type RowComparator = (a: number, b: number) => number

/**
 * Compares two file rows by the sorts in priority order, negated for any
 * direction but "asc"; rows equal on every key keep ascending file order in
 * both directions. Sorts on columns missing from `columns` are skipped.
 */
export function sortRowComparator(sorts: readonly SortSpec[], columns: ColumnValues): RowComparator {
  const keys: { values: ArrayLike<ParquetValue>; sign: number }[] = []
  for (const sort of sorts) {
    const values = columnValuesOf(columns, sort.column)
    if (values !== undefined) keys.push({ values, sign: sort.direction === 'asc' ? 1 : -1 })
  }
  return (a, b) => {
    for (const key of keys) {
      const c = compareForSort(key.values[a], key.values[b])
      if (c !== 0) return key.sign * c
    }
    return a - b
  }
}
