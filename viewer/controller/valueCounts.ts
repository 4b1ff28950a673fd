import type { ParquetValue } from '../../parquet/types'
import { itemAt, PAGE_BITS, PAGE_MASK, pagedOf } from '../access'
import type { ColumnArray } from '../access'
import { filterKeyOf, sameKey } from '../pipeline'
import type { FilterKey, ValueCounts } from '../pipeline'
import { allRows } from './filterRows'
import { giveBack } from './scratch'
import { sortDisplayOrder } from './sortOrder'
import type { WorkClock } from './workClock'

const SLICE = 1 << 14

/**
 * Beyond this many distinct values the counting map gives way to a sort of
 * the whole column: a map of ten million keys costs far more memory than the
 * sort's index arrays, and the sort puts equal values side by side anyway.
 */
export const MAP_LIMIT = 1 << 16

/**
 * Entries looked back over for a key met again in sort order. The sort puts
 * equal keys together, except texts the collation ties with other texts
 * (canonically equivalent ones), which may interleave with them.
 */
const LOOK_BACK = 8

/** The pipeline's valueCounts over a whole column, cut into slices; texts must be values, not spans. */
export async function valueCountsOnClock(
  column: ColumnArray,
  clock: WorkClock,
  isStale: () => boolean,
  mapLimit = MAP_LIMIT,
): Promise<ValueCounts> {
  const counted = await countWithMap(column, clock, mapLimit)
  if (counted !== null) return sortedCounts(counted, clock, isStale)
  return countInSortOrder(column, clock, isStale)
}

/** Counts by key in a map; null once there are more than `limit` keys. */
async function countWithMap(column: ColumnArray, clock: WorkClock, limit: number): Promise<ValueCounts | null> {
  const indexOf = new Map<FilterKey, number>()
  const found: ValueCounts = { values: [], keys: [], counts: [] }
  for (let start = 0; start < column.length; start += SLICE) {
    const end = Math.min(column.length, start + SLICE)
    for (let row = start; row < end; row++) {
      const value = (column.pages[row >>> PAGE_BITS] as ArrayLike<ParquetValue>)[row & PAGE_MASK]
      const key = filterKeyOf(value)
      const at = indexOf.get(key)
      if (at !== undefined) {
        found.counts[at] = (found.counts[at] as number) + 1
        continue
      }
      if (found.keys.length >= limit) return null
      indexOf.set(key, found.keys.length)
      found.values.push(value)
      found.keys.push(key)
      found.counts.push(1)
    }
    if (clock.due()) await clock.pause()
  }
  return found
}

/** The entries in the column's sort order, by the same key sort as the rows. */
async function sortedCounts(found: ValueCounts, clock: WorkClock, isStale: () => boolean): Promise<ValueCounts> {
  const values = pagedOf(found.values)
  const order = await sortDisplayOrder(await allRows(found.values.length, clock), [{ column: '', direction: 'asc' }], () => values, clock, isStale)
  return {
    values: Array.from(order, (i) => found.values[i]),
    keys: Array.from(order, (i) => found.keys[i] as FilterKey),
    counts: Array.from(order, (i) => found.counts[i] as number),
  }
}

/** Sorts the rows by the column and counts the runs of equal keys. */
async function countInSortOrder(column: ColumnArray, clock: WorkClock, isStale: () => boolean): Promise<ValueCounts> {
  const order = await sortDisplayOrder(await allRows(column.length, clock), [{ column: '', direction: 'asc' }], () => column, clock, isStale)
  const found: ValueCounts = { values: [], keys: [], counts: [] }
  const { values, keys, counts } = found
  for (let start = 0; start < order.length; start += SLICE) {
    const end = Math.min(order.length, start + SLICE)
    for (let position = start; position < end; position++) {
      const value = itemAt(column, order[position] as number)
      const key = filterKeyOf(value)
      const last = keys.length - 1
      if (last >= 0 && sameKey(keys[last] as FilterKey, key)) {
        counts[last] = (counts[last] as number) + 1
        continue
      }
      let at = -1
      for (let back = last - 1; back >= Math.max(0, last - LOOK_BACK) && at < 0; back--) if (sameKey(keys[back] as FilterKey, key)) at = back
      if (at >= 0) {
        counts[at] = (counts[at] as number) + 1
        continue
      }
      values.push(value)
      keys.push(key)
      counts.push(1)
    }
    if (clock.due()) await clock.pause()
  }
  giveBack(order)
  return found
}
