// Page headers and page decompression.
//
//   column chunk   [page header | page body]*
//   page header    Thrift compact PageHeader: type, sizes, one of the
//                  data (v1), dictionary or data v2 sub-headers
//   page body      compressed_page_size bytes right after the header
//
// Header fields are checked for kind and range here, so a forged header fails
// with a message instead of reaching a decoder as a wrong-typed value.

import { encodingNames, pageTypeNames } from '../metadata'
import { snappyDecompress, snappyDecompressPrefix } from './snappy'
import { decodeThriftStruct } from '../thrift'
import type { ByteCursor, CompressionCodec, Encoding, PageType, ThriftRecord, ThriftValue } from '../types'

export interface DataPageHeader {
  num_values: number
  encoding?: Encoding
  definition_level_encoding?: Encoding
  repetition_level_encoding?: Encoding
  statistics?: ThriftRecord
}

export interface DictionaryPageHeader {
  num_values: number
  encoding?: Encoding
  is_sorted?: boolean
}

export interface DataPageHeaderV2 {
  num_values: number
  num_nulls: number
  num_rows: number
  encoding?: Encoding
  definition_levels_byte_length: number
  repetition_levels_byte_length: number
  /** Absent on the wire means true. */
  is_compressed: boolean
  statistics?: ThriftRecord
}

export interface PageHeader {
  /** Absent when the type id is outside the page type table. */
  type?: PageType
  uncompressed_page_size: number
  compressed_page_size: number
  crc?: number
  data_page_header?: DataPageHeader
  index_page_header?: ThriftRecord
  dictionary_page_header?: DictionaryPageHeader
  data_page_header_v2?: DataPageHeaderV2
}

/** A page decompressor: (compressed bytes, expected length) → bytes. */
export interface Decompressor {
  /**
   * With `into`, the page may be written into the buffer it gives, asked for
   * only once the page's size has passed the codec's checks.
   */
  (input: Uint8Array, outputLength: number, into?: (length: number) => Uint8Array): Uint8Array
  /**
   * Only the first `length` bytes of a page of `pageLength` bytes, whose body
   * of `compressedLength` bytes `input` may hold only the start of. Without
   * it a window into the page decompresses the page whole. With `from`, only
   * bytes `from` … `length` come back (the rest is decompressed, not copied).
   */
  start?: (input: Uint8Array, length: number, pageLength: number, compressedLength: number, from?: number) => Uint8Array
  /**
   * As `start`, but the bytes are given to `look` where the decoder wrote
   * them, without a copy, and its result returned: they are valid only
   * until `look` returns, and `look` must not decompress.
   */
  startWith?: <T>(input: Uint8Array, length: number, pageLength: number, compressedLength: number, look: (bytes: Uint8Array) => T) => T
  /**
   * Decompresses slower than Snappy, without its restart points: with `start`, windows
   * anywhere in a page then take only the page's start up to their rows.
   */
  slow?: boolean
  /**
   * A start decodes whole units of this many bytes (ZSTD's blocks): a shorter
   * one costs as much, so a reader that keeps starts asks for at least this many.
   */
  startUnit?: number
}

/** Extra page decompressors by codec name. */
export type DecompressorTable = Partial<Record<CompressionCodec, Decompressor>>

/** Reads one page header; the cursor is left at the first byte of the page body. */
export function decodePageHeader(cursor: ByteCursor): PageHeader {
  const start = cursor.offset
  const record = decodeThriftStruct(cursor)
  const typeId = count(record.field_1, 'type', start)
  const header: PageHeader = {
    type: pageTypeNames[typeId] as PageType | undefined,
    uncompressed_page_size: count(record.field_2, 'uncompressed_page_size', start),
    compressed_page_size: count(record.field_3, 'compressed_page_size', start),
  }
  if (typeof record.field_4 === 'number') header.crc = record.field_4
  const v1 = struct(record.field_5)
  if (v1) {
    header.data_page_header = {
      num_values: count(v1.field_1, 'num_values', start),
      encoding: encodingOf(v1.field_2),
      definition_level_encoding: encodingOf(v1.field_3),
      repetition_level_encoding: encodingOf(v1.field_4),
    }
    const statistics = struct(v1.field_5)
    if (statistics) header.data_page_header.statistics = statistics
  }
  const index = struct(record.field_6)
  if (index) header.index_page_header = index
  const dictionary = struct(record.field_7)
  if (dictionary) {
    header.dictionary_page_header = {
      num_values: count(dictionary.field_1, 'num_values', start),
      encoding: encodingOf(dictionary.field_2),
    }
    if (typeof dictionary.field_3 === 'boolean') header.dictionary_page_header.is_sorted = dictionary.field_3
  }
  const v2 = struct(record.field_8)
  if (v2) {
    header.data_page_header_v2 = {
      num_values: count(v2.field_1, 'num_values', start),
      num_nulls: count(v2.field_2, 'num_nulls', start),
      num_rows: count(v2.field_3, 'num_rows', start),
      encoding: encodingOf(v2.field_4),
      definition_levels_byte_length: count(v2.field_5, 'definition_levels_byte_length', start),
      repetition_levels_byte_length: count(v2.field_6, 'repetition_levels_byte_length', start),
      is_compressed: v2.field_7 !== false,
    }
    const statistics = struct(v2.field_8)
    if (statistics) header.data_page_header_v2.statistics = statistics
  }
  return header
}

/** A required non-negative 32-bit count of the header. */
function count(value: ThriftValue | undefined, name: string, offset: number): number {
  if (typeof value !== 'number') {
    throw new Error(`parquet page header at offset ${offset} has no ${name}`)
  }
  if (value < 0) throw new Error(`parquet page header at offset ${offset} has negative ${name} ${value}`)
  return value
}

function struct(value: ThriftValue | undefined): ThriftRecord | undefined {
  return typeof value === 'object' && !Array.isArray(value) && !(value instanceof Uint8Array) ? value : undefined
}

function encodingOf(value: ThriftValue | undefined): Encoding | undefined {
  return typeof value === 'number' ? encodingNames[value] as Encoding | undefined : undefined
}

// A Snappy element of 3 input bytes writes at most 64 output bytes (a copy
// with a 2-byte offset); no valid stream expands further.
const SNAPPY_MAX_RATIO = 64 / 3

/** Whether pages of `codec` decompress their first bytes alone (`decompressPagePrefix`). */
export function decompressesPrefix(codec: CompressionCodec | undefined, compressors?: DecompressorTable): boolean {
  const custom = codec ? compressors?.[codec] : undefined
  return custom ? custom.start !== undefined : codec === 'SNAPPY'
}

/**
 * The first `length` bytes of a page body whose whole is `pageLength` bytes;
 * `bytes` may be only the start of a body of `compressedLength` bytes. For
 * codecs where `decompressesPrefix` holds. With `from`, only bytes `from` …
 * `length` of the page come back.
 */
export function decompressPagePrefix(
  bytes: Uint8Array,
  length: number,
  pageLength: number,
  compressedLength = bytes.length,
  codec: CompressionCodec | undefined = 'SNAPPY',
  compressors?: DecompressorTable,
  from = 0,
): Uint8Array {
  const start = codec ? compressors?.[codec]?.start : undefined
  if (start) {
    const result = from === 0 ? start(bytes, length, pageLength, compressedLength) : start(bytes, length, pageLength, compressedLength, from)
    if (result.length !== length - from) throw new Error(`parquet ${codec} page start of ${result.length} bytes, ${length - from} wanted`)
    return result
  }
  if (codec !== 'SNAPPY' || compressors?.SNAPPY) throw new Error(`parquet ${codec} pages do not decompress in part`)
  if (pageLength > compressedLength * SNAPPY_MAX_RATIO + 16) {
    throw new Error(`parquet snappy page of ${compressedLength} bytes cannot expand to ${pageLength} bytes`)
  }
  const result = new Uint8Array(length)
  snappyDecompressPrefix(bytes, result)
  return from === 0 ? result : result.subarray(from)
}

/** Decompresses one page body (or version-2 value section) to exactly `expectedLength` bytes. */
export function decompressPageBytes(
  bytes: Uint8Array,
  expectedLength: number,
  codec: CompressionCodec | undefined,
  compressors?: DecompressorTable,
  into?: (length: number) => Uint8Array,
): Uint8Array {
  let result: Uint8Array | undefined
  const custom = codec && codec !== 'UNCOMPRESSED' ? compressors?.[codec] : undefined
  if (codec === 'UNCOMPRESSED') {
    result = bytes
  } else if (custom) {
    result = into === undefined ? custom(bytes, expectedLength) : custom(bytes, expectedLength, into)
  } else if (codec === 'SNAPPY') {
    // Checked before allocating: a forged size must not become a huge buffer.
    if (expectedLength > bytes.length * SNAPPY_MAX_RATIO + 16) {
      throw new Error(`parquet snappy page of ${bytes.length} bytes cannot expand to ${expectedLength} bytes`)
    }
    result = into?.(expectedLength) ?? new Uint8Array(expectedLength)
    snappyDecompress(bytes, result)
  } else {
    throw new Error(`parquet unsupported compression codec: ${codec}`)
  }
  if (result?.length !== expectedLength) {
    throw new Error(`parquet decompressed page length ${result?.length} does not match header ${expectedLength}`)
  }
  return result
}
