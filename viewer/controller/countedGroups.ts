// Grouping a column of few values by counting: each row's group is a small
// number read straight from the compact form (a boolean's byte, a
// dictionary code, a whole number's distance from the smallest) or given by
// a table of its bytes (texts kept as bytes, lists by their sort texts), so
// one pass counts the groups, with no sort keys. The rows are then placed
// group by group as the groups are first needed (see groupPlaces).
import type { ParquetValue } from '../../parquet/types'
import type { ColumnArray } from '../access'
import { compactValueAt, rowValueOf } from '../access/compactColumn'
import { spanTextAt } from '../access/spanTexts'
import { spanEntryIds } from './spanCounts'
import { valueKey } from '../pipeline'
import { compareForSort } from '../pipeline/compare'
import type { GroupList } from '../pipeline'
import type { RowGrouping } from './groupRows'
import { placeEveryRow, placedLater } from './groupPlaces'
import type { CountedRows, RowIds } from './groupPlaces'
import type { WorkClock } from './workClock'

/** Items per slice between looks at the clock. */
const SLICE = 1 << 16

/** Whole numbers spanning at most this many values are counted. */
const RANGE_LIMIT = 1 << 16

/**
 * Groups as the pipeline's computeGroups does (one group per value key,
 * ordered by compareForSort, ties and rows in first-met order), for a
 * column of booleans, of dictionary codes, of whole numbers of a narrow
 * range, or of few distinct texts or lists; null for other columns, which
 * group by sorting. `order` is the rows to group, or their count when they
 * are every row in file order. Placed `later`, a group's rows are placed
 * only when its places are first asked for (the grouping's `placeRows`);
 * otherwise every row is placed now.
 */
export async function countedGroups(order: Uint32Array | number, values: ColumnArray, clock: WorkClock, later = false): Promise<RowGrouping | null> {
  const ids = await rowIds(values, clock)
  if (ids === null) return null
  const rows = typeof order === 'number' ? null : order
  const n = rows === null ? (order as number) : rows.length
  const counts = new Uint32Array(ids.count)
  const firstAt = new Uint32Array(ids.count).fill(0xffffffff)
  for (let start = 0; start < n; start += SLICE) {
    countIds(rows, ids, counts, firstAt, start, Math.min(n, start + SLICE))
    if (clock.due()) await clock.pause()
  }
  return groupsOfCounts({ ids, order: rows, length: n }, counts, firstAt, (_, at) => valueAt(values, rows === null ? at : (rows[at] as number)), clock, later)
}

/**
 * The groups of rows whose ids are counted: `counts` per id and the place
 * each was first met at (`firstAt`), `keyOf` the key of an id met first at a place.
 * Ids of one key are one group.
 */
export async function groupsOfCounts(
  rowIds: Pick<CountedRows, 'ids' | 'order' | 'length'>,
  counts: Uint32Array,
  firstAt: Uint32Array,
  keyOf: (id: number, at: number) => ParquetValue,
  clock: WorkClock,
  later: boolean,
): Promise<RowGrouping> {
  const { ids } = rowIds
  // Ids of one key (a dictionary holding a value twice) are one group, named by the first met.
  const present: { id: number; key: ParquetValue; label: string }[] = []
  for (let id = 0; id < ids.count; id++) {
    if (counts[id] === 0) continue
    const at = firstAt[id] as number
    const key = keyOf(id, at)
    present.push({ id, key, label: valueKey(key) })
  }
  present.sort((a, b) => (firstAt[a.id] as number) - (firstAt[b.id] as number))
  const groupOf = new Map<string, number>()
  const groupKeys: ParquetValue[] = []
  const idGroup = new Uint32Array(ids.count)
  for (const { id, label, key } of present) {
    let group = groupOf.get(label)
    if (group === undefined) {
      group = groupKeys.length
      groupOf.set(label, group)
      groupKeys.push(key)
    }
    idGroup[id] = group
  }
  // Stable: ties keep first-met order, as the groups were numbered.
  const sorted = Array.from(groupKeys.keys()).sort((a, b) => compareForSort(groupKeys[a], groupKeys[b]))
  const rank = new Uint32Array(groupKeys.length)
  sorted.forEach((group, g) => (rank[group] = g))
  const sizes = new Uint32Array(groupKeys.length)
  // Each id's group by its place in key order.
  const groupOfId = new Uint32Array(ids.count)
  for (const { id } of present) {
    const g = rank[idGroup[id] as number] as number
    groupOfId[id] = g
    sizes[g]! += counts[id] as number
  }
  const starts = new Uint32Array(groupKeys.length + 1)
  for (let g = 0; g < sizes.length; g++) starts[g + 1] = (starts[g] as number) + (sizes[g] as number)
  const keyAt = (g: number): ParquetValue => groupKeys[sorted[g] as number]
  const counted = { ...rowIds, groupOfId, starts }
  if (later) {
    const placed = placedLater(counted)
    const groups: GroupList = { length: groupKeys.length, starts, keyAt, expanded: [], placeRows: placed.placeRows }
    return { groups, positions: placed.positions, rows: placed.rows }
  }
  const placed = await placeEveryRow(counted, clock)
  const groups: GroupList = { length: groupKeys.length, starts, keyAt, expanded: [] }
  return { groups, positions: placed.positions, rows: placed.rows }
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
// array and the engine compiles it for that kind alone; every row in file
// order reads no order at all.
function countIds(order: Uint32Array | null, ids: RowIds, counts: Uint32Array, firstAt: Uint32Array, start: number, end: number): void {
  const { source, nulls } = ids
  const nullId = ids.count - 1
  if (order === null) {
    if (source instanceof Uint8Array) countBytes(source, nulls, nullId, counts, firstAt, start, end)
    else if (source instanceof Uint32Array) countCodes(source, nulls, nullId, counts, firstAt, start, end)
    else if (source instanceof Int32Array) countInts(source, ids.low, nulls, nullId, counts, firstAt, start, end)
    else countWhole(source, ids.low, nulls, nullId, counts, firstAt, start, end)
  } else if (source instanceof Uint8Array) countOrderedBytes(order, source, nulls, nullId, counts, firstAt, start, end)
  else if (source instanceof Uint32Array) countOrderedCodes(order, source, nulls, nullId, counts, firstAt, start, end)
  else if (source instanceof Int32Array) countOrderedInts(order, source, ids.low, nulls, nullId, counts, firstAt, start, end)
  else countOrderedWhole(order, source, ids.low, nulls, nullId, counts, firstAt, start, end)
}

function countBytes(source: Uint8Array, nulls: Uint8Array | undefined, nullId: number, counts: Uint32Array, firstAt: Uint32Array, start: number, end: number): void {
  if (nulls === undefined) {
    for (let i = start; i < end; i++) if (counts[source[i] as number]!++ === 0) firstAt[source[i] as number] = i
    return
  }
  for (let i = start; i < end; i++) {
    const id = nulls[i] === 1 ? nullId : (source[i] as number)
    if (counts[id]!++ === 0) firstAt[id] = i
  }
}

function countCodes(source: Uint32Array, nulls: Uint8Array | undefined, nullId: number, counts: Uint32Array, firstAt: Uint32Array, start: number, end: number): void {
  if (nulls === undefined) {
    for (let i = start; i < end; i++) if (counts[source[i] as number]!++ === 0) firstAt[source[i] as number] = i
    return
  }
  for (let i = start; i < end; i++) {
    const id = nulls[i] === 1 ? nullId : (source[i] as number)
    if (counts[id]!++ === 0) firstAt[id] = i
  }
}

function countInts(source: Int32Array, low: number, nulls: Uint8Array | undefined, nullId: number, counts: Uint32Array, firstAt: Uint32Array, start: number, end: number): void {
  if (nulls === undefined) {
    for (let i = start; i < end; i++) {
      const id = (source[i] as number) - low
      if (counts[id]!++ === 0) firstAt[id] = i
    }
    return
  }
  for (let i = start; i < end; i++) {
    const id = nulls[i] === 1 ? nullId : (source[i] as number) - low
    if (counts[id]!++ === 0) firstAt[id] = i
  }
}

function countWhole(source: Float64Array, low: number, nulls: Uint8Array | undefined, nullId: number, counts: Uint32Array, firstAt: Uint32Array, start: number, end: number): void {
  for (let i = start; i < end; i++) {
    const id = nulls !== undefined && nulls[i] === 1 ? nullId : (source[i] as number) - low
    if (counts[id]!++ === 0) firstAt[id] = i
  }
}

function countOrderedBytes(order: Uint32Array, source: Uint8Array, nulls: Uint8Array | undefined, nullId: number, counts: Uint32Array, firstAt: Uint32Array, start: number, end: number): void {
  for (let i = start; i < end; i++) {
    const row = order[i] as number
    const id = nulls !== undefined && nulls[row] === 1 ? nullId : (source[row] as number)
    if (counts[id]!++ === 0) firstAt[id] = i
  }
}

function countOrderedCodes(order: Uint32Array, source: Uint32Array, nulls: Uint8Array | undefined, nullId: number, counts: Uint32Array, firstAt: Uint32Array, start: number, end: number): void {
  for (let i = start; i < end; i++) {
    const row = order[i] as number
    const id = nulls !== undefined && nulls[row] === 1 ? nullId : (source[row] as number)
    if (counts[id]!++ === 0) firstAt[id] = i
  }
}

function countOrderedInts(order: Uint32Array, source: Int32Array, low: number, nulls: Uint8Array | undefined, nullId: number, counts: Uint32Array, firstAt: Uint32Array, start: number, end: number): void {
  for (let i = start; i < end; i++) {
    const row = order[i] as number
    const id = nulls !== undefined && nulls[row] === 1 ? nullId : (source[row] as number) - low
    if (counts[id]!++ === 0) firstAt[id] = i
  }
}

function countOrderedWhole(order: Uint32Array, source: Float64Array, low: number, nulls: Uint8Array | undefined, nullId: number, counts: Uint32Array, firstAt: Uint32Array, start: number, end: number): void {
  for (let i = start; i < end; i++) {
    const row = order[i] as number
    const id = nulls !== undefined && nulls[row] === 1 ? nullId : (source[row] as number) - low
    if (counts[id]!++ === 0) firstAt[id] = i
  }
}
