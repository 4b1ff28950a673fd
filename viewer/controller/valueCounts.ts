import type { ParquetValue } from '../../parquet/types'
import { packedColumn, PAGE_BITS, PAGE_MASK, pagedOf } from '../access'
import type { ColumnArray } from '../access'
import { spanColumn, spanSubset } from '../access/spanTexts'
import { compareForSort, filterKeyOf, sameKey } from '../pipeline'
import type { FilterKey, SortSpec, ValueCounts } from '../pipeline'
import { columnProfile } from './columnProfile'
import { allRows } from './filterRows'
import { sortDisplayOrder } from './sortOrder'
import { countSpans } from './spanCounts'
import type { TableEntries } from './spanCounts'
import { textsEqual } from './textList'
import { textRanksFor } from './textRanks'
import { runValueCounts, tableValueCounts, valueOfRow } from './valueEntries'
import type { WorkClock } from './workClock'
import { largeUint32Array } from '../memory/largeArrays'

const SLICE = 1 << 14

/**
 * Beyond this many distinct values the counting table gives way to a sort of
 * the whole column: a table of ten million keys costs far more memory than the
 * sort's index arrays, and the sort puts equal values side by side anyway.
 */
export const MAP_LIMIT = 1 << 16

const ASCENDING: SortSpec[] = [{ column: '', direction: 'asc' }]

/**
 * The pipeline's valueCounts over a whole column, cut into slices, from the
 * column's compact forms: texts kept as bytes are counted by their bytes and
 * sorted as bytes, packed numbers as numbers. Entries are rows of the column.
 */
export async function valueCountsOnClock(
  column: ColumnArray,
  clock: WorkClock,
  isStale: () => boolean,
  mapLimit = MAP_LIMIT,
): Promise<ValueCounts> {
  // Lists whose sort texts are their keys count by those bytes, as texts kept as bytes do.
  const texts = column.spans ?? (column.sortTextsOfKeys === true ? column.sortTexts : undefined)
  const counted = texts !== undefined
    ? await countSpans(texts, clock, mapLimit)
    : column.codes !== undefined || column.flags !== undefined
      ? await countCodes(column, clock)
      : await countWithMap(column, clock, mapLimit)
  if (counted !== null) {
    const { rows, counts } = await sortEntries(column, counted, clock, isStale)
    return tableValueCounts(column, rows, counts)
  }
  return countInSortOrder(column, clock, isStale)
}

/**
 * Counts a column of dictionary codes or booleans by code (each code one key:
 * a merged dictionary holds each entry once), null rows as one more; entries
 * in first-met order, as the map counts them.
 */
async function countCodes(column: ColumnArray, clock: WorkClock): Promise<TableEntries> {
  const codes = (column.codes ?? column.flags) as Uint32Array | Uint8Array
  const kinds = column.codes !== undefined ? (column.dictionary?.length ?? 0) : 2
  const nulls = column.nulls
  const counts = new Uint32Array(kinds + 1)
  const first = new Int32Array(kinds + 1).fill(-1)
  for (let start = 0; start < column.length; start += SLICE) {
    countCodeSlice(codes, nulls, kinds, counts, first, start, Math.min(column.length, start + SLICE))
    if (clock.due()) await clock.pause()
  }
  const slots = Array.from(first.keys()).filter((slot) => (counts[slot] as number) > 0).sort((a, b) => (first[a] as number) - (first[b] as number))
  return { size: slots.length, rows: Uint32Array.from(slots, (slot) => first[slot] as number), counts: Uint32Array.from(slots, (slot) => counts[slot] as number) }
}

function countCodeSlice(codes: Uint32Array | Uint8Array, nulls: Uint8Array | undefined, kinds: number, counts: Uint32Array, first: Int32Array, start: number, end: number): void {
  for (let row = start; row < end; row++) {
    const slot = nulls !== undefined && nulls[row] === 1 ? kinds : (codes[row] as number)
    const seen = counts[slot] as number
    counts[slot] = seen + 1
    if (seen === 0) first[slot] = row
  }
}

/** Counts by key in a map; null once there are more than `limit` keys. */
async function countWithMap(column: ColumnArray, clock: WorkClock, limit: number): Promise<TableEntries | null> {
  const indexOf = new Map<FilterKey, number>()
  const rows: number[] = []
  const counts: number[] = []
  for (let start = 0; start < column.length; start += SLICE) {
    const end = Math.min(column.length, start + SLICE)
    for (let row = start; row < end; row++) {
      const value = (column.pages[row >>> PAGE_BITS] as ArrayLike<ParquetValue>)[row & PAGE_MASK]
      const key = filterKeyOf(value)
      const at = indexOf.get(key)
      if (at !== undefined) {
        counts[at] = (counts[at] as number) + 1
        continue
      }
      if (rows.length >= limit) return null
      indexOf.set(key, rows.length)
      rows.push(row)
      counts.push(1)
    }
    if (clock.due()) await clock.pause()
  }
  return { size: rows.length, rows: Uint32Array.from(rows), counts: Uint32Array.from(counts) }
}

/** The entries in the column's sort order, by the same sort as the rows (ties keep first-met order). */
async function sortEntries(column: ColumnArray, found: TableEntries, clock: WorkClock, isStale: () => boolean): Promise<{ rows: Uint32Array; counts: Uint32Array }> {
  const { size, rows, counts } = found
  const values = entryColumn(column, rows)
  const order = await sortDisplayOrder(await allRows(size, clock), ASCENDING, () => values, clock, isStale)
  const sortedRows = largeUint32Array(size)
  const sortedCounts = largeUint32Array(size)
  for (let start = 0; start < size; start += SLICE) {
    const end = Math.min(size, start + SLICE)
    for (let i = start; i < end; i++) {
      const entry = order[i] as number
      sortedRows[i] = rows[entry] as number
      sortedCounts[i] = counts[entry] as number
    }
    if (clock.due()) await clock.pause()
  }
  return { rows: sortedRows, counts: sortedCounts }
}

/** The values of the listed rows as a column of the same form. */
function entryColumn(column: ColumnArray, rows: Uint32Array): ColumnArray {
  const { spans, nulls } = column
  // A compact column's packed numbers say nothing of its null rows: those go by value.
  const packed = nulls === undefined ? column.packed : undefined
  if (spans !== undefined) return spanColumn(spanSubset(spans, rows))
  if (packed instanceof Float64Array) return packedColumn(Float64Array.from(rows, (row) => packed[row] as number))
  if (packed instanceof Int32Array && column.bigints === true) return packedColumn(BigInt64Array.from(rows, (row) => BigInt(packed[row] as number)))
  if (packed instanceof Int32Array) return packedColumn(Int32Array.from(rows, (row) => packed[row] as number))
  if (packed instanceof BigInt64Array) return packedColumn(BigInt64Array.from(rows, (row) => packed[row] as bigint))
  if (packed instanceof BigUint64Array) return packedColumn(BigUint64Array.from(rows, (row) => packed[row] as bigint))
  return pagedOf(Array.from(rows, (row) => valueOfRow(column, row)))
}

/**
 * Runs of one value along the sort order. Entries stay runs of the order:
 * the first `singles` entries are one position each (a column of distinct
 * texts needs nothing more), the others are given by an index array of run starts.
 */
interface Runs {
  order: Uint32Array
  /** Whether `order` is this walk's own copy, which may be rearranged. */
  own: boolean
  singles: number
  starts: Uint32Array | null
  size: number
  runStart: number
  /** The run's first row, the first in file order: the sort keeps ties in file order. */
  runFirst: number
  /** The run ties values whose keys differ (texts the collation ties, kinds ordered as texts). */
  mixed: boolean
}

/** Rows a and b tie in the sort order; rows a and b have one key. */
type RowTest = (a: number, b: number) => boolean

/** Sorts the rows by the column and counts the runs of equal keys. */
async function countInSortOrder(column: ColumnArray, clock: WorkClock, isStale: () => boolean): Promise<ValueCounts> {
  const n = column.length
  const order = await sortDisplayOrder(await allRows(n, clock), ASCENDING, () => column, clock, isStale)
  const { tied, same } = await rowTests(column, order, clock)
  const runs: Runs = { order, own: false, singles: 0, starts: null, size: 0, runStart: 0, runFirst: order[0] as number, mixed: false }
  for (let start = 1; start < n; start += SLICE) {
    walkRuns(runs, tied, same, column, start, Math.min(n, start + SLICE))
    if (clock.due()) await clock.pause()
  }
  if (n > 0) closeRun(runs, n, column)
  const { starts, singles, size } = runs
  if (starts === null) return runValueCounts(column, runs.order, size, new Uint32Array(1), size)
  const used = size - singles + 1
  return runValueCounts(column, runs.order, singles, used * 2 < starts.length ? starts.slice(0, used) : starts.subarray(0, used), size)
}

/** How to tell runs apart: text ranks, packed numbers, or values compared. */
async function rowTests(column: ColumnArray, order: Uint32Array, clock: WorkClock): Promise<{ tied: RowTest; same: RowTest }> {
  const { spans } = column
  const packed = column.nulls === undefined ? column.packed : undefined
  if (packed instanceof Int32Array) {
    const equal = (a: number, b: number) => packed[a] === packed[b]
    return { tied: equal, same: equal }
  }
  if (packed instanceof Float64Array) {
    const equal = (a: number, b: number) => {
      const x = packed[a] as number
      const y = packed[b] as number
      return x === y || (x !== x && y !== y)
    }
    return { tied: equal, same: equal }
  }
  if (packed !== undefined) {
    const words = new Uint32Array(packed.buffer, packed.byteOffset, packed.length * 2)
    const equal = (a: number, b: number) => words[2 * a] === words[2 * b] && words[2 * a + 1] === words[2 * b + 1]
    return { tied: equal, same: equal }
  }
  const profile = await columnProfile(column, clock)
  const sameValue = (a: number, b: number) => sameKey(filterKeyOf(valueOfRow(column, a)), filterKeyOf(valueOfRow(column, b)))
  if (profile.kind === 'text') {
    // Kept with the column by the sort just made: no second ranking.
    const { ranks } = await textRanksFor(column, profile, order, clock)
    const tied = (a: number, b: number) => ranks[a] === ranks[b]
    // Lists whose sort texts are their keys compare those bytes, not lists made per row.
    const texts = spans ?? (column.sortTextsOfKeys === true ? column.sortTexts : undefined)
    if (texts === undefined) return { tied, same: sameValue }
    const { starts } = texts
    return { tied, same: (a, b) => starts[a] === starts[b] || textsEqual(texts, a, b) }
  }
  return { tied: (a, b) => compareForSort(valueOfRow(column, a), valueOfRow(column, b)) === 0, same: sameValue }
}

function walkRuns(runs: Runs, tied: RowTest, same: RowTest, column: ColumnArray, from: number, to: number): void {
  for (let p = from; p < to; p++) {
    const row = runs.order[p] as number
    if (tied(runs.runFirst, row)) {
      if (!runs.mixed && !same(runs.runFirst, row)) runs.mixed = true
      continue
    }
    closeRun(runs, p, column)
    runs.runStart = p
    runs.runFirst = row
    runs.mixed = false
  }
}

/** Ends the run that reaches to position `end`, as one entry or, when its keys differ, one per key. */
function closeRun(runs: Runs, end: number, column: ColumnArray): void {
  const start = runs.runStart
  if (!runs.mixed) {
    addEntry(runs, start, end)
    return
  }
  if (!runs.own) {
    runs.order = runs.order.slice()
    runs.own = true
  }
  // Each key's rows together, keys in the order their first rows come, rows in file order (as the run has them).
  const rows = runs.order.subarray(start, end).slice()
  const groups = new Map<FilterKey, number[]>()
  for (const row of rows) {
    const key = filterKeyOf(valueOfRow(column, row))
    const group = groups.get(key)
    if (group === undefined) groups.set(key, [row])
    else group.push(row)
  }
  let at = start
  for (const group of groups.values()) {
    runs.order.set(group, at)
    addEntry(runs, at, at + group.length)
    at += group.length
  }
}

function addEntry(runs: Runs, start: number, end: number): void {
  if (runs.starts === null) {
    if (end - start === 1) {
      // Every entry so far is one position: entry i is position i.
      runs.size++
      return
    }
    runs.singles = runs.size
    runs.starts = largeUint32Array(runs.order.length - start + 1)
  }
  const k = runs.size++ - runs.singles
  runs.starts[k] = start
  runs.starts[k + 1] = end
}
