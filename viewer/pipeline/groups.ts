import type { ParquetValue } from '../../parquet/types'
import { columnValuesOf } from './columns'
import { compareForSort } from './compare'
import type { ColumnValues, GroupInfo, GroupSpec } from './types'
import { valueKey } from './valueKey'

/**
 * Groups the ordered rows by the first group spec's column. `rowIndices`
 * are positions in `order` (not file rows), so a sort applies inside each
 * group; groups are ordered by their keys, ties in first-met order.
 */
export function computeGroups(
  order: ArrayLike<number>,
  groupSpecs: readonly GroupSpec[],
  columns: ColumnValues,
): GroupInfo[] {
  const spec = groupSpecs[0]
  if (spec === undefined) return []
  const values = columnValuesOf(columns, spec.column)
  if (values === undefined) return []
  const byKey = new Map<string, GroupInfo>()
  for (let position = 0; position < order.length; position++) {
    const value: ParquetValue = values[order[position] as number]
    const label = valueKey(value)
    let group = byKey.get(label)
    if (group === undefined) {
      group = { key: value, label, count: 0, rowIndices: [], expanded: false }
      byKey.set(label, group)
    }
    group.rowIndices.push(position)
    group.count++
  }
  // Array sort is stable: groups with equal keys keep first-met order.
  return [...byKey.values()].sort((a, b) => compareForSort(a.key, b.key))
}
