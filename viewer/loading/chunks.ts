import { readRowRange } from '../access'
import type { RowRecord } from '../access'
import type { ControllerCore } from '../controller/core'
import { advanceRenderTick } from '../controller/core'
import { evictOldestChunks } from './evict'
import { loadRows } from './loadRows'
import { CHUNK_SIZE } from './types'

/** The row at a display position, from the chunk cache only. */
export function getRow(core: ControllerCore, position: number): RowRecord | undefined {
  const chunk = core.chunks.get(Math.floor(position / CHUNK_SIZE))
  return chunk?.rows[position - Math.floor(position / CHUNK_SIZE) * CHUNK_SIZE]
}

/** Loads every chunk covering display positions start … end−1 that is neither cached nor in flight. */
export function ensureRange(core: ControllerCore, start: number, end: number): void {
  if (core.state.computing) return
  const first = Math.floor(Math.max(0, start) / CHUNK_SIZE)
  const last = Math.floor(Math.max(0, end - 1) / CHUNK_SIZE)
  for (let chunk = first; chunk <= last; chunk++) void loadChunk(core, chunk)
}

/** Loads the chunks holding the given display positions. */
export function ensureIndices(core: ControllerCore, positions: ArrayLike<number>): void {
  if (core.state.computing) return
  const chunks = new Set<number>()
  for (let i = 0; i < positions.length; i++) chunks.add(Math.floor((positions[i] as number) / CHUNK_SIZE))
  for (const chunk of chunks) void loadChunk(core, chunk)
}

/**
 * Loads chunk n: in plain mode one row-range read, in ordered mode its file
 * rows through the row cache. Stored only when the generation is unchanged
 * and every row arrived; a chunk with a failed row read is not stored (its
 * rows would otherwise pass for nulls) and is tried again by the next ensure
 * call, like a failed plain read.
 */
export async function loadChunk(core: ControllerCore, chunk: number): Promise<void> {
  const inFlight = core.chunksInFlight
  if (inFlight.has(chunk) || core.chunks.has(chunk) || core.source === null) return
  inFlight.add(chunk)
  const generation = core.generation
  const source = core.source
  const order = core.order
  try {
    let rows: RowRecord[]
    if (order !== null) {
      const fileRows = order.subarray(chunk * CHUNK_SIZE, Math.min(chunk * CHUNK_SIZE + CHUNK_SIZE, order.length))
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
      rows = (await readRowRange(source, { columns, offset: chunk * CHUNK_SIZE, limit: CHUNK_SIZE })).rows
    }
    if (!core.alive || core.generation !== generation) return
    core.chunks.set(chunk, { rows, loadedAt: Date.now() })
    evictOldestChunks(core.chunks)
    advanceRenderTick(core)
  } catch {
    // Dropped: the chunk stays unloaded and the next ensure call covering it tries again.
  } finally {
    inFlight.delete(chunk)
  }
}
