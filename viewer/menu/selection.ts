// The filter editor's value list: what starts checked, what the search
// shows and what "Apply filter" does. A selection is a set of keys plus
// whether it names the checked values ("only") or the unchecked ones
// ("except"), so unchecking one of ten million values costs one key.

import type { ParquetValue } from '../../parquet/types'
import { formatValue, type ValueType } from '../format'
import type { FilterKey, FilterSpec, ValueCounts } from '../pipeline'

export interface ValueSelection {
  mode: 'only' | 'except'
  keys: ReadonlySet<FilterKey>
  /**
   * The list's entry of each key put in from the list (toggled or found):
   * applying a million of them then costs no look-up in a list of ten million.
   * Keys of an older filter are looked up.
   */
  entries?: ReadonlyMap<FilterKey, number>
}

export const ALL_SELECTED: ValueSelection = { mode: 'except', keys: new Set() }
export const NONE_SELECTED: ValueSelection = { mode: 'only', keys: new Set() }

/** The line's label: the value as the grid shows it (∅ for null and absent values). */
export function valueLabel(value: ParquetValue, type?: ValueType): string {
  return formatValue(value, type)
}

export function isSelected(selection: ValueSelection, key: FilterKey): boolean {
  return selection.keys.has(key) === (selection.mode === 'only')
}

/** The keys of an active value filter; every value otherwise. */
export function initialSelection(activeFilter: FilterSpec | undefined): ValueSelection {
  if (Array.isArray(activeFilter?.value)) {
    const keys = new Set(activeFilter.value as FilterKey[])
    if (activeFilter.operator === 'one_of') return { mode: 'only', keys }
    if (activeFilter.operator === 'none_of') return { mode: 'except', keys }
  }
  return ALL_SELECTED
}

/** The selection with `key` (the list's entry `at`, when given) toggled. */
export function toggledSelection(selection: ValueSelection, key: FilterKey, at?: number): ValueSelection {
  const keys = new Set(selection.keys)
  const entries = new Map(selection.entries)
  if (keys.delete(key)) entries.delete(key)
  else {
    keys.add(key)
    if (at !== undefined) entries.set(key, at)
  }
  return { mode: selection.mode, keys, entries }
}

/** Every listed key at `positions` checked (or unchecked), the others as they were. */
export function selectionWith(selection: ValueSelection, list: ValueCounts, positions: ArrayLike<number>, checked: boolean): ValueSelection {
  const next = new Set(selection.keys)
  const entries = new Map(selection.entries)
  // In "only" mode a key in the set is checked; in "except" mode it is unchecked.
  const add = checked === (selection.mode === 'only')
  for (let i = 0; i < positions.length; i++) {
    const at = positions[i] as number
    const key = list.keyAt(at)
    if (add) {
      next.add(key)
      entries.set(key, at)
    } else {
      next.delete(key)
      entries.delete(key)
    }
  }
  return { mode: selection.mode, keys: next, entries }
}

/** Positions of the values whose text contains the search, both lower-cased; from `start`, at most `limit` values looked at. */
export function matchingValueIndices(list: ValueCounts, search: string, start = 0, limit = Infinity, type?: ValueType): number[] {
  const needle = search.toLowerCase()
  const indices: number[] = []
  const end = Math.min(list.size, start + limit)
  for (let i = start; i < end; i++) {
    if (needle === '' || valueLabel(list.valueAt(i), type).toLowerCase().includes(needle)) indices.push(i)
  }
  return indices
}

export type FilterApply = { kind: 'none' } | { kind: 'clear' } | { kind: 'set'; filter: FilterSpec }

/**
 * What "Apply filter" does: nothing before the values arrive; with every
 * value checked, no filter on the column; otherwise a filter on the checked
 * keys ("one_of") or on the unchecked ones ("none_of"), whichever lists
 * fewer, in list order. The list holds every value of the column, so both
 * keep exactly the rows whose values are checked. Keys of an older filter
 * that the list does not hold are left out. The work grows with the keys the
 * selection names, not with the list: with one value of ten million
 * unchecked, the filter is found without looking at the others.
 */
export function applySelection(column: string, list: ValueCounts | null, selection: ValueSelection): FilterApply {
  if (list === null) return { kind: 'none' }
  const named: number[] = []
  const sought = new Set<FilterKey>()
  for (const key of selection.keys) {
    const at = selection.entries?.get(key)
    if (at === undefined) sought.add(key)
    else named.push(at)
  }
  // One by one: spreading a million entries into push would overflow the stack.
  if (sought.size > 0) for (const at of list.entriesOfKeys(sought)) named.push(at)
  named.sort((a, b) => a - b)
  // The named entries are the checked ones in "only" mode, the unchecked ones in "except" mode.
  const others = list.size - named.length
  const unchecked = selection.mode === 'only' ? others : named.length
  const checked = list.size - unchecked
  if (unchecked === 0) return { kind: 'clear' }
  const keysAt = (positions: number[]) => positions.map((at) => list.keyAt(at))
  if (checked <= unchecked) {
    const value = selection.mode === 'only' ? keysAt(named) : keysAt(entriesBesides(list.size, named))
    return { kind: 'set', filter: { column, operator: 'one_of', value } }
  }
  const value = selection.mode === 'except' ? keysAt(named) : keysAt(entriesBesides(list.size, named))
  return { kind: 'set', filter: { column, operator: 'none_of', value } }
}

/**
 * The entries 0 … size−1 other than the ascending `named`; called only when
 * they are at most as many as those named, so the walk stays within twice that.
 */
function entriesBesides(size: number, named: number[]): number[] {
  const besides: number[] = []
  let k = 0
  for (let at = 0; at < size; at++) {
    if (k < named.length && named[k] === at) k++
    else besides.push(at)
  }
  return besides
}
