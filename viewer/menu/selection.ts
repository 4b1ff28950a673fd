// The filter editor's value list: what starts checked, what the search
// shows and what "Apply filter" does. Selections hold value keys (valueKey),
// so a null and the text "null" are two lines; the "in" filter is built from
// the checked values themselves.

import type { ParquetValue } from '../../parquet/types'
import { formatValue, type ValueType } from '../format'
import { valueKey, type FilterSpec } from '../pipeline'

/** The line's label: the value as the grid shows it. */
export function valueLabel(value: ParquetValue, type: ValueType | undefined): string {
  return formatValue(value, type)
}

/** The keys of an active "in" filter's values over a list; otherwise of every value. */
export function initialSelection(values: readonly ParquetValue[], activeFilter: FilterSpec | undefined): Set<string> {
  if (activeFilter?.operator === 'in' && Array.isArray(activeFilter.value)) {
    return new Set(activeFilter.value.map(valueKey))
  }
  return new Set(values.map(valueKey))
}

/** Positions of the values whose shown text contains the search, both lower-cased. */
export function matchingValueIndices(values: readonly ParquetValue[], search: string, type?: ValueType): number[] {
  const needle = search.toLowerCase()
  const indices: number[] = []
  values.forEach((value, i) => {
    if (needle === '' || valueLabel(value, type).toLowerCase().includes(needle)) indices.push(i)
  })
  return indices
}

export function toggledSelection(selection: ReadonlySet<string>, key: string): Set<string> {
  const next = new Set(selection)
  if (!next.delete(key)) next.add(key)
  return next
}

export type FilterApply = { kind: 'none' } | { kind: 'clear' } | { kind: 'set'; filter: FilterSpec }

/**
 * What "Apply filter" does: nothing before the values arrive; with every
 * listed value checked, no filter on the column; otherwise an "in" filter
 * over the checked values. "Every value checked" is tested by membership, so
 * keys left over from an older filter that the list no longer holds cannot
 * stand in for values the user unchecked.
 */
export function applySelection(column: string, values: readonly ParquetValue[] | null, selection: ReadonlySet<string>): FilterApply {
  if (values === null) return { kind: 'none' }
  if (values.every((value) => selection.has(valueKey(value)))) return { kind: 'clear' }
  const checked = values.filter((value) => selection.has(valueKey(value)))
  return { kind: 'set', filter: { column, operator: 'in', value: checked } }
}
