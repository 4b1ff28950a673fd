import { readRowsOf } from '../access'
import type { RowRecord } from '../access'
import type { ControllerCore } from '../controller/core'
import { trimRowCache } from './evict'
import { runPool } from './runPool'
import { MAX_CACHED_ROWS, MAX_READS_IN_FLIGHT } from './types'
import { workClock } from '../controller/workClock'

// One clock for all row loading: reads whose bytes are at hand finish without
// waiting, and a chunk's hundreds of them in a row would hold the page for
// hundreds of milliseconds.
const readClock = workClock()

/**
 * Reads the file rows not yet in the row cache, one read per row group (each
 * column chunk is then walked once for all of the group's rows), at most 4 at
 * once, into the row cache and into `found` (so the caller keeps its rows even
 * when the cache trims them for another load meanwhile). A failed read leaves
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
  const groups = rowsByGroup(Float64Array.from(missing).sort(), metadata.rowGroupOffsets)
  const columns = core.inputs.columns ?? undefined
  let failure: { error: unknown } | undefined
  await runPool(groups, MAX_READS_IN_FLIGHT, async (rows) => {
    if (readClock.due()) await readClock.pause()
    if (core.generation !== generation) return
    try {
      // Column chunks whose pages are kept decode without waiting: the clock is looked at before each.
      const records = await readRowsOf(source, { columns, rows, beforeChunk: () => (readClock.due() ? readClock.pause() : undefined) })
      if (!core.alive || core.generation !== generation) return
      for (let i = 0; i < rows.length; i++) {
        const row = rows[i] as number
        const record = records[i] as RowRecord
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
