import type { ParquetValue } from '../../parquet/types'
import { compareValues, plainTextOf } from '../pipeline'
import { primaryWeights } from './collationTable'
import { sortOnClock } from './mergeSort'
import { primaryOrder } from './primaryOrder'
import { CLOCK_STRIDE } from './workClock'
import type { WorkClock } from './workClock'

/** Up to this many distinct texts, rows are ranked through a table of their distinct texts. */
const DISTINCT_PROBE_LIMIT = 100000

const NO_ID = 0xffffffff

export interface TextRanks {
  /** Dense collation rank per row: equal texts (by the collator) share a rank; null rows get `nullRank`. */
  ranks: Uint32Array
  nullRank: number
  /** True when `ranks` is indexed by file row, false when it is aligned with the rows asked for. */
  perRow: boolean
}

const wholeColumnRanks = new WeakMap<ArrayLike<ParquetValue>, { ranks: Uint32Array; nullRank: number }>()

/**
 * Collation ranks of a text column's values, so that sorting compares small
 * integers instead of calling the collator. Ranks of a whole column are kept
 * with the column (a second sort on it, say the other direction, costs no
 * ranking); when only a small part of the rows is wanted, only those are ranked.
 */
export async function textRanksFor(values: ArrayLike<ParquetValue>, rows: Uint32Array, clock: WorkClock): Promise<TextRanks> {
  const cached = wholeColumnRanks.get(values)
  if (cached !== undefined) return { ...cached, perRow: true }
  if (rows.length * 2 < values.length) return { ...(await rankTexts(values, rows, clock)), perRow: false }
  const whole = await rankTexts(values, null, clock)
  wholeColumnRanks.set(values, whole)
  return { ...whole, perRow: true }
}

function textOf(value: ParquetValue): string {
  return typeof value === 'string' ? value : plainTextOf(value)
}

/** Ranks of the listed rows (all rows when `rows` is null), aligned with them. */
export async function rankTexts(
  values: ArrayLike<ParquetValue>,
  rows: Uint32Array | null,
  clock: WorkClock,
): Promise<{ ranks: Uint32Array; nullRank: number }> {
  const n = rows === null ? values.length : rows.length
  // Most text columns repeat a few values: number the distinct texts while
  // that stays cheap, rank those, and give every row its text's rank.
  const ids = new Uint32Array(n)
  const idOf = new Map<string, number>()
  const distinct: string[] = []
  let i = 0
  for (; i < n; i++) {
    const value = values[rows === null ? i : (rows[i] as number)]
    if (value === null || value === undefined) {
      ids[i] = NO_ID
      continue
    }
    const text = textOf(value)
    let id = idOf.get(text)
    if (id === undefined) {
      if (distinct.length === DISTINCT_PROBE_LIMIT) break
      id = distinct.length
      idOf.set(text, id)
      distinct.push(text)
    }
    ids[i] = id
    if ((i & (CLOCK_STRIDE - 1)) === 0 && clock.due()) await clock.pause()
  }
  if (i === n) {
    const { ranks: distinctRanks, count } = await rankStrings(distinct, clock)
    for (let k = 0; k < n; k++) {
      const id = ids[k] as number
      ids[k] = id === NO_ID ? count : (distinctRanks[id] as number)
    }
    return { ranks: ids, nullRank: count }
  }

  // Mostly distinct texts: rank the rows' texts directly.
  const positions: number[] = []
  const texts: string[] = []
  for (let k = 0; k < n; k++) {
    const value = values[rows === null ? k : (rows[k] as number)]
    if (value === null || value === undefined) continue
    positions.push(k)
    texts.push(textOf(value))
    if ((k & (CLOCK_STRIDE - 1)) === 0 && clock.due()) await clock.pause()
  }
  const { ranks: textRanks, count } = await rankStrings(texts, clock)
  const ranks = new Uint32Array(n).fill(count)
  for (let k = 0; k < positions.length; k++) ranks[positions[k] as number] = textRanks[k] as number
  return { ranks, nullRank: count }
}

/**
 * Dense collation ranks of texts (aligned with them) and the number of ranks.
 * Texts of covered characters are ordered by primary weights and only texts
 * equal at the primary level meet the collator; otherwise every distinct
 * text is sorted with the collator.
 */
export async function rankStrings(texts: readonly string[], clock: WorkClock): Promise<{ ranks: Uint32Array; count: number }> {
  const weights = primaryWeights()
  const primary = weights === null ? null : await primaryOrder(texts, weights, clock)
  if (primary === null) return collatorRanks(texts, clock)
  const { order, classStart } = primary
  const n = texts.length
  const ranks = new Uint32Array(n)
  let rank = 0
  let start = 0
  while (start < n) {
    let end = start + 1
    while (end < n && classStart[end] === 0) end++
    const first = texts[order[start] as number] as string
    let identical = true
    for (let i = start + 1; i < end && identical; i++) identical = texts[order[i] as number] === first
    if (identical) {
      for (let i = start; i < end; i++) ranks[order[i] as number] = rank
      rank++
    } else {
      // Equal at the primary level, apart in accents or case: the collator decides.
      const members = Array.from(order.subarray(start, end))
      const { ranks: local, count } = await collatorRanks(members.map((index) => texts[index] as string), clock)
      for (let i = 0; i < members.length; i++) ranks[members[i] as number] = rank + (local[i] as number)
      rank += count
    }
    start = end
    if ((start & 0xfff) === 0 && clock.due()) await clock.pause()
  }
  return { ranks, count: rank }
}

/** Dense ranks by sorting the distinct texts with the collator. */
async function collatorRanks(texts: readonly string[], clock: WorkClock): Promise<{ ranks: Uint32Array; count: number }> {
  const idOf = new Map<string, number>()
  const distinct: string[] = []
  const ids = new Uint32Array(texts.length)
  for (let i = 0; i < texts.length; i++) {
    const text = texts[i] as string
    let id = idOf.get(text)
    if (id === undefined) {
      id = distinct.length
      idOf.set(text, id)
      distinct.push(text)
    }
    ids[i] = id
    if ((i & (CLOCK_STRIDE - 1)) === 0 && clock.due()) await clock.pause()
  }
  const sorted = await sortOnClock(
    distinct.map((_, id) => id),
    (a, b) => compareValues(distinct[a], distinct[b]),
    clock,
  )
  const rankOfId = new Uint32Array(distinct.length)
  let rank = -1
  for (let i = 0; i < sorted.length; i++) {
    const id = sorted[i] as number
    if (i === 0 || compareValues(distinct[sorted[i - 1] as number], distinct[id]) !== 0) rank++
    rankOfId[id] = rank
  }
  for (let i = 0; i < ids.length; i++) ids[i] = rankOfId[ids[i] as number] as number
  return { ranks: ids, count: rank + 1 }
}
