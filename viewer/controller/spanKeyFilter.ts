// The value filters on keys ("one_of", "none_of") tested on texts kept as
// bytes: each row's bytes are looked up in a hash table of the keys' bytes,
// and no row's text is made.

import { lengthBefore, NO_TEXT, storeIndexAt } from '../access/spanTexts'
import type { SpanTexts } from '../access/spanTexts'
import { isTextKeys } from '../pipeline'
import type { FilterKey, FilterSpec } from '../pipeline'
import { holdsBytes, textKeyTable, textKeyTableNow, textKeysNow, textKeysOfList } from './textKeyTable'
import type { TextKeyTable } from './textKeyTable'
import type { WorkClock } from './workClock'

/** Whether a row passes. */
export type RowTest = (row: number) => boolean

/**
 * Filters that test a value by its key alone, which span texts can answer
 * from their bytes. "in" compares value keys (valueKey), under which a text
 * meets only the same text and null only null or absent: on texts that is
 * "one_of" its texts and nulls.
 */
export function isKeyFilter(filter: FilterSpec): boolean {
  return filter.operator === 'one_of' || filter.operator === 'none_of' || filter.operator === 'in'
}

/** The filter as a test of rows of the span texts; null for a filter that is not on keys. */
export function spanKeyTest(filter: FilterSpec, spans: SpanTexts): RowTest | null {
  if (!isKeyFilter(filter)) return null
  const keys = filter.value
  if (isTextKeys(keys)) return rowTestOf(keep(filter), textKeyTableNow(keys), spans)
  return rowTestOf(keep(filter), textKeyTableNow(textKeysNow(Array.isArray(keys) ? (keys as FilterKey[]) : [])), spans)
}

/**
 * As spanKeyTest, its key table made a slice at a time between looks at the
 * clock: a selection of a million values from the list is a million keys.
 */
export async function spanKeyTestOnClock(filter: FilterSpec, spans: SpanTexts, clock: WorkClock): Promise<RowTest | null> {
  if (!isKeyFilter(filter)) return null
  const value = filter.value
  const keys = isTextKeys(value) ? value : await textKeysOfList(Array.isArray(value) ? (value as FilterKey[]) : [], clock)
  return rowTestOf(keep(filter), await textKeyTable(keys, clock), spans)
}

function keep(filter: FilterSpec): boolean {
  return filter.operator !== 'none_of'
}

function rowTestOf(keep: boolean, table: TextKeyTable, spans: SpanTexts): RowTest {
  const { starts, stores, bases } = spans
  const none = NO_TEXT
  const nullPasses = table.keys.withNull === keep
  if (table.keys.count === 0) return (row) => (starts[row] === none ? nullPasses : !keep)
  // The store of the last row looked at: rows come in file order, store after store.
  let low = 1
  let high = 0
  let store: Uint8Array = new Uint8Array(0)
  return (row) => {
    const at = starts[row] as number
    if (at === none) return nullPasses
    if (at < low || at >= high) {
      const k = storeIndexAt(spans, at)
      store = stores[k] as Uint8Array
      low = bases[k] as number
      high = bases[k + 1] as number
    }
    const local = at - low
    return holdsBytes(table, store, local, lengthBefore(store, local)) === keep
  }
}
