// Placing a counted grouping's rows: each group's rows go to its range of
// the grouped order, in the order they had. Every row at once for callers
// that want the whole order; otherwise group by group as the groups are
// first needed, since groups are shown closed: grouping ten million rows
// then writes no 40 MB order before anything is shown, and opening one group
// writes only that group's rows, in one pass over the rows' ids.
import { largeUint32Array } from '../memory/largeArrays'
import { pageAt, pageIds } from '../access/columnIds'
import type { ColumnIds } from '../access/columnIds'
import { takeScratchWritten } from './scratch'
import type { WorkClock } from './workClock'

/** Items per slice between looks at the clock. */
const SLICE = 1 << 16

/** Rows scanned between looks at how many of a group's rows are placed. */
const PREFIX_SLICE = 1 << 12

/** A group not being placed in this pass. */
const SKIP = -1

/** A row's id: its item of `source` less `low`, or the last id for a null. */
export interface RowIds {
  /** Per row: a byte (booleans), a code, or a whole number. */
  source: Uint8Array | Uint32Array | Int32Array | Float64Array
  low: number
  nulls: Uint8Array | undefined
  /** Id count, the null id last. */
  count: number
}

/**
 * Every row's id read from the column's pages (see ColumnIds), one page at
 * a time: the page last decoded is kept for the next slice of rows. Only
 * for every row in file order.
 */
export interface PagedRowIds {
  paged: ColumnIds
  /** Id count, the null id last. */
  count: number
  window: { page: number; words: Uint32Array; ids: Uint32Array }
}

export function pagedRowIds(paged: ColumnIds): PagedRowIds {
  return { paged, count: paged.dictionary.length + 1, window: { page: -1, words: new Uint32Array(0), ids: new Uint32Array(0) } }
}

/** Rows counted into groups: what placing them needs. */
export interface CountedRows {
  ids: RowIds | PagedRowIds
  /** The rows grouped, or null for every row in file order. */
  order: Uint32Array | null
  /** Places grouped: the order's length, or every row's count. */
  length: number
  /** Each id's group, by place in key order. */
  groupOfId: Uint32Array
  /** Where each group starts in the grouped order, and then the end. */
  starts: Uint32Array
}

export interface PlacedRows {
  /** File rows in grouped order. */
  rows: Uint32Array
  /** Their places in the order grouped (the same array when that is every row in file order). */
  positions: Uint32Array
}

/**
 * Places the places start … end−1 not placed yet, scanning about `budget`
 * rows at most (all it takes when not given); false while some are left.
 */
export type PlaceRows = (start: number, end: number, budget?: number) => boolean

/** Places every row, in slices on the clock. */
export async function placeEveryRow(counted: CountedRows, clock: WorkClock): Promise<PlacedRows> {
  const n = counted.length
  const groups = counted.starts.length - 1
  const rows = await takeScratchWritten(n, clock)
  const positions = counted.order === null ? rows : await takeScratchWritten(n, clock)
  const next = Int32Array.from(counted.starts.subarray(0, groups))
  for (let start = 0; start < n; start += SLICE) {
    placeSlice(counted, next, rows, positions, start, Math.min(n, start + SLICE))
    if (clock.due()) await clock.pause()
  }
  return { rows, positions }
}

/**
 * The grouped order on arrays whose places are written only as they are
 * asked for: `placeRows(start, end)` places every place in start … end−1
 * not placed yet. A group is placed from its first row on, as far as asked:
 * its scan of the rows stops once those are placed, and goes on from there
 * when more are asked for, so the first rows of a large group cost a short
 * scan; groups whose scans stand at one place go on in one scan. Given
 * a budget, the scans stop after about that many rows, to go on at the
 * next call. The arrays are fresh memory, so places never written cost none.
 */
export function placedLater(counted: CountedRows): PlacedRows & { placeRows: PlaceRows } {
  const { starts, length: n } = counted
  const groups = starts.length - 1
  const rows = largeUint32Array(n)
  const positions = counted.order === null ? rows : largeUint32Array(n)
  // Per group: its rows placed so far, and where its scan of the rows goes on.
  const placed = new Uint32Array(groups)
  const scanAt = new Uint32Array(groups)
  const next = new Int32Array(groups).fill(SKIP)
  /**
   * Goes on with the scan of the groups `gs`, which stand at one place of it,
   * until each has its `wanted` rows placed or about `budget` rows are
   * scanned; gives the rows scanned.
   */
  const scan = (gs: readonly number[], wanted: (g: number) => number, budget: number): number => {
    for (const g of gs) next[g] = (starts[g] as number) + (placed[g] as number)
    const begin = scanAt[gs[0] as number] as number
    const short = (): boolean => gs.some((g) => (next[g] as number) - (starts[g] as number) < wanted(g))
    let from = begin
    while (from < n && from - begin < budget && short()) {
      const to = Math.min(n, from + PREFIX_SLICE)
      placeSlice(counted, next, rows, positions, from, to)
      from = to
    }
    for (const g of gs) {
      placed[g] = (next[g] as number) - (starts[g] as number)
      scanAt[g] = from
      next[g] = SKIP
    }
    return from - begin
  }
  const placeRows = (start: number, end: number, budget = Infinity): boolean => {
    if (groups === 0 || start >= end || start >= n) return true
    const first = groupOf(starts, groups, Math.max(0, start))
    const last = groupOf(starts, groups, Math.min(n, end) - 1)
    const wanted = (g: number): number => Math.min(end, starts[g + 1] as number) - (starts[g] as number)
    // Groups whose scans stand at one place (those never placed, at the first) go on together.
    const together = new Map<number, number[]>()
    for (let g = first; g <= last; g++) {
      if ((placed[g] as number) >= wanted(g)) continue
      const at = scanAt[g] as number
      const gs = together.get(at)
      if (gs === undefined) together.set(at, [g])
      else gs.push(g)
    }
    let left = budget
    for (const gs of together.values()) {
      if (left <= 0) return false
      left -= scan(gs, wanted, left)
    }
    for (let g = first; g <= last; g++) if ((placed[g] as number) < wanted(g)) return false
    return true
  }
  return { rows, positions, placeRows }
}

/** The group holding grouped place `place`: the last to start at or before it. */
function groupOf(starts: Uint32Array, groups: number, place: number): number {
  let low = 0
  let high = groups - 1
  while (low < high) {
    const mid = (low + high + 1) >>> 1
    if ((starts[mid] as number) <= place) low = mid
    else high = mid - 1
  }
  return low
}

// One function per kind of array, so that each loop reads one kind of typed
// array and the engine compiles it for that kind alone. A group's next place
// is SKIP while it is not being placed.
function placeSlice(counted: CountedRows, next: Int32Array, rows: Uint32Array, positions: Uint32Array, start: number, end: number): void {
  const { ids, order, groupOfId } = counted
  if ('paged' in ids) {
    placePaged(ids, groupOfId, next, rows, start, end)
    return
  }
  const { source, nulls } = ids
  const nullId = ids.count - 1
  if (order === null) {
    if (source instanceof Uint8Array) placeBytes(source, nulls, nullId, groupOfId, next, rows, start, end)
    else if (source instanceof Uint32Array) placeCodes(source, nulls, nullId, groupOfId, next, rows, start, end)
    else if (source instanceof Int32Array) placeInts(source, ids.low, nulls, nullId, groupOfId, next, rows, start, end)
    else placeWhole(source, ids.low, nulls, nullId, groupOfId, next, rows, start, end)
  } else if (source instanceof Uint8Array) placeOrderedBytes(order, source, nulls, nullId, groupOfId, next, rows, positions, start, end)
  else if (source instanceof Uint32Array) placeOrderedCodes(order, source, nulls, nullId, groupOfId, next, rows, positions, start, end)
  else if (source instanceof Int32Array) placeOrderedInts(order, source, ids.low, nulls, nullId, groupOfId, next, rows, positions, start, end)
  else placeOrderedWhole(order, source, ids.low, nulls, nullId, groupOfId, next, rows, positions, start, end)
}

/** Rows start … end−1 in file order (a grouping by pages groups every row), their ids decoded page by page. */
function placePaged(ids: PagedRowIds, groupOfId: Uint32Array, next: Int32Array, rows: Uint32Array, start: number, end: number): void {
  const { paged, window } = ids
  while (start < end) {
    const page = pageAt(paged, start)
    if (window.page !== page) {
      const scratch = { words: window.words }
      window.ids = pageIds(paged, page, scratch)
      window.words = scratch.words
      window.page = page
    }
    const first = paged.firsts[page] as number
    const to = Math.min(end, first + window.ids.length)
    placeIds(window.ids, first, groupOfId, next, rows, start, to)
    start = to
  }
}

function placeIds(source: Uint32Array, first: number, groupOfId: Uint32Array, next: Int32Array, rows: Uint32Array, start: number, end: number): void {
  for (let i = start; i < end; i++) {
    const g = groupOfId[source[i - first] as number] as number
    const at = next[g] as number
    if (at < 0) continue
    rows[at] = i
    next[g] = at + 1
  }
}

function placeBytes(source: Uint8Array, nulls: Uint8Array | undefined, nullId: number, groupOfId: Uint32Array, next: Int32Array, rows: Uint32Array, start: number, end: number): void {
  for (let i = start; i < end; i++) {
    const g = groupOfId[nulls !== undefined && nulls[i] === 1 ? nullId : (source[i] as number)] as number
    const at = next[g] as number
    if (at < 0) continue
    rows[at] = i
    next[g] = at + 1
  }
}

function placeCodes(source: Uint32Array, nulls: Uint8Array | undefined, nullId: number, groupOfId: Uint32Array, next: Int32Array, rows: Uint32Array, start: number, end: number): void {
  for (let i = start; i < end; i++) {
    const g = groupOfId[nulls !== undefined && nulls[i] === 1 ? nullId : (source[i] as number)] as number
    const at = next[g] as number
    if (at < 0) continue
    rows[at] = i
    next[g] = at + 1
  }
}

function placeInts(source: Int32Array, low: number, nulls: Uint8Array | undefined, nullId: number, groupOfId: Uint32Array, next: Int32Array, rows: Uint32Array, start: number, end: number): void {
  for (let i = start; i < end; i++) {
    const g = groupOfId[nulls !== undefined && nulls[i] === 1 ? nullId : (source[i] as number) - low] as number
    const at = next[g] as number
    if (at < 0) continue
    rows[at] = i
    next[g] = at + 1
  }
}

function placeWhole(source: Float64Array, low: number, nulls: Uint8Array | undefined, nullId: number, groupOfId: Uint32Array, next: Int32Array, rows: Uint32Array, start: number, end: number): void {
  for (let i = start; i < end; i++) {
    const g = groupOfId[nulls !== undefined && nulls[i] === 1 ? nullId : (source[i] as number) - low] as number
    const at = next[g] as number
    if (at < 0) continue
    rows[at] = i
    next[g] = at + 1
  }
}

function placeOrderedBytes(order: Uint32Array, source: Uint8Array, nulls: Uint8Array | undefined, nullId: number, groupOfId: Uint32Array, next: Int32Array, rows: Uint32Array, positions: Uint32Array, start: number, end: number): void {
  for (let i = start; i < end; i++) {
    const row = order[i] as number
    const g = groupOfId[nulls !== undefined && nulls[row] === 1 ? nullId : (source[row] as number)] as number
    const at = next[g] as number
    if (at < 0) continue
    rows[at] = row
    positions[at] = i
    next[g] = at + 1
  }
}

function placeOrderedCodes(order: Uint32Array, source: Uint32Array, nulls: Uint8Array | undefined, nullId: number, groupOfId: Uint32Array, next: Int32Array, rows: Uint32Array, positions: Uint32Array, start: number, end: number): void {
  for (let i = start; i < end; i++) {
    const row = order[i] as number
    const g = groupOfId[nulls !== undefined && nulls[row] === 1 ? nullId : (source[row] as number)] as number
    const at = next[g] as number
    if (at < 0) continue
    rows[at] = row
    positions[at] = i
    next[g] = at + 1
  }
}

function placeOrderedInts(order: Uint32Array, source: Int32Array, low: number, nulls: Uint8Array | undefined, nullId: number, groupOfId: Uint32Array, next: Int32Array, rows: Uint32Array, positions: Uint32Array, start: number, end: number): void {
  for (let i = start; i < end; i++) {
    const row = order[i] as number
    const g = groupOfId[nulls !== undefined && nulls[row] === 1 ? nullId : (source[row] as number) - low] as number
    const at = next[g] as number
    if (at < 0) continue
    rows[at] = row
    positions[at] = i
    next[g] = at + 1
  }
}

function placeOrderedWhole(order: Uint32Array, source: Float64Array, low: number, nulls: Uint8Array | undefined, nullId: number, groupOfId: Uint32Array, next: Int32Array, rows: Uint32Array, positions: Uint32Array, start: number, end: number): void {
  for (let i = start; i < end; i++) {
    const row = order[i] as number
    const g = groupOfId[nulls !== undefined && nulls[row] === 1 ? nullId : (source[row] as number) - low] as number
    const at = next[g] as number
    if (at < 0) continue
    rows[at] = row
    positions[at] = i
    next[g] = at + 1
  }
}
