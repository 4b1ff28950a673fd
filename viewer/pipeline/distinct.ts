import type { ParquetValue } from '../../parquet/types'
import { compareForSort } from './compare'
import { filterKeyOf, type FilterKey } from './filterKey'

/**
 * Every distinct value of a column with the number of rows holding it, in the
 * column's sort order (null last): parallel lists, so ten million entries cost
 * three arrays, not ten million records. `values` holds the first value met
 * for each key.
 */
export interface ValueCounts {
  values: ParquetValue[]
  keys: FilterKey[]
  counts: number[]
}

/** The value counts of a whole column, plainly: the rule the controller's sliced version keeps. */
export function valueCounts(column: ArrayLike<ParquetValue>): ValueCounts {
  const indexOf = new Map<FilterKey, number>()
  const found: ValueCounts = { values: [], keys: [], counts: [] }
  for (let i = 0; i < column.length; i++) {
    const value = column[i]
    const key = filterKeyOf(value)
    const at = indexOf.get(key)
    if (at === undefined) {
      indexOf.set(key, found.keys.length)
      found.values.push(value)
      found.keys.push(key)
      found.counts.push(1)
    } else {
      found.counts[at] = (found.counts[at] as number) + 1
    }
  }
  // Stable: values the ordering ties keep first-met order.
  const order = found.values.map((_, i) => i).sort((a, b) => compareForSort(found.values[a], found.values[b]))
  return {
    values: order.map((i) => found.values[i]),
    keys: order.map((i) => found.keys[i] as FilterKey),
    counts: order.map((i) => found.counts[i] as number),
  }
}
