import type { ParquetValue } from '../../parquet/types'
import { columnValuesOf } from './columns'
import { compareForSort } from './compare'
import type { ColumnValues, Grouping, GroupSpec } from './types'
import { valueKey } from './valueKey'

/**
 * Groups the ordered rows by the first group spec's column: one group per
 * value key, its first value met as its key, groups ordered by key with ties
 * in first-met order, all collapsed. The grouped order lists places in
 * `order` (not file rows) group after group, each group's in their order, so
 * a sort applies inside each group. Null when there is nothing to group by.
 */
export function computeGroups(
  order: ArrayLike<number>,
  groupSpecs: readonly GroupSpec[],
  columns: ColumnValues,
): Grouping | null {
  const spec = groupSpecs[0]
  if (spec === undefined) return null
  const values = columnValuesOf(columns, spec.column)
  if (values === undefined) return null
  const byKey = new Map<string, { key: ParquetValue; places: number[] }>()
  for (let position = 0; position < order.length; position++) {
    const value: ParquetValue = values[order[position] as number]
    const label = valueKey(value)
    let entry = byKey.get(label)
    if (entry === undefined) {
      entry = { key: value, places: [] }
      byKey.set(label, entry)
    }
    entry.places.push(position)
  }
  // Array sort is stable: groups with equal keys keep first-met order.
  const entries = [...byKey.values()].sort((a, b) => compareForSort(a.key, b.key))
  const positions = new Uint32Array(order.length)
  const starts = new Uint32Array(entries.length + 1)
  entries.forEach(({ places }, g) => {
    positions.set(places, starts[g])
    starts[g + 1] = (starts[g] as number) + places.length
  })
  const keys = entries.map((entry) => entry.key)
  return { groups: { length: entries.length, starts, keyAt: (g) => keys[g], expanded: [] }, positions }
}
