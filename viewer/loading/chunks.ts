import { readRowRange } from '../access'
import type { RowRecord } from '../access'
import type { ControllerCore } from '../controller/core'
import { advanceRenderTick } from '../controller/core'
import { evictOldestChunks } from './evict'
import { copySmallViews } from '../memory/sizes'
import { loadRows } from './loadRows'
import { takeFirstRowsAhead } from './firstRows'
import { CHUNK_SIZE, ORDERED_CHUNK_SIZE } from './types'
import type { ReadFailure } from './types'
import { yieldToEventLoop } from '../yieldToEventLoop'

/** Rows scanned per step while placing a grouped order's rows for a chunk: a few milliseconds. */
const PLACE_STEP_ROWS = 1 << 20

/** Display positions per chunk: fewer in a sorted or filtered order (see ORDERED_CHUNK_SIZE). */
export function chunkSizeOf(core: ControllerCore): number {
  return core.order === null ? CHUNK_SIZE : ORDERED_CHUNK_SIZE
}

/** The row at a display position, from the chunk cache only. */
export function getRow(core: ControllerCore, position: number): RowRecord | undefined {
  const size = chunkSizeOf(core)
  const chunk = core.chunks.get(Math.floor(position / size))
  return chunk?.rows[position - Math.floor(position / size) * size]
}

/** The failed read covering a display position, if its chunk's read failed. */
export function getReadFailure(core: ControllerCore, position: number): ReadFailure | undefined {
  return core.chunkFailures.get(Math.floor(position / chunkSizeOf(core)))
}

/** Loads every chunk covering display positions start … end−1 that is neither cached nor in flight. */
export function ensureRange(core: ControllerCore, start: number, end: number): void {
  if (core.state.computing) return
  const size = chunkSizeOf(core)
  const first = Math.floor(Math.max(0, start) / size)
  const last = Math.floor(Math.max(0, end - 1) / size)
  for (let chunk = first; chunk <= last; chunk++) void loadChunk(core, chunk)
}

/** Loads the chunks holding the given display positions. */
export function ensureIndices(core: ControllerCore, positions: ArrayLike<number>): void {
  if (core.state.computing) return
  const size = chunkSizeOf(core)
  const chunks = new Set<number>()
  for (let i = 0; i < positions.length; i++) chunks.add(Math.floor((positions[i] as number) / size))
  for (const chunk of chunks) void loadChunk(core, chunk)
}

/**
 * Loads chunk n: in plain mode one row-range read, in ordered mode its file
 * rows through the row cache. Stored only when the generation is unchanged
 * and every row arrived. A failed read is stored as the chunk's failure with
 * its message, which the grid shows in place of the rows; it is not tried
 * again until the rows are read anew (another order, another file), since
 * a file that failed once fails alike.
 */
export async function loadChunk(core: ControllerCore, chunk: number): Promise<void> {
  const inFlight = core.chunksInFlight
  if (inFlight.has(chunk) || core.chunks.has(chunk) || core.chunkFailures.has(chunk) || core.source === null) return
  inFlight.add(chunk)
  const generation = core.generation
  const source = core.source
  const order = core.order
  const size = chunkSizeOf(core)
  try {
    let rows: RowRecord[]
    if (order !== null) {
      // Rows deep in a large group may wait for its scan to reach them: placed in steps, the page keeps drawing.
      const { placeRows } = core.state.groups
      while (placeRows !== undefined && !placeRows(chunk * size, chunk * size + size, PLACE_STEP_ROWS)) {
        await yieldToEventLoop()
        if (!core.alive || core.generation !== generation) return
      }
      const fileRows = order.subarray(chunk * size, Math.min(chunk * size + size, order.length))
      const found = new Map<number, RowRecord>()
      await loadRows(core, fileRows, generation, found)
      if (!core.alive || core.generation !== generation) return
      rows = new Array<RowRecord>(fileRows.length)
      for (let i = 0; i < fileRows.length; i++) {
        const record = found.get(fileRows[i] as number)
        if (record === undefined) return
        rows[i] = record
      }
    } else {
      const columns = core.inputs.columns ?? undefined
      // A file's first rows: the benchmark reads the marks back to split its start-up.
      if (chunk === 0) performance.mark('tabrix:first-chunk-asked')
      const readAhead = chunk === 0 && columns === undefined ? takeFirstRowsAhead(source) : undefined
      rows = (await (readAhead ?? readRowRange(source, { columns, offset: chunk * CHUNK_SIZE, limit: CHUNK_SIZE }).then((read) => read.rows)))
      if (chunk === 0) performance.mark('tabrix:first-chunk-read')
      // Kept rows keep their own bytes alive, not the pages they were read from.
      for (const row of rows) copySmallViews(row)
    }
    if (!core.alive || core.generation !== generation) return
    core.chunks.set(chunk, { rows, loadedAt: Date.now() })
    evictOldestChunks(core.chunks)
    advanceRenderTick(core)
  } catch (error) {
    if (!core.alive || core.generation !== generation) return
    const first = chunk * size
    const count = order?.length ?? core.metadata?.rowCount ?? first + size
    const message = error instanceof Error ? error.message : String(error)
    core.chunkFailures.set(chunk, { first, last: Math.min(first + size, count) - 1, message })
    advanceRenderTick(core)
  } finally {
    inFlight.delete(chunk)
  }
}
