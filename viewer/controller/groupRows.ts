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
  // would copy them over and over. The group numbers start in bytes and
  // widen as groups appear: a new 40 MB array, made while the heap holds a
  // file's columns, had the engine collect the whole heap in one pause of
  // over 100 ms, and most columns grouped by have few distinct values.
  const numbering: Numbering = { indexOf: new Map(), groups: [], counts: [] }
  let groupOf: GroupNumbers = new Uint8Array(order.length)
  for (let start = 0; start < order.length; ) {
    const end = Math.min(order.length, start + SLICE)
    const stopped = assign(order, values, numbering, groupOf, start, end)
    if (stopped < end) groupOf = widened(groupOf)
    start = stopped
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
  if (groupOf instanceof Uint32Array) giveBack(groupOf)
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

/** Group numbers by position, in the narrowest array that holds them so far. */
type GroupNumbers = Uint8Array | Uint16Array | Uint32Array

/** The numbers in the next wider array. */
function widened(groupOf: GroupNumbers): GroupNumbers {
  const wider = groupOf instanceof Uint8Array ? new Uint16Array(groupOf.length) : takeScratch(groupOf.length)
  wider.set(groupOf)
  return wider
}

/**
 * Numbers the groups of positions start … end−1; stops at the first
 * position whose group number `groupOf` can't hold, and gives where it
 * stopped (`end` when done).
 */
function assign(
  order: ArrayLike<number>,
  values: ColumnArray,
  numbering: Numbering,
  groupOf: GroupNumbers,
  start: number,
  end: number,
): number {
  const { indexOf, groups, counts } = numbering
  const limit = groupOf instanceof Uint8Array ? 0x100 : groupOf instanceof Uint16Array ? 0x10000 : Infinity
  for (let position = start; position < end; position++) {
    const row = order[position] as number
    const value: ParquetValue = (values.pages[row >>> PAGE_BITS] as ArrayLike<ParquetValue>)[row & PAGE_MASK]
    const label = valueKey(value)
    let g = indexOf.get(label)
    if (g === undefined) {
      g = groups.length
      indexOf.set(label, g)
      groups.push({ key: value, label, count: 0, rowIndices: [], expanded: false })
      counts.push(0)
    }
    if (g >= limit) return position
    groupOf[position] = g
    counts[g] = (counts[g] as number) + 1
  }
  return end
}

function place(groupOf: GroupNumbers, groups: GroupInfo[], filled: Uint32Array, start: number, end: number): void {
  for (let position = start; position < end; position++) {
    const g = groupOf[position] as number
    const group = groups[g] as GroupInfo
    group.rowIndices[filled[g]!++] = position
  }
}
