// One column chunk, page by page: header, body, levels and values, then
// conversion and assembly into column arrays with one entry per row.
//
// Flat columns (a top-level leaf that is not repeated) have one value entry
// per row, so whole version-1 pages before the window are skipped by their
// value count and the walk stops after the page that reaches the window's
// end. Version-2 pages state their row count and are skipped for any column.

import { convertPageValues, convertValues } from '../convert'
import type { ConvertContext } from '../convert'
import { isFlatLeafPath } from '../schema'
import type { ByteCursor, CompressionCodec, DecodedArray, DecodedChunk, ParquetType, ParquetValue } from '../types'
import { assembleLevels } from './assemble'
import { decodePageHeader, decompressPageBytes } from './page'
import type { DecompressorTable, PageHeader } from './page'
import { checkDictionaryIndices, decodeDataPageV1, decodeDataPageV2 } from './pageData'
import type { DecodedPage } from './pageData'
import { decodePlain } from './plain'

/** Everything one column chunk's decoding needs, built by the read driver. */
export interface ColumnDecodeContext extends ConvertContext {
  pathInSchema: string[]
  type?: ParquetType
  codec?: CompressionCodec
  compressors?: DecompressorTable
  /**
   * The chunk's value count from its metadata. A page claiming more values
   * is refused before its levels are allocated.
   */
  numValues?: number
}

/** The wanted rows of one row group; select bounds count rows within the group. */
export interface ChunkWindow {
  groupStart: number
  selectStart: number
  selectEnd: number
}

/** One completed leaf-column array and the file rows it covers. */
export interface PageEvent {
  pathInSchema: string[]
  columnData: DecodedArray
  rowStart: number
  rowEnd: number
}

/** A page's outcome: rows skipped undecoded, rows decoded, or a dictionary. */
export type PageResult =
  | { skip: number }
  | { data: DecodedArray }
  | { dictionary: DecodedArray }

/** Decodes the chunk's pages that the window needs; runs to completion without waiting. */
export function decodeColumnChunk(
  cursor: ByteCursor,
  window: ChunkWindow,
  context: ColumnDecodeContext,
  onPage?: (event: PageEvent) => void,
): DecodedChunk {
  return walkChunk(cursor, window, context, onPage, undefined)
}

/** The chunk walk, optionally starting with a dictionary read elsewhere (offset-index reads). */
export function walkChunk(
  cursor: ByteCursor,
  window: ChunkWindow,
  context: ColumnDecodeContext,
  onPage: ((event: PageEvent) => void) | undefined,
  dictionary: DecodedArray | undefined,
): DecodedChunk {
  const { groupStart, selectStart, selectEnd } = window
  const flat = isFlatLeafPath(context.schemaPath)
  const end = cursor.view.byteLength
  const data: DecodedArray[] = []
  let current: DecodedArray | undefined
  let rowsRead = 0
  let skipped = 0

  const report = (array: DecodedArray) => {
    onPage?.({ pathInSchema: context.pathInSchema, columnData: array, rowStart: groupStart + rowsRead - array.length, rowEnd: groupStart + rowsRead })
  }

  while (end - cursor.offset >= 2 && (!flat || rowsRead < selectEnd)) {
    const header = decodePageHeader(cursor)
    const lengthBefore = current?.length ?? 0
    const result = decodePage(cursor, header, context, dictionary, current, selectStart - rowsRead)
    if ('dictionary' in result) {
      dictionary = convertValues(result.dictionary, context)
    } else if ('skip' in result) {
      rowsRead += result.skip
      if (!current) skipped += result.skip
    } else if (result.data === current) {
      rowsRead += current.length - lengthBefore
    } else if (result.data.length) {
      if (current) report(current)
      data.push(result.data)
      current = result.data
      rowsRead += result.data.length
    }
  }
  if (current) report(current)
  return { data, skipped }
}

/**
 * Consumes one page body (the cursor moves past it first) and yields a skip,
 * the decoded rows (grown into `previous` where the column has levels), or
 * a dictionary page's values.
 */
export function decodePage(
  cursor: ByteCursor,
  header: PageHeader,
  context: ColumnDecodeContext,
  dictionary: DecodedArray | undefined,
  previous: DecodedArray | undefined,
  rowsToSkip: number,
): PageResult {
  const { view } = cursor
  const size = header.compressed_page_size
  const left = view.byteLength - cursor.offset
  if (size > left) {
    throw new Error(`parquet page of ${size} bytes at offset ${cursor.offset} exceeds the ${left} bytes left in the column chunk`)
  }
  const body = new Uint8Array(view.buffer, view.byteOffset + cursor.offset, size)
  cursor.offset += size

  switch (header.type) {
    case 'DATA_PAGE': {
      const dph = header.data_page_header
      if (!dph) throw new Error('parquet data page header is undefined')
      checkValueCount(dph.num_values, context)
      if (isFlatLeafPath(context.schemaPath) && rowsToSkip > dph.num_values) return { skip: dph.num_values }
      const bytes = decompressPageBytes(body, header.uncompressed_page_size, context.codec, context.compressors)
      const page = decodeDataPageV1(bytes, header, context)
      return { data: assemblePage(page, dph.encoding, context, dictionary, previous) }
    }
    case 'DATA_PAGE_V2': {
      const dph = header.data_page_header_v2
      if (!dph) throw new Error('parquet data page header v2 is undefined')
      checkValueCount(dph.num_values, context)
      if (rowsToSkip > dph.num_rows) return { skip: dph.num_rows }
      const page = decodeDataPageV2(body, header, context)
      return { data: assemblePage(page, dph.encoding, context, dictionary, previous) }
    }
    case 'DICTIONARY_PAGE': {
      const dph = header.dictionary_page_header
      if (!dph) throw new Error('parquet dictionary page header is undefined')
      const bytes = decompressPageBytes(body, header.uncompressed_page_size, context.codec, context.compressors)
      const cursor = { view: new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength), offset: 0 }
      return { dictionary: decodePlain(cursor, context.type, dph.num_values, context.element.type_length) }
    }
  }
  throw new Error(`parquet unsupported page type: ${header.type}`)
}

/** Levels are allocated by the page's value count: it may not exceed the chunk's. */
function checkValueCount(count: number, context: ColumnDecodeContext): void {
  const limit = context.numValues
  if (limit !== undefined && count > limit) {
    throw new Error(`parquet page of ${count} values exceeds the column chunk's ${limit} values`)
  }
}

function assemblePage(
  page: DecodedPage,
  encoding: string | undefined,
  context: ColumnDecodeContext,
  dictionary: DecodedArray | undefined,
  previous: DecodedArray | undefined,
): DecodedArray {
  // Only pages decoded to indices look values up; a dictionary-encoded
  // boolean page already holds its values.
  const indices = encoding?.endsWith('_DICTIONARY') && page.dataPage instanceof Uint32Array ? page.dataPage : undefined
  let values: DecodedArray
  if (indices) {
    if (!dictionary) throw new Error(`parquet ${encoding} page without a dictionary page`)
    checkDictionaryIndices(indices, dictionary)
    values = convertPageValues(indices, dictionary, encoding, context)
  } else {
    values = convertValues(page.dataPage, context)
  }
  const output = Array.isArray(previous) ? previous as ParquetValue[] : []
  return assembleLevels(output, page.definitionLevels, page.repetitionLevels, values, context.schemaPath)
}
