import type { ParquetValue } from '../../parquet/types'
import { PAGE_BITS, PAGE_MASK, pagedOf } from '../access'
import type { ColumnArray } from '../access'
import { valueKey } from '../pipeline'
import type { GroupInfo, GroupSpec } from '../pipeline'
import { allRows } from './filterRows'
import { giveBack, takeScratch } from './scratch'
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
  // First the group of every position (one key lookup each), then lists of
  // exactly the right length filled in order: appending to growing lists
  // would copy them over and over.
  const numbering: Numbering = { indexOf: new Map(), groups: [], counts: [] }
  const groupOf = takeScratch(order.length)
  for (let start = 0; start < order.length; start += SLICE) {
    assign(order, values, numbering, groupOf, start, Math.min(order.length, start + SLICE))
    if (clock.due()) await clock.pause()
  }
  const { groups } = numbering
  for (const [g, group] of groups.entries()) {
    group.rowIndices = new Array<number>(numbering.counts[g] as number)
    if (clock.due()) await clock.pause()
  }
  const filled = new Uint32Array(groups.length)
  for (let start = 0; start < order.length; start += SLICE) {
    place(groupOf, groups, filled, start, Math.min(order.length, start + SLICE))
    if (clock.due()) await clock.pause()
  }
  giveBack(groupOf)
  const keys = pagedOf(groups.map((group) => group.key))
  const sorted = await sortDisplayOrder(await allRows(groups.length, clock), [{ column: spec.column, direction: 'asc' }], () => keys, clock, isStale)
  for (const group of groups) group.count = group.rowIndices.length
  return Array.from(sorted, (index) => groups[index] as GroupInfo)
}

interface Numbering {
  indexOf: Map<string, number>
  groups: GroupInfo[]
  counts: number[]
}

function assign(
  order: ArrayLike<number>,
  values: ColumnArray,
  numbering: Numbering,
  groupOf: Uint32Array,
  start: number,
  end: number,
): void {
  const { indexOf, groups, counts } = numbering
  for (let position = start; position < end; position++) {
    const row = order[position] as number
    const value: ParquetValue = (values.pages[row >>> PAGE_BITS] as ArrayLike<ParquetValue>)[row & PAGE_MASK]
    // A text's key is itself.
    const label = typeof value === 'string' ? value : valueKey(value)
    let g = indexOf.get(label)
    if (g === undefined) {
      g = groups.length
      indexOf.set(label, g)
      groups.push({ key: value, label, count: 0, rowIndices: [], expanded: false })
      counts.push(0)
    }
    groupOf[position] = g
    counts[g] = (counts[g] as number) + 1
  }
}

function place(groupOf: Uint32Array, groups: GroupInfo[], filled: Uint32Array, start: number, end: number): void {
  for (let position = start; position < end; position++) {
    const g = groupOf[position] as number
    const group = groups[g] as GroupInfo
    group.rowIndices[filled[g]!++] = position
  }
}
