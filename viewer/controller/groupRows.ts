import type { ParquetValue } from '../../parquet/types'
import { PAGE_BITS, PAGE_MASK, pagedOf } from '../access'
import type { ColumnArray } from '../access'
import { valueKey } from '../pipeline'
import type { GroupInfo, GroupSpec } from '../pipeline'
import { allRows } from './filterRows'
import { sortDisplayOrder } from './sortOrder'
import type { ColumnLookup } from './sortOrder'
import type { WorkClock } from './workClock'

const SLICE = 1 << 14

/**
 * Groups the ordered rows by the first group spec's column, as the pipeline's
 * computeGroups does: one group per value key, first value met as its key,
 * positions in `order` as its rows, groups ordered by key with ties in
 * first-met order, all collapsed. Cut into slices; the groups are ordered by
 * the same key sort as the rows, so thousands of groups cost no more than rows.
 */
export async function groupRows(
  order: ArrayLike<number>,
  groupSpecs: readonly GroupSpec[],
  columnOf: ColumnLookup,
  clock: WorkClock,
  isStale: () => boolean,
): Promise<GroupInfo[]> {
  const spec = groupSpecs[0]
  if (spec === undefined) return []
  const values = columnOf(spec.column)
  if (values === undefined) return []
  const byKey = new Map<string, GroupInfo>()
  const groups: GroupInfo[] = []
  for (let start = 0; start < order.length; start += SLICE) {
    assign(order, values, byKey, groups, start, Math.min(order.length, start + SLICE))
    if (clock.due()) await clock.pause()
  }
  const keys = pagedOf(groups.map((group) => group.key))
  const sorted = await sortDisplayOrder(await allRows(groups.length, clock), [{ column: spec.column, direction: 'asc' }], () => keys, clock, isStale)
  return Array.from(sorted, (index) => groups[index] as GroupInfo)
}

function assign(
  order: ArrayLike<number>,
  values: ColumnArray,
  byKey: Map<string, GroupInfo>,
  groups: GroupInfo[],
  start: number,
  end: number,
): void {
  for (let position = start; position < end; position++) {
    const row = order[position] as number
    const value: ParquetValue = (values.pages[row >>> PAGE_BITS] as ArrayLike<ParquetValue>)[row & PAGE_MASK]
    // A text's key is itself.
    const label = typeof value === 'string' ? value : valueKey(value)
    let group = byKey.get(label)
    if (group === undefined) {
      group = { key: value, label, count: 0, rowIndices: [], expanded: false }
      byKey.set(label, group)
      groups.push(group)
    }
    group.rowIndices.push(position)
    group.count++
  }
}
