import { compactValueAt, rowValueOf } from '../access/compactColumn'
import type { ParquetValue } from '../../parquet/types'
import { PAGE_BITS, PAGE_MASK, pagedOf } from '../access'
import type { ColumnArray } from '../access'
import { valueKey } from '../pipeline'
import type { GroupInfo, GroupList, Grouping, GroupSpec } from '../pipeline'
import { columnProfile } from './columnProfile'
import { countedGroups } from './countedGroups'
import type { ColumnProfile } from './columnProfile'
import { allRows } from './filterRows'
import { radixSortWithWords } from './radixSort'
import { sameGroupValue } from './sameGroupValue'
import type { SameValue } from './sameGroupValue'
import { giveBack, takeScratch, takeScratchWritten } from './scratch'
import { keyWords } from './sortKeys'
import { sortDisplayOrder } from './sortOrder'
import type { ColumnLookup } from './sortOrder'
import { textColumnOrder, textRanksFor } from './textRanks'
import type { WorkClock } from './workClock'
import { largeUint32Array } from '../memory/largeArrays'

/** Items per slice between looks at the clock. */
const SLICE = 1 << 16

/** A grouping as the controller publishes it: also the grouped file rows, which become the display order. */
export interface RowGrouping extends Grouping {
  /** File rows in grouped order: `order[positions[i]]` (placed as asked for when the groups carry `placeRows`). */
  rows: Uint32Array
}

/**
 * Groups the ordered rows (or, given their count, every row in file order)
 * by the first group spec's column, as the pipeline's
 * computeGroups does. The rows are sorted by the column's value with the
 * sort's own keys, stably (a key of few values counted into place, others
 * radix-sorted, or a text column's kept ranking), so each group is a run of
 * the sorted order with its rows in the order they had; the runs are the
 * counted values, or found by comparing neighbours' keys. Equal sort keys
 * may still hold values of different keys (0 and −0, texts the collation
 * calls equal): such a run is split by key, in first-met order. A column of
 * mixed kinds, which has no sort key, is grouped by key texts. Null when
 * there is nothing to group by. With `placeLater`, a counted grouping's rows
 * may be placed only as their groups are first needed: its groups then carry
 * `placeRows`.
 */
export async function groupRows(
  rowsToGroup: Uint32Array | number,
  groupSpecs: readonly GroupSpec[],
  columnOf: ColumnLookup,
  clock: WorkClock,
  isStale: () => boolean,
  placeLater = false,
): Promise<RowGrouping | null> {
  const spec = groupSpecs[0]
  if (spec === undefined) return null
  const values = columnOf(spec.column)
  if (values === undefined) return null
  const counted = await countedGroups(rowsToGroup, values, clock, placeLater)
  if (counted !== null) return counted
  const order = typeof rowsToGroup === 'number' ? await allRows(rowsToGroup, clock) : rowsToGroup
  const profile = await columnProfile(values, clock)
  if (profile.kind === 'mixed') return groupByKeys(order, values, clock, isStale)
  const sorted = await sortedByValue(order, values, profile, clock)
  const { rows, positions } = sorted
  const n = rows.length
  const walk: RunWalk = {
    rows, words: sorted.words, byRow: sorted.byRow, exact: sorted.exact, same: sameGroupValue(values),
    at: 1, split: false, starts: sorted.runs ?? takeScratch(n + 1), count: n > 0 ? 1 : 0, splits: [],
  }
  if (sorted.runs !== undefined) {
    // Counted: the runs are known, and only a run of tied values of several keys is to be found.
    walk.count = sorted.runs.length - 1
    if (!walk.exact) {
      const scan = { run: 0, at: 1 }
      while (scan.run < walk.count) {
        findSplits(walk, scan, scan.at + SLICE)
        if (clock.due()) await clock.pause()
      }
    }
  } else {
    walk.starts[0] = 0
    while (walk.at < n) {
      findRuns(walk, walk.at + SLICE)
      if (clock.due()) await clock.pause()
    }
    if (walk.split) walk.splits.push(walk.count - 1)
  }
  if (!sorted.byRow) giveBack(...sorted.words)
  const runStarts = walk.starts
  runStarts[walk.count] = n
  if (profile.kind === 'float') {
    const zeros = zeroRun(values, rows, runStarts, walk.count)
    const scan = { run: zeros, at: (runStarts[zeros] as number) + 1 }
    while (zeros >= 0 && scan.run <= zeros) {
      findSplits({ ...walk, count: zeros + 1 }, scan, scan.at + SLICE)
      if (clock.due()) await clock.pause()
    }
  }
  // Runs of several keys become several groups.
  const parts = new Map<number, number[]>()
  let count = walk.count
  for (const run of walk.splits) {
    const part = await splitRun(values, rows, positions, runStarts[run] as number, runStarts[run + 1] as number, clock)
    parts.set(run, part)
    count += part.length - 1
  }
  const starts = new Uint32Array(count + 1)
  let at = 0
  let from = 0
  for (const [run, part] of parts) {
    starts.set(runStarts.subarray(from, run), at)
    at += run - from
    starts.set(part, at)
    at += part.length
    from = run + 1
  }
  starts.set(runStarts.subarray(from, walk.count + 1), at)
  if (sorted.runs === undefined) giveBack(runStarts)
  const groups: GroupList = { length: count, starts, keyAt: (g) => valueAt(values, rows[starts[g] as number] as number), expanded: [] }
  return { groups, positions, rows }
}

/** The rows sorted by the column, and the sort key words aligned with them. */
interface SortedRows {
  /** File rows by value. */
  rows: Uint32Array
  /** Their places in the order grouped (the same array when that order is every row in file order). */
  positions: Uint32Array
  /** Words of the sort key: rows tie where every word is equal. */
  words: Uint32Array[]
  /** The one word is indexed by file row and kept with the column, not aligned with `rows`. */
  byRow: boolean
  /** Tied rows hold values of one key. */
  exact: boolean
  /** Where each run of tied rows starts, and then the end, when the rows were counted into their places. */
  runs?: Uint32Array
}

async function sortedByValue(order: Uint32Array, values: ColumnArray, profile: ColumnProfile, clock: WorkClock): Promise<SortedRows> {
  const n = order.length
  const everyRow = n === values.length && (await isAscending(order, clock))
  // Texts tie when the collation calls them equal, lists and records when their texts are.
  // Numbers tie only as 0 and −0, whose one run groupRows looks at itself.
  const exact = profile.kind !== 'text'
  if (everyRow && profile.allStrings) {
    // Every row by one text column: the ranking's own order serves, read only.
    const textOrder = await textColumnOrder(values, profile, false, clock, await allRows(n, clock))
    if (textOrder !== null) {
      const { ranks } = await textRanksFor(values, profile, order, clock)
      return { rows: textOrder, positions: textOrder, words: [ranks], byRow: true, exact }
    }
  }
  const keys = profile.kind === 'boolean' && values.flags === undefined ? [await booleanKeys(values, order, everyRow, clock)] : await keyWords(values, profile, order, false, clock)
  const only = keys.length === 1 ? (keys[0] as Uint32Array) : undefined
  if (only !== undefined) {
    const counted = await countedByKey(order, everyRow, only, clock)
    if (counted !== null) return { ...counted, words: [], byRow: false, exact }
  }
  // Every word travels along: neighbours are then told apart by their words alone.
  const sorted = await radixSortWithWords(everyRow ? order : await allRows(n, clock), keys, clock, true)
  const positions = sorted.order
  let rows = positions
  if (!everyRow) {
    rows = takeScratch(n)
    for (let start = 0; start < n; start += SLICE) {
      gather(order, positions, rows, start, Math.min(n, start + SLICE))
      if (clock.due()) await clock.pause()
    }
  }
  return { rows, positions, words: sorted.words, byRow: false, exact }
}

/**
 * A boolean column's key of each ordered row: false 0, true 1, null 2. Read
 * here, a page at a time, where the page reads see only booleans and stay
 * fast; the sort's shared reader sees pages of every kind.
 */
async function booleanKeys(values: ColumnArray, order: Uint32Array, everyRow: boolean, clock: WorkClock): Promise<Uint32Array> {
  const n = order.length
  const key = takeScratch(n)
  if (everyRow) {
    for (const [p, page] of values.pages.entries()) {
      booleanPageKeys(page, key, p << PAGE_BITS)
      if (clock.due()) await clock.pause()
    }
    return key
  }
  for (let start = 0; start < n; start += SLICE) {
    booleanRowKeys(values.pages, order, key, start, Math.min(n, start + SLICE))
    if (clock.due()) await clock.pause()
  }
  return key
}

function booleanPageKeys(page: ArrayLike<ParquetValue>, key: Uint32Array, at: number): void {
  for (let j = 0; j < page.length; j++) {
    const value = page[j]
    key[at + j] = value === true ? 1 : value === false ? 0 : 2
  }
}

function booleanRowKeys(pages: readonly ArrayLike<ParquetValue>[], order: Uint32Array, key: Uint32Array, start: number, end: number): void {
  for (let i = start; i < end; i++) {
    const row = order[i] as number
    const value = (pages[row >>> PAGE_BITS] as ArrayLike<ParquetValue>)[row & PAGE_MASK]
    key[i] = value === true ? 1 : value === false ? 0 : 2
  }
}

/** Keys within this range are counted into place, in two passes, rather than radix-sorted. */
const COUNTING_LIMIT = 1 << 16

/**
 * Stable counting sort of the order by a key word of few values (booleans,
 * text ranks of a few hundred texts, days of a few years): each value's
 * rows are a run, placed in one pass. Null when the key spans too wide a
 * range. Takes over the key word.
 */
async function countedByKey(
  order: Uint32Array,
  everyRow: boolean,
  key: Uint32Array,
  clock: WorkClock,
): Promise<{ rows: Uint32Array; positions: Uint32Array; runs: Uint32Array } | null> {
  const n = order.length
  const bounds = new Uint32Array([0xffffffff, 0])
  for (let start = 0; start < n; start += SLICE) {
    widenBounds(key, bounds, start, Math.min(n, start + SLICE))
    if (clock.due()) await clock.pause()
  }
  const low = bounds[0] as number
  if (n === 0 || (bounds[1] as number) - low >= COUNTING_LIMIT) return null
  const next = new Uint32Array((bounds[1] as number) - low + 1)
  for (let start = 0; start < n; start += SLICE) {
    countKeys(key, low, next, start, Math.min(n, start + SLICE))
    if (clock.due()) await clock.pause()
  }
  let runCount = 0
  for (let v = 0, at = 0; v < next.length; v++) {
    const count = next[v] as number
    next[v] = at
    at += count
    if (count > 0) runCount++
  }
  const runs = new Uint32Array(runCount + 1)
  for (let v = 0, r = 0; v < next.length; v++) if (v === next.length - 1 ? (next[v] as number) < n : next[v + 1] !== next[v]) runs[r++] = next[v] as number
  runs[runCount] = n
  const positions = await takeScratchWritten(n, clock)
  const rows = everyRow ? positions : await takeScratchWritten(n, clock)
  for (let start = 0; start < n; start += SLICE) {
    placeByKey(order, key, low, next, positions, rows, start, Math.min(n, start + SLICE))
    if (clock.due()) await clock.pause()
  }
  giveBack(key)
  return { rows, positions, runs }
}

function widenBounds(key: Uint32Array, bounds: Uint32Array, start: number, end: number): void {
  let low = bounds[0] as number
  let high = bounds[1] as number
  for (let i = start; i < end; i++) {
    const k = key[i] as number
    if (k < low) low = k
    if (k > high) high = k
  }
  bounds[0] = low
  bounds[1] = high
}

function countKeys(key: Uint32Array, low: number, counts: Uint32Array, start: number, end: number): void {
  for (let i = start; i < end; i++) counts[(key[i] as number) - low]!++
}

function placeByKey(
  order: Uint32Array,
  key: Uint32Array,
  low: number,
  next: Uint32Array,
  positions: Uint32Array,
  rows: Uint32Array,
  start: number,
  end: number,
): void {
  if (positions === rows) {
    for (let i = start; i < end; i++) positions[next[(key[i] as number) - low]!++] = i
    return
  }
  for (let i = start; i < end; i++) {
    const at = next[(key[i] as number) - low]!++
    positions[at] = i
    rows[at] = order[i] as number
  }
}

async function isAscending(order: Uint32Array, clock: WorkClock): Promise<boolean> {
  for (let start = 1; start < order.length; start += SLICE) {
    if (!ascendingIn(order, start, Math.min(order.length, start + SLICE))) return false
    if (clock.due()) await clock.pause()
  }
  return true
}

function ascendingIn(order: Uint32Array, start: number, end: number): boolean {
  for (let i = start; i < end; i++) if ((order[i] as number) <= (order[i - 1] as number)) return false
  return true
}

function gather(order: Uint32Array, positions: Uint32Array, rows: Uint32Array, start: number, end: number): void {
  for (let i = start; i < end; i++) rows[i] = order[positions[i] as number] as number
}

/** The walk along the sorted rows: where each run of tied rows starts, and which runs hold several keys. */
interface RunWalk {
  rows: Uint32Array
  words: Uint32Array[]
  byRow: boolean
  exact: boolean
  same: SameValue
  /** The next row to compare with the one before it. */
  at: number
  /** The current run holds values of several keys. */
  split: boolean
  /** Where each run starts, `count` of them so far. */
  starts: Uint32Array
  count: number
  /** The runs to split, by index. */
  splits: number[]
}

function findRuns(walk: RunWalk, stop: number): void {
  const { rows, words, byRow, exact, same, starts, splits } = walk
  const end = Math.min(stop, rows.length)
  let { at, split, count } = walk
  const word = words[0]
  for (; at < end; at++) {
    let tied: boolean
    if (word === undefined) tied = true
    else if (byRow) tied = word[rows[at - 1] as number] === word[rows[at] as number]
    else if (words.length === 1) tied = word[at - 1] === word[at]
    else tied = wordsTied(words, at)
    if (!tied) {
      if (split) splits.push(count - 1)
      starts[count++] = at
      split = false
    } else if (!exact && !split && !same(rows[at - 1] as number, rows[at] as number)) {
      split = true
    }
  }
  walk.at = at
  walk.split = split
  walk.count = count
}

/** The run of 0 and −0 among runs in ascending order of number (NaN and null last); −1 when there is none. */
function zeroRun(values: ColumnArray, rows: Uint32Array, starts: Uint32Array, count: number): number {
  let low = 0
  let high = count
  while (low < high) {
    const mid = (low + high) >>> 1
    const value = valueAt(values, rows[starts[mid] as number] as number)
    if (typeof value === 'number' && value < 0) low = mid + 1
    else high = mid
  }
  return low < count && valueAt(values, rows[starts[low] as number] as number) === 0 ? low : -1
}

/** Marks the counted runs, from `scan.run` on, whose rows hold values of several keys; stops near `stop`. */
function findSplits(walk: RunWalk, scan: { run: number; at: number }, stop: number): void {
  const { rows, same, starts, splits, count } = walk
  let { run, at } = scan
  while (run < count && at < stop) {
    const end = starts[run + 1] as number
    const until = Math.min(end, stop)
    let split = false
    for (; at < until && !split; at++) split = !same(rows[at - 1] as number, rows[at] as number)
    if (!split && at < end) break
    if (split) splits.push(run)
    run++
    at = (starts[run] as number) + 1
  }
  scan.run = run
  scan.at = at
}

function wordsTied(words: Uint32Array[], at: number): boolean {
  for (const word of words) if (word[at - 1] !== word[at]) return false
  return true
}

function valueAt(values: ColumnArray, row: number): ParquetValue {
  if (values.nulls !== undefined || values.flags !== undefined || values.codes !== undefined) return compactValueAt(values, row)
  // A list column's values may not be made: the row's own is then made alone.
  return rowValueOf(values, row)
}

/**
 * Splits the tied rows start … end−1 into groups by key, in first-met order,
 * each keeping its rows' order; moves their places in `positions` along.
 * Gives where each of those groups starts.
 */
async function splitRun(
  values: ColumnArray,
  rows: Uint32Array,
  positions: Uint32Array,
  start: number,
  end: number,
  clock: WorkClock,
): Promise<number[]> {
  const n = end - start
  const ids = largeUint32Array(n)
  const idOf = new Map<string, number>()
  const counts: number[] = []
  for (let i = 0; i < n; i++) {
    const value = valueAt(values, rows[start + i] as number)
    const label = valueKey(value)
    let id = idOf.get(label)
    if (id === undefined) {
      id = counts.length
      idOf.set(label, id)
      counts.push(0)
    }
    ids[i] = id
    counts[id] = (counts[id] as number) + 1
    if ((i & 0xfff) === 0 && clock.due()) await clock.pause()
  }
  const next = new Uint32Array(counts.length)
  const starts: number[] = []
  let at = 0
  for (const [id, count] of counts.entries()) {
    next[id] = at
    starts.push(start + at)
    at += count
  }
  const movedRows = largeUint32Array(n)
  const movedPositions = positions === rows ? movedRows : largeUint32Array(n)
  for (let i = 0; i < n; i++) {
    const to = next[ids[i] as number]!++
    movedRows[to] = rows[start + i] as number
    movedPositions[to] = positions[start + i] as number
  }
  rows.set(movedRows, start)
  if (positions !== rows) positions.set(movedPositions, start)
  return starts
}

/**
 * Groups a column of mixed kinds: a key text per row, groups ordered by
 * comparing their keys (ties in first-met order), then every place moved to
 * its group's range.
 */
async function groupByKeys(order: Uint32Array, values: ColumnArray, clock: WorkClock, isStale: () => boolean): Promise<RowGrouping> {
  const n = order.length
  const ids = largeUint32Array(n)
  const idOf = new Map<string, number>()
  const groups: GroupInfo[] = []
  for (let i = 0; i < n; i++) {
    const value = valueAt(values, order[i] as number)
    const label = valueKey(value)
    let id = idOf.get(label)
    if (id === undefined) {
      id = groups.length
      idOf.set(label, id)
      groups.push({ key: value, label, count: 0, start: 0, expanded: false })
    }
    ids[i] = id
    ;(groups[id] as GroupInfo).count++
    if ((i & 0xfff) === 0 && clock.due()) await clock.pause()
  }
  const keys = pagedOf(groups.map((group) => group.key))
  const byKey = await sortDisplayOrder(await allRows(groups.length, clock), [{ column: '', direction: 'asc' }], () => keys, clock, isStale)
  const sorted = Array.from(byKey, (id) => groups[id] as GroupInfo)
  const starts = new Uint32Array(sorted.length + 1)
  sorted.forEach((group, g) => {
    group.start = starts[g] as number
    starts[g + 1] = group.start + group.count
  })
  const next = Uint32Array.from(groups, (group) => group.start)
  const positions = largeUint32Array(n)
  const rows = largeUint32Array(n)
  for (let i = 0; i < n; i++) {
    const to = next[ids[i] as number]!++
    positions[to] = i
    rows[to] = order[i] as number
    if ((i & 0xfff) === 0 && clock.due()) await clock.pause()
  }
  return { groups: { length: sorted.length, starts, keyAt: (g) => sorted[g]?.key, expanded: [] }, positions, rows }
}
