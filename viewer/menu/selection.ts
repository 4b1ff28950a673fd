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

export function toggledSelection(selection: ValueSelection, key: FilterKey): ValueSelection {
  const keys = new Set(selection.keys)
  if (!keys.delete(key)) keys.add(key)
  return { mode: selection.mode, keys }
}

/** Every listed key at `positions` checked (or unchecked), the others as they were. */
export function selectionWith(selection: ValueSelection, keys: readonly FilterKey[], positions: ArrayLike<number>, checked: boolean): ValueSelection {
  const next = new Set(selection.keys)
  // In "only" mode a key in the set is checked; in "except" mode it is unchecked.
  const add = checked === (selection.mode === 'only')
  for (let i = 0; i < positions.length; i++) {
    const key = keys[positions[i] as number] as FilterKey
    if (add) next.add(key)
    else next.delete(key)
  }
  return { mode: selection.mode, keys: next }
}

/** Positions of the values whose text contains the search, both lower-cased; from `start`, at most `limit` values looked at. */
export function matchingValueIndices(values: readonly ParquetValue[], search: string, start = 0, limit = Infinity, type?: ValueType): number[] {
  const needle = search.toLowerCase()
  const indices: number[] = []
  const end = Math.min(values.length, start + limit)
  for (let i = start; i < end; i++) {
    if (needle === '' || valueLabel(values[i], type).toLowerCase().includes(needle)) indices.push(i)
  }
  return indices
}

export type FilterApply = { kind: 'none' } | { kind: 'clear' } | { kind: 'set'; filter: FilterSpec }

/**
 * What "Apply filter" does: nothing before the values arrive; with every
 * value checked, no filter on the column; otherwise a filter on the checked
 * keys ("one_of") or on the unchecked ones ("none_of"), whichever lists
 * fewer. The list holds every value of the column, so both keep exactly the
 * rows whose values are checked. Keys of an older filter that the list does
 * not hold are left out.
 */
export function applySelection(column: string, list: ValueCounts | null, selection: ValueSelection): FilterApply {
  if (list === null) return { kind: 'none' }
  const checked: FilterKey[] = []
  const unchecked: FilterKey[] = []
  for (const key of list.keys) (isSelected(selection, key) ? checked : unchecked).push(key)
  if (unchecked.length === 0) return { kind: 'clear' }
  if (checked.length <= unchecked.length) return { kind: 'set', filter: { column, operator: 'one_of', value: checked } }
  return { kind: 'set', filter: { column, operator: 'none_of', value: unchecked } }
}
