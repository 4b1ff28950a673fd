import type { RowRecord } from '../access'

/** One loaded chunk of 500 display positions. */
export interface CachedChunk {
  rows: RowRecord[]
  /** Wall-clock milliseconds when it was stored. */
  loadedAt: number
}

/** Display positions first … last of a chunk whose read failed, and the failure's message. */
export interface ReadFailure {
  first: number
  last: number
  message: string
}

/** Rows per chunk. */
export const CHUNK_SIZE = 500
/** Most chunks kept. */
export const MAX_CACHED_CHUNKS = 10
/** Most individually read rows kept. */
export const MAX_CACHED_ROWS = 5000
/** Most row-range reads in flight for one chunk load. */
export const MAX_READS_IN_FLIGHT = 4
/** Largest run of unneeded rows that two needed rows still share one read across. */
export const COALESCE_GAP = 200
