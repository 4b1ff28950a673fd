// Grouping a column of few values by counting: each row's group is a small
// number read straight from the compact form (a boolean's byte, a
// dictionary code, a whole number's distance from the smallest) or given by
// a table of its bytes (texts kept as bytes, lists by their sort texts), so
// one pass counts the groups and another places every row, with no sort keys.
import type { ParquetValue } from '../../parquet/types'
import type { ColumnArray } from '../access'
import { compactValueAt, rowValueOf } from '../access/compactColumn'
import { spanTextAt } from '../access/spanTexts'
import { spanEntryIds } from './spanCounts'
import { valueKey } from '../pipeline'
import { compareForSort } from '../pipeline/compare'
import type { GroupList } from '../pipeline'
import type { RowGrouping } from './groupRows'
import { takeScratch, takeScratchWritten } from './scratch'
import type { WorkClock } from './workClock'

/** Items per slice between looks at the clock. */
const SLICE = 1 << 16

/** Whole numbers spanning at most this many values are counted. */
const RANGE_LIMIT = 1 << 16

/** Up to this many groups place rows in few enough places at once that new memory is written as it fills. */
const FEW_GROUPS = 1024

/** A row's group id: its item of `source` less `low`, or the last id for a null. */
interface RowIds {
  /** Per row: a byte (booleans), a code, or a whole number. */
  source: Uint8Array | Uint32Array | Int32Array | Float64Array
  low: number
  nulls: Uint8Array | undefined
  /** Id count, the null id last. */
  count: number
}

/**
 * Groups as the pipeline's computeGroups does (one group per value key,
 * ordered by compareForSort, ties and rows in first-met order), for a
 * column of booleans, of dictionary codes, of whole numbers of a narrow
 * range, or of few distinct texts or lists; null for other columns, which
 * group by sorting.
 */
export async function countedGroups(order: Uint32Array, values: ColumnArray, clock: WorkClock): Promise<RowGrouping | null> {
  const ids = await rowIds(values, clock)
  if (ids === null) return null
  const n = order.length
  const counts = new Uint32Array(ids.count)
  const firstAt = new Uint32Array(ids.count).fill(0xffffffff)
  let ascending = n === values.length
  for (let start = 0; start < n; start += SLICE) {
    ascending = countIds(order, ids, counts, firstAt, start, Math.min(n, start + SLICE), ascending)
    if (clock.due()) await clock.pause()
  }
  // Ids of one key (a dictionary holding a value twice) are one group.
  const present: { id: number; key: ParquetValue; label: string }[] = []
  for (let id = 0; id < ids.count; id++) {
    if (counts[id] === 0) continue
    const key = valueAt(values, order[firstAt[id] as number] as number)
    present.push({ id, key, label: valueKey(key) })
  }
  present.sort((a, b) => (firstAt[a.id] as number) - (firstAt[b.id] as number))
  const groupOf = new Map<string, number>()
  const groupKeys: ParquetValue[] = []
  const groupId = new Uint32Array(ids.count)
  for (const { id, key, label } of present) {
    let group = groupOf.get(label)
    if (group === undefined) {
      group = groupKeys.length
      groupOf.set(label, group)
      groupKeys.push(key)
    }
    groupId[id] = group
  }
  // Several ids of one group would interleave their rows out of order: such columns sort instead.
  if (groupKeys.length !== present.length) return null
  // Stable: ties keep first-met order, as the groups were numbered.
  const sorted = Array.from(groupKeys.keys()).sort((a, b) => compareForSort(groupKeys[a], groupKeys[b]))
  const rank = new Uint32Array(groupKeys.length)
  sorted.forEach((group, g) => (rank[group] = g))
  const sizes = new Uint32Array(groupKeys.length)
  for (const { id } of present) sizes[rank[groupId[id] as number] as number]! += counts[id] as number
  const starts = new Uint32Array(groupKeys.length + 1)
  for (let g = 0; g < sizes.length; g++) starts[g + 1] = (starts[g] as number) + (sizes[g] as number)
  // Where each id's next row goes.
  const next = new Uint32Array(ids.count)
  const filled = Uint32Array.from(starts.subarray(0, groupKeys.length))
  for (let id = 0; id < ids.count; id++) {
    if (counts[id] === 0) continue
    const g = rank[groupId[id] as number] as number
    next[id] = filled[g] as number
    filled[g]! += counts[id] as number
  }
  // Every row in file order: the order itself is overwritten, its memory already written.
  const take = (): Promise<Uint32Array> => (groupKeys.length <= FEW_GROUPS ? Promise.resolve(takeScratch(n)) : takeScratchWritten(n, clock))
  const positions = ascending ? order : await take()
  const rows = ascending ? order : await take()
  for (let start = 0; start < n; start += SLICE) {
    placeIds(order, ids, next, positions, rows, start, Math.min(n, start + SLICE))
    if (clock.due()) await clock.pause()
  }
  const groups: GroupList = { length: groupKeys.length, starts, keyAt: (g) => groupKeys[sorted[g] as number], expanded: [] }
  return { groups, positions, rows }
}

/** Row `row`'s value, without making the values of every row. */
function valueAt(values: ColumnArray, row: number): ParquetValue {
  if (values.nulls !== undefined || values.flags !== undefined || values.codes !== undefined) return compactValueAt(values, row)
  if (values.spans !== undefined) return spanTextAt(values.spans, row)
  return rowValueOf(values, row)
}

/** How to read each row's id, or null when the column is none of the counted forms. */
async function rowIds(values: ColumnArray, clock: WorkClock): Promise<RowIds | null> {
  const { flags, codes, dictionary, packed, nulls } = values
  if (flags !== undefined) return { source: flags, low: 0, nulls, count: 3 }
  // Texts kept as bytes, and lists whose sort texts tell them apart: each distinct text an id, null one too.
  const texts = values.spans ?? (values.sortTextsExact === true ? values.sortTexts : undefined)
  if (texts !== undefined) {
    const found = await spanEntryIds(texts, clock, RANGE_LIMIT)
    return found === null ? null : { source: found.ids, low: 0, nulls: undefined, count: found.size }
  }
  if (codes !== undefined && dictionary !== undefined) return { source: codes, low: 0, nulls, count: dictionary.length + 1 }
  if (!(packed instanceof Float64Array) && !(packed instanceof Int32Array)) return null
  const bounds = new Float64Array([Infinity, -Infinity])
  for (let start = 0; start < packed.length; start += SLICE) {
    const end = Math.min(packed.length, start + SLICE)
    if (!(packed instanceof Int32Array ? intBounds(packed, nulls, bounds, start, end) : wholeBounds(packed, nulls, bounds, start, end))) return null
    if (clock.due()) await clock.pause()
  }
  const low = bounds[0] as number
  const high = bounds[1] as number
  if (high < low) return { source: packed, low: 0, nulls, count: 1 }
  return high - low < RANGE_LIMIT ? { source: packed, low, nulls, count: high - low + 2 } : null
}

/** Widens the bounds over the rows not null; false at a number that is not whole (NaN, −0, a fraction) or once the range is too wide. */
function wholeBounds(packed: Float64Array, nulls: Uint8Array | undefined, bounds: Float64Array, start: number, end: number): boolean {
  let low = bounds[0] as number
  let high = bounds[1] as number
  for (let row = start; row < end; row++) {
    if (nulls !== undefined && nulls[row] === 1) continue
    const value = packed[row] as number
    if (Math.floor(value) !== value || (value === 0 && 1 / value < 0)) return false
    if (value < low) low = value
    if (value > high) high = value
  }
  bounds[0] = low
  bounds[1] = high
  return high - low < RANGE_LIMIT
}

function intBounds(packed: Int32Array, nulls: Uint8Array | undefined, bounds: Float64Array, start: number, end: number): boolean {
  let low = bounds[0] as number
  let high = bounds[1] as number
  for (let row = start; row < end; row++) {
    if (nulls !== undefined && nulls[row] === 1) continue
    const value = packed[row] as number
    if (value < low) low = value
    if (value > high) high = value
  }
  bounds[0] = low
  bounds[1] = high
  return high - low < RANGE_LIMIT
}

// One function per kind of array, so that each loop reads one kind of typed
// array and the engine compiles it for that kind alone.
function countIds(order: Uint32Array, ids: RowIds, counts: Uint32Array, firstAt: Uint32Array, start: number, end: number, ascending: boolean): boolean {
  const { source } = ids
  if (source instanceof Uint8Array) return countBytes(order, source, ids.nulls, ids.count - 1, counts, firstAt, start, end, ascending)
  if (source instanceof Uint32Array) return countCodes(order, source, ids.nulls, ids.count - 1, counts, firstAt, start, end, ascending)
  if (source instanceof Int32Array) return countInts(order, source, ids.low, ids.nulls, ids.count - 1, counts, firstAt, start, end, ascending)
  return countWhole(order, source, ids.low, ids.nulls, ids.count - 1, counts, firstAt, start, end, ascending)
}

function placeIds(order: Uint32Array, ids: RowIds, next: Uint32Array, positions: Uint32Array, rows: Uint32Array, start: number, end: number): void {
  const { source } = ids
  if (source instanceof Uint8Array) placeBytes(order, source, ids.nulls, ids.count - 1, next, positions, rows, start, end)
  else if (source instanceof Uint32Array) placeCodes(order, source, ids.nulls, ids.count - 1, next, positions, rows, start, end)
  else if (source instanceof Int32Array) placeInts(order, source, ids.low, ids.nulls, ids.count - 1, next, positions, rows, start, end)
  else placeWhole(order, source, ids.low, ids.nulls, ids.count - 1, next, positions, rows, start, end)
}

function countBytes(order: Uint32Array, source: Uint8Array, nulls: Uint8Array | undefined, nullId: number, counts: Uint32Array, firstAt: Uint32Array, start: number, end: number, ascending: boolean): boolean {
  for (let i = start; i < end; i++) {
    const row = order[i] as number
    if (ascending && row !== i) ascending = false
    const id = nulls !== undefined && nulls[row] === 1 ? nullId : (source[row] as number)
    if (counts[id]!++ === 0) firstAt[id] = i
  }
  return ascending
}

function countCodes(order: Uint32Array, source: Uint32Array, nulls: Uint8Array | undefined, nullId: number, counts: Uint32Array, firstAt: Uint32Array, start: number, end: number, ascending: boolean): boolean {
  for (let i = start; i < end; i++) {
    const row = order[i] as number
    if (ascending && row !== i) ascending = false
    const id = nulls !== undefined && nulls[row] === 1 ? nullId : (source[row] as number)
    if (counts[id]!++ === 0) firstAt[id] = i
  }
  return ascending
}

function countWhole(order: Uint32Array, source: Float64Array, low: number, nulls: Uint8Array | undefined, nullId: number, counts: Uint32Array, firstAt: Uint32Array, start: number, end: number, ascending: boolean): boolean {
  for (let i = start; i < end; i++) {
    const row = order[i] as number
    if (ascending && row !== i) ascending = false
    const id = nulls !== undefined && nulls[row] === 1 ? nullId : (source[row] as number) - low
    if (counts[id]!++ === 0) firstAt[id] = i
  }
  return ascending
}

function countInts(order: Uint32Array, source: Int32Array, low: number, nulls: Uint8Array | undefined, nullId: number, counts: Uint32Array, firstAt: Uint32Array, start: number, end: number, ascending: boolean): boolean {
  for (let i = start; i < end; i++) {
    const row = order[i] as number
    if (ascending && row !== i) ascending = false
    const id = nulls !== undefined && nulls[row] === 1 ? nullId : (source[row] as number) - low
    if (counts[id]!++ === 0) firstAt[id] = i
  }
  return ascending
}

function placeBytes(order: Uint32Array, source: Uint8Array, nulls: Uint8Array | undefined, nullId: number, next: Uint32Array, positions: Uint32Array, rows: Uint32Array, start: number, end: number): void {
  if (order === positions) {
    // Row i is at place i: nothing to read from the order, which is being written.
    for (let i = start; i < end; i++) positions[next[nulls !== undefined && nulls[i] === 1 ? nullId : (source[i] as number)]!++] = i
    return
  }
  for (let i = start; i < end; i++) {
    const row = order[i] as number
    const at = next[nulls !== undefined && nulls[row] === 1 ? nullId : (source[row] as number)]!++
    positions[at] = i
    rows[at] = row
  }
}

function placeCodes(order: Uint32Array, source: Uint32Array, nulls: Uint8Array | undefined, nullId: number, next: Uint32Array, positions: Uint32Array, rows: Uint32Array, start: number, end: number): void {
  if (order === positions) {
    // Row i is at place i: nothing to read from the order, which is being written.
    for (let i = start; i < end; i++) positions[next[nulls !== undefined && nulls[i] === 1 ? nullId : (source[i] as number)]!++] = i
    return
  }
  for (let i = start; i < end; i++) {
    const row = order[i] as number
    const at = next[nulls !== undefined && nulls[row] === 1 ? nullId : (source[row] as number)]!++
    positions[at] = i
    rows[at] = row
  }
}

function placeWhole(order: Uint32Array, source: Float64Array, low: number, nulls: Uint8Array | undefined, nullId: number, next: Uint32Array, positions: Uint32Array, rows: Uint32Array, start: number, end: number): void {
  if (order === positions) {
    // Row i is at place i: nothing to read from the order, which is being written.
    for (let i = start; i < end; i++) positions[next[nulls !== undefined && nulls[i] === 1 ? nullId : (source[i] as number) - low]!++] = i
    return
  }
  for (let i = start; i < end; i++) {
    const row = order[i] as number
    const at = next[nulls !== undefined && nulls[row] === 1 ? nullId : (source[row] as number) - low]!++
    positions[at] = i
    rows[at] = row
  }
}

function placeInts(order: Uint32Array, source: Int32Array, low: number, nulls: Uint8Array | undefined, nullId: number, next: Uint32Array, positions: Uint32Array, rows: Uint32Array, start: number, end: number): void {
  if (order === positions) {
    // Row i is at place i: nothing to read from the order, which is being written.
    for (let i = start; i < end; i++) positions[next[nulls !== undefined && nulls[i] === 1 ? nullId : (source[i] as number) - low]!++] = i
    return
  }
  for (let i = start; i < end; i++) {
    const row = order[i] as number
    const at = next[nulls !== undefined && nulls[row] === 1 ? nullId : (source[row] as number) - low]!++
    positions[at] = i
    rows[at] = row
  }
}
