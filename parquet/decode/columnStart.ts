// Reading only the start of a column chunk. A window near the start of a
// large page needs a few kilobytes of it, yet a chunk can hold a whole row
// group in one page of megabytes. Without an offset index the window's pages
// can't be located, so the chunk's start is fetched and walked; when its
// bytes run out before the window's end, a longer start is fetched, up to
// the whole chunk, whose walk then behaves (and fails) exactly like a read
// of the whole chunk.

import { isFlatLeafPath } from '../schema'
import type { AsyncBuffer, ByteRange, ColumnMetaData, DecodedChunk } from '../types'
import { walkChunk } from './column'
import { NEARLY_WHOLE } from './pageStart'
import type { ChunkWindow, ColumnDecodeContext, WalkedChunk } from './column'
import { cursorOver } from './pageData'
import { keepDecoded, keptDecoded } from './pageCache'
import type { PageCache } from './pageCache'
import { missingBytesOf } from './rangedPage'

/** Below this a chunk is fetched whole: a second fetch would cost more than the bytes saved. */
const WHOLE_CHUNK_BELOW = 256 * 1024
/** Room for page headers on top of the bytes the window's rows are expected to take. */
const HEADER_ROOM = 16 * 1024
/**
 * A window of this many rows or fewer comes from a scattered view (the rows
 * of a sorted or filtered order), which comes back to the chunk for others:
 * a chunk up to FEW_ROWS_WHOLE_UP_TO is then fetched whole at once rather
 * than by ever longer starts, each a fetch of its own.
 */
const FEW_ROWS = 16
const FEW_ROWS_WHOLE_UP_TO = 4 * 1024 * 1024

/** Whether a window-only read of this chunk may start with the chunk's start alone. */
export function readsChunkStart(range: ByteRange, context: Pick<ColumnDecodeContext, 'windowOnly' | 'schemaPath'>): boolean {
  return context.windowOnly === true && isFlatLeafPath(context.schemaPath) && range.endByte - range.startByte >= WHOLE_CHUNK_BELOW
}

export async function readChunkStart(
  file: AsyncBuffer,
  range: ByteRange,
  meta: ColumnMetaData,
  window: ChunkWindow & { groupRows: number },
  context: ColumnDecodeContext,
): Promise<DecodedChunk> {
  const size = range.endByte - range.startByte
  // The rows before the window's end take about their share of the chunk;
  // a dictionary page before the data pages is needed whole.
  const dictionaryBytes = meta.dictionary_page_offset !== undefined
    ? Math.max(Number(meta.data_page_offset) - Number(meta.dictionary_page_offset), 0)
    : 0
  const share = window.groupRows > 0 ? window.selectEnd / window.groupRows : 1
  const cache = context.pageCache
  // With the chunk's pages kept, its headers (and dictionary) may be all that
  // is needed, and they are kept too: the rows of a sorted view come back to
  // every chunk several times, each time for a row or two.
  const headLength = Math.ceil(dictionaryBytes + HEADER_ROOM)
  const headersOnly = cache?.chunks.has(range.startByte) ? headLength : undefined
  const keptHead = headersOnly !== undefined ? keptDecoded<Uint8Array>(cache!, 'head', range.startByte) : undefined
  const fewRows = window.selectEnd - window.selectStart <= FEW_ROWS && size <= FEW_ROWS_WHOLE_UP_TO
  let length = headersOnly ?? (fewRows ? size : Math.ceil(dictionaryBytes + share * size * 1.25 + HEADER_ROOM))
  const partial = { ...context, chunkStartOnly: true, chunkOffset: range.startByte, pieces: new Map() }
  // Past that share a page is decoded whole, which needs the whole chunk.
  while (length < size * NEARLY_WHOLE) {
    const bytes = length === headersOnly && keptHead && keptHead.length >= length
      ? keptHead
      : new Uint8Array(await file.slice(range.startByte, range.startByte + length))
    try {
      const walked = await walkFetchingPieces(file, bytes, window, partial)
      if (walked.reachedWindowEnd) {
        if (cache) keepHead(cache, range.startByte, bytes, headLength)
        return { data: walked.data, skipped: walked.skipped }
      }
    } catch {
      // the start was too short for some page; the longer one decides
    }
    // A chunk read before that needs more than its kept start is read whole:
    // reads that come back to a chunk tend to come again.
    if (length === headersOnly) break
    length *= 4
  }
  const bytes = new Uint8Array(await file.slice(range.startByte, range.endByte))
  const walked = walkChunk(cursorOver(bytes), window, { ...context, chunkOffset: range.startByte }, undefined, undefined)
  if (cache) keepHead(cache, range.startByte, bytes, headLength)
  return { data: walked.data, skipped: walked.skipped }
}

/** Marks the chunk's pages as kept, and keeps a copy of its first bytes for later windows' walks. */
function keepHead(cache: PageCache, chunkStart: number, bytes: Uint8Array, headLength: number): void {
  cache.chunks.add(chunkStart)
  const length = Math.min(bytes.length, headLength)
  const kept = keptDecoded<Uint8Array>(cache, 'head', chunkStart)
  if (!kept || kept.length < length) keepDecoded(cache, 'head', chunkStart, bytes.slice(0, length), length)
}

/** Most stretches of page bodies one window fetches before it reads the chunk whole instead. */
const MOST_PIECES = 16

/**
 * Walks the chunk's start; a page known from earlier reads whose body is no
 * longer kept asks for the compressed stretch that holds the window's bytes,
 * which is fetched before the walk is tried again.
 */
async function walkFetchingPieces(file: AsyncBuffer, bytes: Uint8Array, window: ChunkWindow, context: ColumnDecodeContext): Promise<WalkedChunk> {
  const pieces = context.pieces!
  for (let fetched = 0; ; fetched++) {
    try {
      return walkChunk(cursorOver(bytes), window, context, undefined, undefined)
    } catch (error) {
      const missing = missingBytesOf(error)
      const at = missing?.at
      if (!missing || at === undefined || fetched === MOST_PIECES) throw error
      const piece = new Uint8Array(await file.slice(at + missing.start, at + missing.end))
      if (piece.length !== missing.end - missing.start) throw error
      const list = pieces.get(at) ?? []
      list.push({ start: missing.start, bytes: piece })
      pieces.set(at, list)
    }
  }
}
