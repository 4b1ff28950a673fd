import type { ParquetValue } from '../../parquet/types'
import { pagedToArray } from '../access'
import type { ColumnArray } from '../access'
import { sortRowComparator } from '../pipeline'
import type { SortSpec } from '../pipeline'
import { columnProfile } from './columnProfile'
import type { ColumnProfile } from './columnProfile'
import { asyncMergeSort } from './mergeSort'
import { radixSortByWords } from './radixSort'
import { allRows } from './filterRows'
import { keyWords } from './sortKeys'
import { textColumnOrder } from './textRanks'
import type { WorkClock } from './workClock'

/** Orders longer than this go through the asynchronous merge sort when no key sort applies. */
export const SYNC_SORT_LIMIT = 100000

export type ColumnLookup = (name: string) => ColumnArray | undefined

/**
 * Sorts file rows by the sorts in priority order (each by the one value
 * ordering, reversed for "desc"), ties in ascending file order in both
 * directions. `order` must be ascending. Columns whose values are all of one
 * kind sort by keys: packed number bits or text collation ranks, radix-sorted
 * key by key from the least significant sort up. A column mixing kinds sorts
 * by comparing values, which is far slower.
 */
export async function sortDisplayOrder(
  order: Uint32Array,
  sorts: readonly SortSpec[],
  columnOf: ColumnLookup,
  clock: WorkClock,
  isStale: () => boolean,
): Promise<Uint32Array> {
  const keys: { values: ColumnArray; profile: ColumnProfile; descending: boolean }[] = []
  for (const sort of sorts) {
    const values = columnOf(sort.column)
    if (values === undefined) continue
    keys.push({ values, profile: await columnProfile(values, clock), descending: sort.direction !== 'asc' })
  }
  if (keys.some((key) => key.profile.kind === 'mixed')) return compareSort(order, sorts, columnOf, isStale)
  const only = keys.length === 1 ? keys[0] : undefined
  const n = order.length
  // All rows by one text column: its ranking's own order serves.
  if (only?.profile.allStrings === true && only.values.codes === undefined && n > 0 && n === only.values.length && order[0] === 0 && order[n - 1] === n - 1) {
    // The ranking takes the rows over (0 … n−1, being ascending) as its own positions.
    const textOrder = await textColumnOrder(only.values, only.profile, only.descending, clock, order)
    if (textOrder !== null) return textOrder
    order = await allRows(n, clock)
  }
  let sorted = order
  for (let k = keys.length - 1; k >= 0; k--) {
    const { values, profile, descending } = keys[k] as (typeof keys)[number]
    const words = await keyWords(values, profile, sorted, descending, clock)
    sorted = await radixSortByWords(sorted, words, clock)
  }
  return sorted
}

/** The plain comparison sort, for columns of mixed kinds. */
async function compareSort(
  order: Uint32Array,
  sorts: readonly SortSpec[],
  columnOf: ColumnLookup,
  isStale: () => boolean,
): Promise<Uint32Array> {
  const columns = new Map<string, ArrayLike<ParquetValue>>()
  for (const sort of sorts) {
    const values = columnOf(sort.column)
    if (values !== undefined) columns.set(sort.column, pagedToArray(values))
  }
  const compare = sortRowComparator(sorts, columns)
  const rows = Array.from(order)
  if (rows.length <= SYNC_SORT_LIMIT) return Uint32Array.from(rows.sort(compare))
  const sorted = await asyncMergeSort(rows, compare, isStale)
  return Uint32Array.from(sorted)
}
