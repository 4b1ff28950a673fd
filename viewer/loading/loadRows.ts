import { readRowRange } from '../access'
import type { RowRecord } from '../access'
import type { ControllerCore } from '../controller/core'
import { coalesceRows } from './coalesce'
import { trimRowCache } from './evict'
import { runPool } from './runPool'
import { MAX_CACHED_ROWS, MAX_READS_IN_FLIGHT } from './types'
import { workClock } from '../controller/workClock'
import { copySmallViews } from '../memory/sizes'

// One clock for all row loading: reads whose bytes are at hand finish without
// waiting, and a chunk's hundreds of them in a row would hold the page for
// hundreds of milliseconds.
const readClock = workClock()

/**
 * Reads the file rows not yet in the row cache by coalesced range reads, at
 * most 4 at once, into the row cache and into `found` (so the caller keeps
 * its rows even when the cache trims them for another load meanwhile). A
 * failed range leaves nothing behind, and once every range has settled the
 * first failure is thrown; results of a generation other than `generation` are dropped.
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
  const columns = core.inputs.columns ?? undefined
  let failure: { error: unknown } | undefined
  await runPool(ranges, MAX_READS_IN_FLIGHT, async (range) => {
    if (readClock.due()) await readClock.pause()
    if (core.generation !== generation) return
    const offset = Math.max(0, range.start)
    const limit = Math.min(range.end, metadata.rowCount) - offset
    try {
      const { rows } = await readRowRange(source, { columns, offset, limit })
      if (!core.alive || core.generation !== generation) return
      for (let i = 0; i < rows.length; i++) {
        const row = offset + i
        if (!range.needed.has(row)) continue
        const record = copySmallViews(rows[i] as RowRecord)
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
