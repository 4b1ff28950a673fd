// Reading a column chunk through its offset index: fetch the index, then only
// the pages that overlap the window (and the dictionary page before them).
//
//   bounds.startByte ... page[0].offset     dictionary page, when there is one
//   page[i].offset .. + compressed_page_size   page i (header included),
//                                              rows first_row_index[i] .. first_row_index[i+1]

import { decodeOffsetIndex } from '../metadata'
import type { ChunkPlan } from '../plan'
import { isFlatLeafPath } from '../schema'
import type { AsyncBuffer, ByteRange, DecodedArray, DecodedChunk } from '../types'
import { walkChunk } from './column'
import type { ChunkWindow, ColumnDecodeContext, PageEvent } from './column'
import { convertValues } from '../convert'
import { decodePage } from './column'
import { decodePageHeader } from './page'
import { cursorOver } from './pageData'

type IndexedChunk = Extract<ChunkPlan, { offsetIndex: ByteRange }>

async function fetchBytes(file: AsyncBuffer, range: ByteRange): Promise<Uint8Array> {
  return new Uint8Array(await file.slice(range.startByte, range.endByte))
}


/**
 * Reads the pages of a chunk that the window needs. Columns inside groups
 * (and repeated leaves) are read whole: the leaves of one group may break
 * pages at different rows, and assembly needs them to cover the same rows.
 */
export async function readChunkWithOffsetIndex(
  file: AsyncBuffer,
  chunk: IndexedChunk,
  window: ChunkWindow & { groupRows: number },
  context: ColumnDecodeContext,
  onPage?: (event: PageEvent) => void,
): Promise<DecodedChunk> {
  if (!isFlatLeafPath(context.schemaPath)) {
    const bytes = await fetchBytes(file, chunk.bounds)
    const { data, skipped } = walkChunk(cursorOver(bytes), window, context, onPage, undefined)
    return { data, skipped }
  }
  const index = decodeOffsetIndex(cursorOver(await fetchBytes(file, chunk.offsetIndex)))
  const pages = index.page_locations
  const { selectStart, selectEnd, groupRows } = window
  let first = -1
  let last = -1
  for (let i = 0; i < pages.length; i++) {
    const pageStart = Number(pages[i]!.first_row_index)
    const pageEnd = i + 1 < pages.length ? Number(pages[i + 1]!.first_row_index) : groupRows
    if (pageStart < selectEnd && pageEnd > selectStart) {
      if (first < 0) first = i
      last = i
    }
  }
  if (first < 0) return { data: [], skipped: 0 }

  let dictionary: DecodedArray | undefined
  const firstOffset = Number(pages[0]!.offset)
  if (chunk.bounds.startByte < firstOffset) {
    const bytes = await fetchBytes(file, { startByte: chunk.bounds.startByte, endByte: firstOffset })
    const cursor = cursorOver(bytes)
    const header = decodePageHeader(cursor)
    const result = decodePage(cursor, header, context, undefined, undefined, 0)
    if ('dictionary' in result) dictionary = result.converted ?? convertValues(result.dictionary, context)
  }

  const firstRow = Number(pages[first]!.first_row_index)
  const lastPage = pages[last]!
  const range = { startByte: Number(pages[first]!.offset), endByte: Number(lastPage.offset) + lastPage.compressed_page_size }
  if (!(range.startByte >= 0 && range.endByte >= range.startByte && firstRow >= 0)) {
    throw new Error(`parquet offset index page range ${range.startByte} to ${range.endByte} is invalid`)
  }
  const bytes = await fetchBytes(file, range)
  const shifted = {
    groupStart: window.groupStart + firstRow,
    selectStart: selectStart - firstRow,
    selectEnd: selectEnd - firstRow,
  }
  const walked = walkChunk(cursorOver(bytes), shifted, context, onPage, dictionary)
  return { data: walked.data, skipped: firstRow + walked.skipped }
}
