import type { ParquetValue } from '../../parquet/types'
import { columnValuesOf } from './columns'
import { compareForSort } from './compare'
import type { ColumnValues, GroupInfo, Grouping, GroupSpec } from './types'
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
  const byKey = new Map<string, { group: GroupInfo; places: number[] }>()
  for (let position = 0; position < order.length; position++) {
    const value: ParquetValue = values[order[position] as number]
    const label = valueKey(value)
    let entry = byKey.get(label)
    if (entry === undefined) {
      entry = { group: { key: value, label, count: 0, start: 0, expanded: false }, places: [] }
      byKey.set(label, entry)
    }
    entry.places.push(position)
    entry.group.count++
  }
  // Array sort is stable: groups with equal keys keep first-met order.
  const entries = [...byKey.values()].sort((a, b) => compareForSort(a.group.key, b.group.key))
  const positions = new Uint32Array(order.length)
  let at = 0
  for (const { group, places } of entries) {
    group.start = at
    positions.set(places, at)
    at += places.length
  }
  return { groups: entries.map((entry) => entry.group), positions }
}
