import type { CachedChunk } from './types'
import { MAX_CACHED_CHUNKS } from './types'

/** Deletes the chunks with the earliest `loadedAt` (ties in insertion order) beyond the 10 kept. */
export function evictOldestChunks(chunks: Map<number, CachedChunk>): void {
  const surplus = chunks.size - MAX_CACHED_CHUNKS
  if (surplus <= 0) return
  // Map order is insertion order and the sort is stable, so ties keep it.
  const oldest = [...chunks.entries()].sort((a, b) => a[1].loadedAt - b[1].loadedAt).slice(0, surplus)
  for (const [chunk] of oldest) chunks.delete(chunk)
}

/** Deletes the earliest inserted rows beyond `limit`. */
export function trimRowCache<K, V>(rows: Map<K, V>, limit: number): void {
  let surplus = rows.size - limit
  if (surplus <= 0) return
  for (const key of rows.keys()) {
    rows.delete(key)
    if (--surplus === 0) break
  }
}
