import type { ParquetValue } from '../../parquet/types'
import { PAGE_BITS, PAGE_MASK, PAGE_SIZE, pagedOf } from '../access'
import { NO_TEXT, spanPages, spanSubset } from '../access/spanTexts'
import type { SpanTexts } from '../access/spanTexts'
import type { ColumnArray, Paged } from '../access'
import { compareValues, plainTextOf } from '../pipeline'
import { primaryWeights } from './collationTable'
import { sortOnClock } from './mergeSort'
import { primaryOrder } from './primaryOrder'
import type { ColumnProfile } from './columnProfile'
import { giveBack, takeScratch, takeScratchWritten } from './scratch'
import { isSpanList, textOfItem, textsEqual } from './textList'
import type { TextList } from './textList'
import type { WorkClock } from './workClock'
import { largeUint32Array } from '../memory/largeArrays'

/** Up to this many distinct texts, rows are ranked through a table of their distinct texts. */
const DISTINCT_PROBE_LIMIT = 100000
const NO_ID = 0xffffffff
/** Items per slice between looks at the clock. */
const SLICE = 1 << 13

export interface TextRanks {
  /** Dense collation rank per row: equal texts (by the collator) share a rank; null rows get `nullRank`. */
  ranks: Uint32Array
  nullRank: number
  /** True when `ranks` is indexed by file row, false when it is aligned with the rows asked for. */
  perRow: boolean
}

interface WholeRanks {
  ranks: Uint32Array
  nullRank: number
  /** Every row by ascending rank, ties in file order, when the ranking produced it (a column of texts only). */
  sorted?: Uint32Array
}

const wholeColumnRanks = new WeakMap<ColumnArray, WholeRanks>()

/**
 * Collation ranks of a text column's values, so that sorting compares small
 * integers instead of calling the collator. Ranks of a whole column are kept
 * with the column (a second sort on it, say the other direction, costs no
 * ranking); when only a small part of the rows is wanted, only those are ranked.
 */
export async function textRanksFor(
  values: ColumnArray,
  profile: ColumnProfile,
  rows: Uint32Array,
  clock: WorkClock,
): Promise<TextRanks> {
  if (!wholeColumnRanks.has(values) && rows.length * 2 < values.length) {
    const { ranks, nullRank, sorted } = await rankTexts(values, rows, clock)
    giveBack(sorted)
    return { ranks, nullRank, perRow: false }
  }
  const { ranks, nullRank } = await wholeRanks(values, profile, clock)
  return { ranks, nullRank, perRow: true }
}

/** The whole column's ranks, made once; `positions` as for `rankStrings`. */
async function wholeRanks(values: ColumnArray, profile: ColumnProfile, clock: WorkClock, positions?: Uint32Array): Promise<WholeRanks> {
  let whole = wholeColumnRanks.get(values)
  if (whole === undefined) {
    whole = await rankTexts(values, null, clock, profile.allStrings, positions)
    wholeColumnRanks.set(values, whole)
  } else {
    giveBack(positions)
  }
  return whole
}

/**
 * Every row of a text column in text order (reversed for `descending`), ties
 * in ascending file order, when its whole-column ranking left that order;
 * null otherwise. Ascending, it is the kept order itself: callers only read it.
 * `positions` (0 … n−1) is taken over, whatever the outcome.
 */
export async function textColumnOrder(
  values: ColumnArray,
  profile: ColumnProfile,
  descending: boolean,
  clock: WorkClock,
  positions: Uint32Array,
): Promise<Uint32Array | null> {
  if (!profile.allStrings) {
    giveBack(positions)
    return null
  }
  const whole = await wholeRanks(values, profile, clock, positions)
  const sorted = whole.sorted
  if (sorted === undefined) return null
  if (!descending) return sorted
  const out = takeScratch(sorted.length)
  // Runs of equal ranks in reverse order, each run kept in file order.
  const state = { end: sorted.length, at: 0 }
  while (state.end > 0) {
    reverseRuns(sorted, whole.ranks, out, state, state.at + SLICE)
    if (clock.due()) await clock.pause()
  }
  return out
}

function reverseRuns(sorted: Uint32Array, ranks: Uint32Array, out: Uint32Array, state: { end: number; at: number }, stop: number): void {
  let { end, at } = state
  while (end > 0 && at < stop) {
    const rank = ranks[sorted[end - 1] as number]
    let start = end - 1
    while (start > 0 && ranks[sorted[start - 1] as number] === rank) start--
    for (let k = start; k < end; k++) out[at++] = sorted[k] as number
    end = start
  }
  state.end = end
  state.at = at
}

function textOf(value: ParquetValue): string {
  return typeof value === 'string' ? value : plainTextOf(value)
}

interface Numbering {
  values: Paged<ParquetValue>
  rows: Uint32Array | null
  ids: Uint32Array
  idOf: Map<string, number>
  distinct: string[]
}

/** Numbers the distinct texts of items start … end−1; returns where it stopped (at the probe limit). */
function numberSlice(numbering: Numbering, limit: number, start: number, end: number): number {
  const { values, rows, ids, idOf, distinct } = numbering
  const pages = values.pages
  for (let i = start; i < end; i++) {
    const row = rows === null ? i : (rows[i] as number)
    const value = (pages[row >>> PAGE_BITS] as ArrayLike<ParquetValue>)[row & PAGE_MASK]
    if (value === null || value === undefined) {
      ids[i] = NO_ID
      continue
    }
    const text = textOf(value)
    let id = idOf.get(text)
    if (id === undefined) {
      if (distinct.length === limit) return i
      id = distinct.length
      idOf.set(text, id)
      distinct.push(text)
    }
    ids[i] = id
  }
  return end
}

/**
 * Ranks of the listed rows (all rows when `rows` is null), aligned with them.
 * `identity` (0 … n−1 for all rows) is taken over, as `rankStrings` does.
 */
export async function rankTexts(
  values: ColumnArray,
  rows: Uint32Array | null,
  clock: WorkClock,
  allStrings = false,
  identity?: Uint32Array,
): Promise<WholeRanks> {
  const spans = values.spans ?? values.sortTexts
  if (spans !== undefined) return rankSpans(spans, rows, clock, allStrings, identity)
  const n = rows === null ? values.length : rows.length
  const direct = rows === null && allStrings
  if (!direct) giveBack(identity)
  // Most text columns repeat a few values: number the distinct texts while
  // that stays cheap, rank those, and give every row its text's rank.
  // Kept as the ranks when few texts are distinct, else handed back.
  const numbering: Numbering = { values, rows, ids: takeScratch(n), idOf: new Map(), distinct: [] }
  let reached = 0
  for (let start = 0; start < n && reached === start; start += SLICE) {
    reached = numberSlice(numbering, DISTINCT_PROBE_LIMIT, start, Math.min(n, start + SLICE))
    if (clock.due()) await clock.pause()
  }
  if (reached === n) {
    if (direct) giveBack(identity)
    const { ranks, count, sorted } = await rankStrings(pagedOf(numbering.distinct), clock)
    giveBack(sorted)
    const ids = numbering.ids
    for (let start = 0; start < n; start += SLICE) {
      idsToRanks(ids, ranks, count, start, Math.min(n, start + SLICE))
      if (clock.due()) await clock.pause()
    }
    return { ranks: ids, nullRank: count }
  }

  // Mostly distinct texts: rank the rows' texts directly.
  numbering.idOf.clear()
  giveBack(numbering.ids)
  if (direct) {
    // The column itself is the list of texts: no copy of millions of references.
    const { ranks, count, sorted } = await rankStrings(values as Paged<string>, clock, identity)
    return { ranks, nullRank: count, sorted }
  }
  const positions = largeUint32Array(n)
  const texts: string[][] = []
  const collected = { count: 0 }
  for (let start = 0; start < n; start += SLICE) {
    collectTexts(values.pages, rows, positions, texts, collected, start, Math.min(n, start + SLICE))
    if (clock.due()) await clock.pause()
  }
  const last = texts[texts.length - 1]
  if (last !== undefined) last.length = collected.count - (texts.length - 1) * PAGE_SIZE
  return rankPresent({ length: collected.count, pages: texts }, positions, n, clock)
}

/**
 * Ranks of n items from the ranking of `texts`, the present ones among them:
 * text k belongs to item positions[k]; the other items (nulls) get the last rank.
 */
async function rankPresent(texts: TextList, positions: Uint32Array, n: number, clock: WorkClock): Promise<WholeRanks> {
  const { ranks: textRanks, count, sorted } = await rankStrings(texts, clock)
  giveBack(sorted)
  const ranks = largeUint32Array(n)
  for (let start = 0; start < n; start += SLICE) {
    ranks.fill(count, start, Math.min(n, start + SLICE))
    if (clock.due()) await clock.pause()
  }
  for (let start = 0; start < texts.length; start += SLICE) {
    spread(textRanks, positions, ranks, start, Math.min(texts.length, start + SLICE))
    if (clock.due()) await clock.pause()
  }
  return { ranks, nullRank: count }
}

/**
 * As `rankTexts`, for texts kept as bytes: no numbering of distinct texts
 * first, which would make a text of every row; the primary order finds equal
 * texts itself. Null rows are left out of the ranking and get the last rank.
 */
async function rankSpans(spans: SpanTexts, rows: Uint32Array | null, clock: WorkClock, allStrings: boolean, identity?: Uint32Array): Promise<WholeRanks> {
  if (rows === null && allStrings) {
    const { ranks, count, sorted } = await rankStrings(spans, clock, identity)
    return { ranks, nullRank: count, sorted }
  }
  giveBack(identity)
  const n = rows === null ? spans.length : rows.length
  const positions = largeUint32Array(n)
  const items = largeUint32Array(n)
  let present = 0
  for (let start = 0; start < n; start += SLICE) {
    const end = Math.min(n, start + SLICE)
    for (let i = start; i < end; i++) {
      const item = rows === null ? i : (rows[i] as number)
      if (spans.starts[item] === NO_TEXT) continue
      positions[present] = i
      items[present++] = item
    }
    if (clock.due()) await clock.pause()
  }
  return rankPresent(spanSubset(spans, items.subarray(0, present)), positions, n, clock)
}

function spread(textRanks: Uint32Array, positions: Uint32Array, ranks: Uint32Array, start: number, end: number): void {
  for (let k = start; k < end; k++) ranks[positions[k] as number] = textRanks[k] as number
}

function idsToRanks(ids: Uint32Array, ranks: Uint32Array, nullRank: number, start: number, end: number): void {
  for (let i = start; i < end; i++) {
    const id = ids[i] as number
    ids[i] = id === NO_ID ? nullRank : (ranks[id] as number)
  }
}

/** Appends the texts of non-null items, in pages, and where each came from. */
function collectTexts(
  pages: readonly ArrayLike<ParquetValue>[],
  rows: Uint32Array | null,
  positions: Uint32Array,
  texts: string[][],
  collected: { count: number },
  start: number,
  end: number,
): void {
  let count = collected.count
  for (let i = start; i < end; i++) {
    const row = rows === null ? i : (rows[i] as number)
    const value = (pages[row >>> PAGE_BITS] as ArrayLike<ParquetValue>)[row & PAGE_MASK]
    if (value === null || value === undefined) continue
    positions[count] = i
    if ((count & PAGE_MASK) === 0) texts.push(new Array<string>(PAGE_SIZE))
    ;(texts[count >>> PAGE_BITS] as string[])[count & PAGE_MASK] = textOf(value)
    count++
  }
  collected.count = count
}

/**
 * Dense collation ranks of texts (aligned with them) and the number of ranks.
 * Texts of covered characters are ordered by primary weights and only texts
 * equal at the primary level meet the collator; those also come with their
 * order (`sorted`: by rank, ties by position). Otherwise every distinct text
 * is sorted with the collator. `positions`, when given, is 0 … n−1 and is
 * taken over.
 */
export async function rankStrings(
  texts: TextList,
  clock: WorkClock,
  positions?: Uint32Array,
): Promise<{ ranks: Uint32Array; count: number; sorted?: Uint32Array }> {
  const weights = await primaryWeights()
  if (weights === null) giveBack(positions)
  const primary = weights === null ? null : await primaryOrder(texts, weights, clock, positions)
  if (primary === null) return collatorRanks(isSpanList(texts) ? await textsOfList(texts, clock) : texts, clock)
  const { order, classStart } = primary
  const n = texts.length
  // Written in sorted order, all over the array; kept with the column, so it leaves the pool.
  const ranks = await takeScratchWritten(n, clock)
  const state = { at: 0, rank: 0 }
  while (state.at < n) {
    const mixed = rankPlainClasses(texts, order, classStart, ranks, state, state.at + SLICE)
    if (mixed !== null) {
      // Equal at the primary level, apart in accents or case: the collator decides.
      const members = Array.from(order.subarray(mixed[0], mixed[1]))
      const { ranks: local, count } = await collatorRanks(pagedOf(members.map((index) => textOfItem(texts, index))), clock)
      for (let i = 0; i < members.length; i++) ranks[members[i] as number] = state.rank + (local[i] as number)
      placeByRank(members, local, count, order, mixed[0])
      state.rank += count
      state.at = mixed[1]
    }
    if (clock.due()) await clock.pause()
  }
  // Classes of one text keep their texts in position order (the radix sorts are stable): the order is final.
  return { ranks, count: state.rank, sorted: order }
}

/** Writes `members` (in position order) at `order[at …]` by ascending local rank, ties kept in position order. */
function placeByRank(members: number[], local: Uint32Array, count: number, order: Uint32Array, at: number): void {
  const starts = new Uint32Array(count + 1)
  for (let i = 0; i < members.length; i++) starts[(local[i] as number) + 1]!++
  for (let r = 1; r <= count; r++) starts[r] = (starts[r] as number) + (starts[r - 1] as number)
  for (let i = 0; i < members.length; i++) order[at + starts[local[i] as number]!++] = members[i] as number
}

/**
 * Ranks primary classes from `state.at` on whose texts are all identical,
 * until `stop`; returns the bounds of the first class of differing texts met.
 */
function rankPlainClasses(
  texts: TextList,
  order: Uint32Array,
  classStart: Uint8Array,
  ranks: Uint32Array,
  state: { at: number; rank: number },
  stop: number,
): [number, number] | null {
  const n = texts.length
  while (state.at < n && state.at < stop) {
    const start = state.at
    let end = start + 1
    while (end < n && classStart[end] === 0) end++
    if (end === start + 1) {
      // A class of one text: its rank needs no look at the text.
      ranks[order[start] as number] = state.rank++
      state.at = end
      continue
    }
    const first = order[start] as number
    for (let i = start + 1; i < end; i++) if (!textsEqual(texts, first, order[i] as number)) return [start, end]
    for (let i = start; i < end; i++) ranks[order[i] as number] = state.rank
    state.rank++
    state.at = end
  }
  return null
}

/** Dense ranks by sorting the distinct texts with the collator. */
async function collatorRanks(texts: Paged<string>, clock: WorkClock): Promise<{ ranks: Uint32Array; count: number }> {
  const numbering: Numbering = { values: texts, rows: null, ids: largeUint32Array(texts.length), idOf: new Map(), distinct: [] }
  for (let start = 0; start < texts.length; start += SLICE) {
    numberSlice(numbering, Infinity, start, Math.min(texts.length, start + SLICE))
    if (clock.due()) await clock.pause()
  }
  const { distinct, ids } = numbering
  const sorted = await sortOnClock(
    distinct.map((_, id) => id),
    (a, b) => compareValues(distinct[a], distinct[b]),
    clock,
  )
  const rankOfId = largeUint32Array(distinct.length)
  const state = { at: 0, rank: -1 }
  while (state.at < sorted.length) {
    rankSorted(distinct, sorted, rankOfId, state, Math.min(sorted.length, state.at + SLICE))
    if (clock.due()) await clock.pause()
  }
  for (let start = 0; start < ids.length; start += SLICE) {
    idsToRanks(ids, rankOfId, 0, start, Math.min(ids.length, start + SLICE))
    if (clock.due()) await clock.pause()
  }
  return { ranks: ids, count: state.rank + 1 }
}

/** Dense ranks along sorted distinct texts: a new rank wherever the collator tells neighbours apart. */
function rankSorted(distinct: string[], sorted: number[], rankOfId: Uint32Array, state: { at: number; rank: number }, stop: number): void {
  for (let i = state.at; i < stop; i++) {
    const id = sorted[i] as number
    if (i === 0 || compareValues(distinct[sorted[i - 1] as number], distinct[id]) !== 0) state.rank++
    rankOfId[id] = state.rank
  }
  state.at = stop
}

/** Span texts as a list of texts, made a slice at a time. */
async function textsOfList(texts: SpanTexts, clock: WorkClock): Promise<Paged<string>> {
  const pages = await spanPages(texts, () => clock.pause())
  return { length: texts.length, pages: pages as string[][] }
}
