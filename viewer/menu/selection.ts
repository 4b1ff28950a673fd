// The filter editor's value list: what starts checked, what the search
// shows and what "Apply filter" does. A selection is a set of keys plus
// whether it names the checked values ("only") or the unchecked ones
// ("except"), so unchecking one of ten million values costs one key.

import type { ParquetValue } from '../../parquet/types'
import { formatValue, type ValueType } from '../format'
import type { FilterKey, FilterSpec, ValueCounts } from '../pipeline'
import { checkpoint, workClock, type WorkClock } from '../controller/workClock'
import { KeySet, type ReadonlyKeys } from '../pipeline/keySet'
import { largeUint32Array, largeUint8Array } from '../memory/largeArrays'
import { isTextKeys, type TextKeys } from '../pipeline/textKeys'
import { changedTextKeys, tableOfTextKeySet, textKeySet, textKeysOfList, textKeyTable } from '../controller/textKeyTable'

export interface ValueSelection {
  mode: 'only' | 'except'
  /** Keys named by an older filter (or toggled without their entry): looked at only where nothing below says otherwise. */
  keys: ReadonlyKeys
  /**
   * Per list entry, from selecting the values a search found: 1 named, 2 not
   * named, 0 as `keys` say. A byte per entry: a search finding a million
   * values selects them without making a million keys.
   */
  marks?: Uint8Array
  /** Entries toggled one by one since, each with whether it is now named; these win over the rest. */
  changes?: ReadonlyMap<number, boolean>
  /** The active filter the selection was made from, while nothing has been changed: applied as it is. */
  from?: FilterSpec
}

export const ALL_SELECTED: ValueSelection = { mode: 'except', keys: new Set() }
export const NONE_SELECTED: ValueSelection = { mode: 'only', keys: new Set() }

/** The line's label: the value as the grid shows it (∅ for null and absent values). */
export function valueLabel(value: ParquetValue, type?: ValueType): string {
  return formatValue(value, type)
}

/** Whether the value of `key` (the list's entry `at`, when known) is checked. */
export function isSelected(selection: ValueSelection, key: FilterKey, at?: number): boolean {
  return isNamed(selection, key, at) === (selection.mode === 'only')
}

function isNamed(selection: ValueSelection, key: FilterKey, at?: number): boolean {
  if (at !== undefined) {
    const changed = selection.changes?.get(at)
    if (changed !== undefined) return changed
    const mark = selection.marks?.[at] ?? 0
    if (mark !== 0) return mark === 1
  }
  return selection.keys.has(key)
}

/** Keys in one plain set up to this many; more go to a set that grows in small steps (see KeySet). */
const PLAIN_SET_LIMIT = 1 << 16

/** The keys of an active value filter; every value otherwise. A million keys are taken in slices on the clock. */
export async function initialSelection(activeFilter: FilterSpec | undefined, clock: WorkClock = workClock()): Promise<ValueSelection> {
  const value = activeFilter?.value
  if (activeFilter?.operator !== 'one_of' && activeFilter?.operator !== 'none_of') return ALL_SELECTED
  const mode = activeFilter.operator === 'one_of' ? 'only' : 'except'
  // Text keys are looked up by their bytes, as the filter looks them up (one table for both).
  if (isTextKeys(value)) return { mode, keys: textKeySet(await textKeyTable(value, clock)), from: activeFilter }
  if (!Array.isArray(value)) return ALL_SELECTED
  let keys: ReadonlyKeys
  if (value.length <= PLAIN_SET_LIMIT) keys = new Set(value as FilterKey[])
  else {
    const many = new KeySet()
    for (let i = 0; i < value.length; i++) {
      many.add(value[i] as FilterKey)
      if ((i & STRIDE) === STRIDE) await checkpoint(clock)
    }
    keys = many
  }
  return { mode, keys, from: activeFilter }
}

/** The selection with `key` (the list's entry `at`, when given) toggled. */
export function toggledSelection(selection: ValueSelection, key: FilterKey, at?: number): ValueSelection {
  const named = !isNamed(selection, key, at)
  if (at === undefined) {
    const keys = new Set(selection.keys)
    if (named) keys.add(key)
    else keys.delete(key)
    return { mode: selection.mode, keys, marks: selection.marks, changes: selection.changes }
  }
  const changes = new Map(selection.changes)
  changes.set(at, named)
  return { mode: selection.mode, keys: selection.keys, marks: selection.marks, changes }
}

/** Every listed value at `positions` checked (or unchecked), the others as they were. */
export function selectionWith(selection: ValueSelection, list: ValueCounts, positions: ArrayLike<number>, checked: boolean): ValueSelection {
  const marks = largeUint8Array(list.size)
  if (selection.marks !== undefined) marks.set(selection.marks)
  for (const [at, named] of selection.changes ?? []) marks[at] = named ? 1 : 2
  // In "only" mode a named value is checked; in "except" mode it is unchecked.
  const mark = checked === (selection.mode === 'only') ? 1 : 2
  for (let i = 0; i < positions.length; i++) marks[positions[i] as number] = mark
  return { mode: selection.mode, keys: selection.keys, marks }
}

/** Positions of the values whose text contains the search, both lower-cased; from `start`, at most `limit` values looked at. */
export function matchingValueIndices(list: ValueCounts, search: string, start = 0, limit = Infinity, type?: ValueType): number[] {
  const end = Math.min(list.size, start + limit)
  const found = new Uint32Array(Math.max(0, end - start))
  return Array.from(found.subarray(0, searchValues(list, search, type, start, end, found, 0)))
}

/**
 * Writes into `found` from `count` the positions of `start … end−1` whose
 * value's text contains the search, both lower-cased; returns the new count.
 * Texts the list can search as bytes are not written out.
 */
export function searchValues(list: ValueCounts, search: string, type: ValueType | undefined, start: number, end: number, found: Uint32Array, count: number): number {
  const needle = search.toLowerCase()
  if (list.searchTexts !== undefined) {
    return list.searchTexts(search, valueLabel(null, type).toLowerCase().includes(needle), start, end, found, count)
  }
  for (let i = start; i < end; i++) {
    if (needle === '' || valueLabel(list.valueAt(i), type).toLowerCase().includes(needle)) found[count++] = i
  }
  return count
}

export type FilterApply = { kind: 'none' } | { kind: 'clear' } | { kind: 'set'; filter: FilterSpec }

/** Up to this many entries a list finds a key through a map at once: an older filter's keys are then looked up. */
const LOOK_UP_LIMIT = 1 << 16

/**
 * What "Apply filter" does: nothing before the values arrive; with every
 * value checked, no filter on the column; otherwise a filter on the checked
 * keys ("one_of") or on the unchecked ones ("none_of"), whichever lists
 * fewer. The list holds every value of the column, so both keep exactly the
 * rows whose values are checked. The work runs in slices on the clock and
 * grows with what the selection names, not with the list, until the named
 * values are more than half the list (then the others are walked for).
 *
 * Keys of an older filter are looked up in a list of up to 65,536 values and
 * left out when it does not hold them; in a longer list they are kept as
 * keys, where one the column no longer holds keeps or drops no row.
 */
export async function applySelection(column: string, list: ValueCounts | null, selection: ValueSelection, clock: WorkClock = workClock()): Promise<FilterApply> {
  if (list === null) return { kind: 'none' }
  // Unchanged: the filter as it was, without a look at its keys.
  if (selection.from !== undefined) return { kind: 'set', filter: selection.from }
  const set = (operator: 'one_of' | 'none_of', value: FilterKey[] | TextKeys): FilterApply => ({ kind: 'set', filter: { column, operator, value } })
  // Keys of texts kept as bytes go as text keys: a million of them then hold no string each.
  const asKeys = async (keys: FilterKey[]): Promise<FilterKey[] | TextKeys> => (list.textKeysOf !== undefined ? textKeysOfList(keys, clock) : keys)
  // The named values are the checked ones in "only" mode, the unchecked ones in "except" mode;
  // with no value unchecked, no filter.
  const namedForm = selection.mode === 'only' ? 'one_of' : 'none_of'
  const otherForm = selection.mode === 'only' ? 'none_of' : 'one_of'
  const allUnchecked = (named: number) => (selection.mode === 'only' ? list.size - named : named) === 0
  if (selection.keys.size === 0 || list.size <= LOOK_UP_LIMIT) {
    const named = await namedEntries(list, selection, clock)
    const others = list.size - named.length
    const keysAt = async (entries: ArrayLike<number>): Promise<FilterKey[] | TextKeys> => {
      if (list.textKeysOf !== undefined) return list.textKeysOf(entries, clock)
      const keys: FilterKey[] = []
      for (let i = 0; i < entries.length; i++) {
        keys.push(list.keyAt(entries[i] as number))
        if ((i & STRIDE) === STRIDE) await checkpoint(clock)
      }
      return keys
    }
    if (allUnchecked(named.length)) return { kind: 'clear' }
    if (named.length <= others) return set(namedForm, await keysAt(named))
    // Fewer values are not named: the filter lists those, in the other form.
    return set(otherForm, await keysAt(await entriesBesides(list.size, named, clock)))
  }
  // A long list with an older filter: its keys, less those taken out since, and those put in.
  const { keys, marks, changes } = selection
  const added = new KeySet()
  const removed = new KeySet()
  const change = (at: number, isNamed: boolean) => {
    const key = list.keyAt(at)
    if (isNamed !== keys.has(key)) (isNamed ? added : removed).add(key)
  }
  if (marks !== undefined) {
    for (let at = 0; at < marks.length; at++) {
      const mark = marks[at] as number
      if (mark !== 0 && !changes?.has(at)) change(at, mark === 1)
      if ((at & STRIDE) === STRIDE) await checkpoint(clock)
    }
  }
  for (const [at, isNamed] of changes ?? []) change(at, isNamed)
  const namedCount = keys.size - removed.size + added.size
  if (namedCount * 2 <= list.size) {
    if (namedCount === 0 && selection.mode === 'except') return { kind: 'clear' }
    // Text keys stay bytes: copied less the few taken out, with the few put in.
    const table = tableOfTextKeySet(keys)
    if (table !== undefined && list.textKeysOf !== undefined) return set(namedForm, await changedTextKeys(table, [...removed], [...added], clock))
    const named: FilterKey[] = []
    let i = 0
    for (const key of keys) {
      if (!removed.has(key)) named.push(key)
      if ((++i & STRIDE) === 0) await checkpoint(clock)
    }
    for (const key of added) named.push(key)
    return set(namedForm, await asKeys(named))
  }
  // More than half named: the others are found by their keys, which also drops keys the list does not hold.
  const others: FilterKey[] = []
  for (let at = 0; at < list.size; at++) {
    const key = list.keyAt(at)
    if (!isNamed(selection, key, at)) others.push(key)
    if ((at & STRIDE) === STRIDE) await checkpoint(clock)
  }
  if (others.length === 0 && selection.mode === 'only') return { kind: 'clear' }
  return set(otherForm, await asKeys(others))
}

/** Entries between looks at the clock. */
const STRIDE = 1023

/** The named entries, ascending: looked up by key in a short list, otherwise from the marks and changes alone. */
async function namedEntries(list: ValueCounts, selection: ValueSelection, clock: WorkClock): Promise<Uint32Array> {
  const { keys, marks, changes } = selection
  const byKey = largeUint8Array(keys.size > 0 ? list.size : 0)
  let i = 0
  for (const key of keys) {
    const at = list.indexOfKey(key)
    if (at >= 0) byKey[at] = 1
    if ((++i & STRIDE) === 0) await checkpoint(clock)
  }
  let count = 0
  const named = largeUint32Array(marks !== undefined || keys.size > 0 ? list.size : (changes?.size ?? 0))
  if (marks !== undefined || keys.size > 0) {
    for (let at = 0; at < list.size; at++) {
      const changed = changes?.get(at)
      const mark = marks?.[at] ?? 0
      if (changed ?? (mark !== 0 ? mark === 1 : byKey[at] === 1)) named[count++] = at
      if ((at & STRIDE) === STRIDE) await checkpoint(clock)
    }
    return named.subarray(0, count)
  }
  for (const [at, isNamed] of changes ?? []) if (isNamed) named[count++] = at
  return named.subarray(0, count).sort()
}

/** The entries 0 … size−1 other than the ascending `named`. */
async function entriesBesides(size: number, named: Uint32Array, clock: WorkClock): Promise<Uint32Array> {
  const besides = largeUint32Array(size - named.length)
  let count = 0
  let k = 0
  for (let at = 0; at < size; at++) {
    if (k < named.length && named[k] === at) k++
    else besides[count++] = at
    if ((at & STRIDE) === STRIDE) await checkpoint(clock)
  }
  return besides
}
