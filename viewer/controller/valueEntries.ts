// A column's value list kept compact: entries are rows of the whole column
// with their counts, and a value (or its key) is written only when asked for.
// A list of ten million entries costs an index array or two, not ten million
// texts.

import { compactValueAt, rowValueOf } from '../access/compactColumn'
import type { ParquetValue } from '../../parquet/types'
import type { ColumnArray } from '../access'
import { spanTextAt } from '../access/spanTexts'
import { searchSpans, spanNeedle } from '../access/spanSearch'
import { textKeysOfSpans } from './textKeyTable'
import type { WorkClock } from './workClock'
import { compareForSort, filterKeyOf, sameKey } from '../pipeline'
import type { FilterKey, ValueCounts } from '../pipeline'

/** Up to this many entries, a key is found through a map of the keys, made when first asked. */
const KEY_MAP_LIMIT = 1 << 16

/** Row `row` of the column, without making the texts of a span column. */
export function valueOfRow(column: ColumnArray, row: number): ParquetValue {
  if (column.spans !== undefined) return spanTextAt(column.spans, row)
  if (column.nulls !== undefined || column.flags !== undefined || column.codes !== undefined || column.bigints === true) return compactValueAt(column, row)
  if (column.packed !== undefined) return column.packed[row]
  return rowValueOf(column, row)
}

/** Entries as rows of the column and their counts, in the list's order. */
export function tableValueCounts(column: ColumnArray, rows: Uint32Array, counts: Uint32Array): ValueCounts {
  return columnValueCounts(column, rows.length, (i) => rows[i] as number, (i) => counts[i] as number)
}

/**
 * Entries as runs over the column's sort order: the first `singles` entries
 * are one position each (entry i is `order[i]`), entry `singles + k` the rows
 * at `order[starts[k]] … order[starts[k + 1] − 1]`; each entry's value is
 * that of its first row.
 */
export function runValueCounts(column: ColumnArray, order: Uint32Array, singles: number, starts: Uint32Array, size: number): ValueCounts {
  const rowAt = (i: number) => order[i < singles ? i : (starts[i - singles] as number)] as number
  const countAt = (i: number) => (i < singles ? 1 : (starts[i - singles + 1] as number) - (starts[i - singles] as number))
  return columnValueCounts(column, size, rowAt, countAt)
}

function columnValueCounts(column: ColumnArray, size: number, rowAt: (i: number) => number, countAt: (i: number) => number): ValueCounts {
  const valueAt = (i: number) => valueOfRow(column, rowAt(i))
  const keyAt = (i: number) => filterKeyOf(valueAt(i))
  let keyMap: Map<FilterKey, number> | undefined
  const mapped = (key: FilterKey): number => {
    if (keyMap === undefined) {
      keyMap = new Map()
      for (let i = size - 1; i >= 0; i--) keyMap.set(keyAt(i), i)
    }
    return keyMap.get(key) ?? -1
  }
  // Texts kept as bytes and packed numbers are ordered exactly as compareForSort orders them, keys being values.
  const exact = column.spans !== undefined || (column.packed !== undefined && column.nulls === undefined)
  const { spans } = column
  return {
    size,
    ...(spans !== undefined && {
      searchTexts: (search: string, nullMatches: boolean, from: number, to: number, out: Uint32Array, count: number) =>
        searchSpans(spans, rowAt, spanNeedle(search), nullMatches, from, to, out, count),
      textKeysOf: (entries: ArrayLike<number>, clock: WorkClock) => textKeysOfSpans(spans, (i) => rowAt(entries[i] as number), entries.length, clock),
    }),
    valueAt,
    keyAt,
    countAt,
    indexOfKey(key) {
      if (size <= KEY_MAP_LIMIT) return mapped(key)
      const found = searchInOrder(size, valueAt, keyAt, key)
      return found >= 0 || exact ? found : mapped(key)
    },
  }
}

/**
 * The entry holding `key`, by binary search over the list's order; −1 when
 * the search does not find it (a column of mixed kinds or nested values may
 * not be ordered by its keys, which the caller then looks up otherwise).
 */
function searchInOrder(size: number, valueAt: (i: number) => ParquetValue, keyAt: (i: number) => FilterKey, key: FilterKey): number {
  if (key === null) {
    const last = valueAt(size - 1)
    return last === null || last === undefined ? size - 1 : -1
  }
  // A date-time's key is its time in milliseconds.
  const probe: ParquetValue = typeof key === 'number' && valueAt(0) instanceof Date ? new Date(key) : key
  let low = 0
  let high = size
  while (low < high) {
    const mid = (low + high) >>> 1
    if (compareForSort(valueAt(mid), probe) < 0) low = mid + 1
    else high = mid
  }
  for (let i = low; i < size && compareForSort(valueAt(i), probe) === 0; i++) if (sameKey(keyAt(i), key)) return i
  return -1
}
