import type { RowRecord } from '../access'

/** One loaded chunk of display positions (500 in file order, 50 in a sorted or filtered one). */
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

/** Rows per chunk of file order: one range read each. */
export const CHUNK_SIZE = 500
/**
 * Rows per chunk of a sorted or filtered order. Its rows lie all over the
 * file, and the first look at a row group's pages costs about the same for
 * one row as for many: a chunk a little over the grid's window of 40 rows
 * touches fewer row groups before the window can be drawn.
 */
export const ORDERED_CHUNK_SIZE = 50
/** Most chunks kept. */
export const MAX_CACHED_CHUNKS = 10
/** Most individually read rows kept. */
export const MAX_CACHED_ROWS = 5000
/** Most row-range reads in flight for one chunk load. */
export const MAX_READS_IN_FLIGHT = 4
/** Largest run of unneeded rows that two needed rows still share one read across. */
export const COALESCE_GAP = 200
/**
 * Fewest rows a coalesced range must hold to be read as a range: fewer go by
 * their row group's read, which costs next to nothing a row once the group's
 * pages are kept, where a range read costs its plan and its stretch of every page.
 */
export const RANGE_READ_ROWS = 8
