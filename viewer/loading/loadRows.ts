import { readRowRange, readRowsOf } from '../access'
import type { RowRecord } from '../access'
import type { ControllerCore } from '../controller/core'
import { coalesceRows } from './coalesce'
import type { RowRange } from './coalesce'
import { trimRowCache } from './evict'
import { runPool } from './runPool'
import { MAX_CACHED_ROWS, MAX_READS_IN_FLIGHT, RANGE_READ_ROWS } from './types'
import { workClock } from '../controller/workClock'
import { copySmallViews } from '../memory/sizes'

// One clock for all row loading: reads whose bytes are at hand finish without
// waiting, and a chunk's hundreds of them in a row would hold the page for
// hundreds of milliseconds.
const readClock = workClock()

/**
 * Reads the file rows not yet in the row cache, at most 4 reads at once: runs
 * of 8 rows or more close together, alone in their row groups (a filtered
 * order keeps file order), by coalesced range reads, which decode only their
 * stretch of each page; the rest (a sorted order's) by one read per row group, which walks each column
 * chunk once for all of the group's rows. Rows go into the row cache and into `found` (so
 * the caller keeps its rows even when the cache trims them for another load
 * meanwhile). A failed read leaves
 * nothing behind, and once every read has settled the first failure is thrown;
 * results of a generation other than `generation` are dropped.
 */
export async function loadRows(
  core: ControllerCore,
  indices: ArrayLike<number>,
  generation: number,
  found: Map<number, RowRecord>,
): Promise<void> {
  const source = core.source
  const metadata = core.metadata
  if (source === null || metadata === null || indices.length === 0) return
  const rowCache = core.rowCache
  const missing = new Set<number>()
  for (let i = 0; i < indices.length; i++) {
    const row = indices[i] as number
    const cached = rowCache.get(row)
    if (cached !== undefined) found.set(row, cached)
    else missing.add(row)
  }
  if (missing.size === 0) return
  const ranges = coalesceRows(Float64Array.from(missing).sort())
  const alone = rangesAlone(ranges, metadata.rowGroupOffsets)
  const reads: (RowRange | number[])[] = ranges.filter((range, i) => alone[i] === true)
  const apart: number[] = []
  // Ranges ascend, and so do the rows of each.
  ranges.forEach((range, i) => {
    if (alone[i] !== true) for (const row of range.needed) apart.push(row)
  })
  reads.push(...rowsByGroup(apart, metadata.rowGroupOffsets))
  const columns = core.inputs.columns ?? undefined
  let failure: { error: unknown } | undefined
  await runPool(reads, MAX_READS_IN_FLIGHT, async (read) => {
    if (readClock.due()) await readClock.pause()
    if (core.generation !== generation) return
    try {
      let rows: number[]
      let records: RowRecord[]
      if (Array.isArray(read)) {
        rows = read
        // Column chunks whose pages are kept decode without waiting: the clock is looked at before each.
        records = await readRowsOf(source, { columns, rows, beforeChunk: () => (readClock.due() ? readClock.pause() : undefined) })
      } else {
        const offset = Math.max(0, read.start)
        const limit = Math.min(read.end, metadata.rowCount) - offset
        const all = (await readRowRange(source, { columns, offset, limit })).rows
        rows = []
        records = []
        for (let i = 0; i < all.length; i++) {
          if (!read.needed.has(offset + i)) continue
          rows.push(offset + i)
          records.push(all[i] as RowRecord)
        }
      }
      if (!core.alive || core.generation !== generation) return
      for (let i = 0; i < rows.length; i++) {
        const row = rows[i] as number
        const record = copySmallViews(records[i] as RowRecord)
        found.set(row, record)
        core.rowCache.set(row, record)
      }
      // Trimmed after every read rather than at the end, so the cache never holds more than its limit.
      trimRowCache(core.rowCache, MAX_CACHED_ROWS)
    } catch (error) {
      failure ??= { error }
    }
  })
  if (failure !== undefined) throw failure.error
}

/**
 * For each coalesced range (ascending), whether it is read as a range: when
 * it holds enough rows and no other range lies in its row groups. Ranges
 * that share a row group go by the group's read instead, which picks their
 * rows out of the kept pages in one walk, where each range read decodes the
 * stretch of every page up to it (a filter by ten days: ten rows every
 * 10,000, in five ranges per group of a chunk).
 */
export function rangesAlone(ranges: readonly RowRange[], offsets: readonly number[]): boolean[] {
  const groupOf = (row: number): number => {
    let low = 0
    let high = offsets.length - 1
    while (low < high) {
      const middle = (low + high + 1) >>> 1
      if ((offsets[middle] as number) <= row) low = middle
      else high = middle - 1
    }
    return low
  }
  const first = ranges.map((range) => groupOf(range.start))
  const last = ranges.map((range) => groupOf(range.end - 1))
  return ranges.map((range, i) => range.needed.size >= RANGE_READ_ROWS &&
    (i === 0 || (last[i - 1] as number) < (first[i] as number)) &&
    (i === ranges.length - 1 || (last[i] as number) < (first[i + 1] as number)))
}

/** Ascending rows split at row-group starts (`offsets`: 0, then the running total after each group). */
export function rowsByGroup(sorted: ArrayLike<number>, offsets: readonly number[]): number[][] {
  const groups: number[][] = []
  let group = 0
  let current: number[] | undefined
  for (let i = 0; i < sorted.length; i++) {
    const row = sorted[i] as number
    let moved = false
    while (group + 1 < offsets.length && row >= (offsets[group + 1] as number)) {
      group++
      moved = true
    }
    if (current === undefined || moved) {
      current = []
      groups.push(current)
    }
    current.push(row)
  }
  return groups
}
