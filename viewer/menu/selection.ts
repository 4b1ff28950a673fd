// The filter editor's value list: what starts checked, what the search
// shows and what "Apply filter" does. Selections hold plain texts, the same
// texts the "in" filter compares.

import type { ParquetValue } from '../../parquet/types'
import { NULL_KEY, plainTextOf, type FilterSpec } from '../pipeline'

/** The line's label: "(null)" for null and absent values. */
export function valueLabel(value: ParquetValue): string {
  return value === null || value === undefined ? NULL_KEY : plainTextOf(value)
}

/** The operand texts of an active "in" filter over a list; otherwise every value. */
export function initialSelection(values: readonly ParquetValue[], activeFilter: FilterSpec | undefined): Set<string> {
  if (activeFilter?.operator === 'in' && Array.isArray(activeFilter.value)) {
    return new Set(activeFilter.value.map(plainTextOf))
  }
  return new Set(values.map(plainTextOf))
}

/** Positions of the values whose plain text contains the search, both lower-cased. */
export function matchingValueIndices(values: readonly ParquetValue[], search: string): number[] {
  const needle = search.toLowerCase()
  const indices: number[] = []
  values.forEach((value, i) => {
    if (needle === '' || plainTextOf(value).toLowerCase().includes(needle)) indices.push(i)
  })
  return indices
}

export function toggledSelection(selection: ReadonlySet<string>, text: string): Set<string> {
  const next = new Set(selection)
  if (!next.delete(text)) next.add(text)
  return next
}

export type FilterApply = { kind: 'none' } | { kind: 'clear' } | { kind: 'set'; filter: FilterSpec }

/**
 * What "Apply filter" does: nothing before the values arrive; with every
 * listed value checked, no filter on the column; otherwise an "in" filter
 * over the checked texts. "Every value checked" is tested by membership, so
 * texts left over from an older filter that the list no longer holds cannot
 * stand in for values the user unchecked.
 */
export function applySelection(column: string, values: readonly ParquetValue[] | null, selection: ReadonlySet<string>): FilterApply {
  if (values === null) return { kind: 'none' }
  if (values.every((value) => selection.has(plainTextOf(value)))) return { kind: 'clear' }
  return { kind: 'set', filter: { column, operator: 'in', value: [...selection] } }
}
