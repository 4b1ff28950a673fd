import type { ParquetValue } from '../../parquet/types'
import { compareForSort } from './compare'
import { filterKeyOf, type FilterKey } from './filterKey'
import type { TextKeys } from './textKeys'

/**
 * Every distinct value of a column with the number of rows holding it, in the
 * column's sort order (null last), read entry by entry: a list of ten million
 * values keeps its entries in compact form and writes a value only when asked
 * for it (the lines on screen, a slice of a search). `valueAt` gives the first
 * value met for each key. Functions, not arrays, also as props: React's
 * development build writes changed array props as JSON, which fails on
 * 64-bit integers (bigint) and stops the page.
 */
export interface ValueCounts {
  readonly size: number
  valueAt(index: number): ParquetValue
  keyAt(index: number): FilterKey
  countAt(index: number): number
  /** The entry holding the key, −1 when the list does not hold it. */
  indexOfKey(key: FilterKey): number
  /**
   * Present when the values are texts the list can search without writing
   * them: writes into `out` from `count` the entries of `from … to−1` whose
   * text contains `search`, both lower-cased, null entries when
   * `nullMatches`; returns the new count.
   */
  searchTexts?(search: string, nullMatches: boolean, from: number, to: number, out: Uint32Array, count: number): number
  /**
   * Present when the values are texts kept as bytes: the keys of the listed
   * entries as text keys, copied from the texts' bytes a slice at a time
   * between looks at the clock.
   */
  textKeysOf?(entries: ArrayLike<number>, clock: { due(): boolean; pause(): Promise<void> }): Promise<TextKeys>
}

/** Value counts as parallel plain lists: the pipeline's rule, small lists and tests. */
export interface ValueCountLists {
  values: ParquetValue[]
  keys: FilterKey[]
  counts: number[]
}

/** The value counts of a whole column, plainly: the rule the controller's sliced version keeps. */
export function valueCounts(column: ArrayLike<ParquetValue>): ValueCountLists {
  const indexOf = new Map<FilterKey, number>()
  const found: ValueCountLists = { values: [], keys: [], counts: [] }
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

/** Plain lists read as value counts. */
export function listedValueCounts(lists: ValueCountLists): ValueCounts {
  let indexOf: Map<FilterKey, number> | undefined
  return {
    size: lists.keys.length,
    valueAt: (index) => lists.values[index],
    keyAt: (index) => lists.keys[index] as FilterKey,
    countAt: (index) => lists.counts[index] as number,
    indexOfKey(key) {
      if (indexOf === undefined) {
        indexOf = new Map()
        // The first of keys the map holds as one (SameValueZero), as a list holds them.
        for (let i = lists.keys.length - 1; i >= 0; i--) indexOf.set(lists.keys[i] as FilterKey, i)
      }
      return indexOf.get(key) ?? -1
    },
  }
}

/** Every entry as plain lists (for small lists and tests: ten million entries would make ten million values). */
export function valueCountLists(list: ValueCounts): ValueCountLists {
  const lists: ValueCountLists = { values: [], keys: [], counts: [] }
  for (let i = 0; i < list.size; i++) {
    lists.values.push(list.valueAt(i))
    lists.keys.push(list.keyAt(i))
    lists.counts.push(list.countAt(i))
  }
  return lists
}

