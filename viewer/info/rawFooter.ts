// What the decoded footer leaves out but the information view shows: the
// statistics bounds as their raw bytes (the reader converts them to values,
// which rounds decimals and cuts timestamps to milliseconds) and the
// encryption algorithm of a plaintext footer. Read from the same byte ranges
// the metadata reader fetched, so the shared caching wrapper answers them.

import { footerFetchSize } from '../../parquet/source'
import type { AsyncBuffer, FileMetaData } from '../../parquet/types'

/** Raw bounds of one column chunk; the newer min_value/max_value win over the older min/max. */
export interface RawBounds {
  min?: Uint8Array
  max?: Uint8Array
}

export interface RawFooter {
  /** bounds[rowGroup][column]; undefined where the chunk has no bounds. */
  bounds: (RawBounds | undefined)[][]
  /** Name of the encryption algorithm a plaintext footer declares. */
  encryption?: string
}

/** The footer's bytes, metadata and length word and magic, read as the metadata reader read them. */
export async function footerBytes(source: AsyncBuffer, metadataLength: number): Promise<Uint8Array> {
  const { byteLength } = source
  const firstStart = Math.max(0, byteLength - footerFetchSize)
  const tail = new Uint8Array(await source.slice(firstStart, byteLength))
  const footerLength = metadataLength + 8
  if (footerLength <= footerFetchSize) return tail.subarray(tail.length - footerLength)
  const footerStart = byteLength - footerLength
  const front = new Uint8Array(await source.slice(footerStart, firstStart))
  const footer = new Uint8Array(footerLength)
  footer.set(front, 0)
  footer.set(tail, front.length)
  return footer
}

/**
 * Walks the footer's Thrift (compact protocol) for the few fields wanted and
 * skips the rest without building records: on a footer of 10,000 columns a
 * full decode costs several times as much, and the view waits for it.
 *
 *   FileMetaData.4 row_groups → RowGroup.1 columns → ColumnChunk.3 meta_data
 *     → ColumnMetaData.12 statistics → 1 max, 2 min, 5 max_value, 6 min_value
 *   FileMetaData.8 encryption_algorithm → 1 AES_GCM_V1 | 2 AES_GCM_CTR_V1
 */
export function rawFooterOf(footer: Uint8Array): RawFooter {
  const cursor: Cursor = { bytes: footer.subarray(0, footer.length - 8), pos: 0 }
  const bounds: (RawBounds | undefined)[][] = []
  let encryption: string | undefined
  readStruct(cursor, (id, type) => {
    if (id === 4 && type === LIST) {
      readList(cursor, STRUCT, () => bounds.push(rowGroupBounds(cursor)))
      return true
    }
    if (id === 8 && type === STRUCT) {
      readStruct(cursor, (member) => {
        encryption = member === 1 ? 'AES_GCM_V1' : member === 2 ? 'AES_GCM_CTR_V1' : 'unknown algorithm'
        return false
      })
      return true
    }
    return false
  })
  return { bounds, encryption }
}

function rowGroupBounds(cursor: Cursor): (RawBounds | undefined)[] {
  const columns: (RawBounds | undefined)[] = []
  readStruct(cursor, (id, type) => {
    if (id !== 1 || type !== LIST) return false
    readList(cursor, STRUCT, () => {
      let found: RawBounds | undefined
      readStruct(cursor, (chunkField, chunkType) => {
        if (chunkField !== 3 || chunkType !== STRUCT) return false
        readStruct(cursor, (metaField, metaType) => {
          if (metaField !== 12 || metaType !== STRUCT) return false
          found = statisticsBounds(cursor)
          return true
        })
        return true
      })
      columns.push(found)
    })
    return true
  })
  return columns
}

function statisticsBounds(cursor: Cursor): RawBounds | undefined {
  let min: Uint8Array | undefined
  let max: Uint8Array | undefined
  let minValue: Uint8Array | undefined
  let maxValue: Uint8Array | undefined
  readStruct(cursor, (id, type) => {
    if (type !== BINARY) return false
    if (id === 1) max = readBinary(cursor)
    else if (id === 2) min = readBinary(cursor)
    else if (id === 5) maxValue = readBinary(cursor)
    else if (id === 6) minValue = readBinary(cursor)
    else return false
    return true
  })
  min = minValue ?? min
  max = maxValue ?? max
  return min === undefined && max === undefined ? undefined : { min, max }
}

// ---------------------------------------------------------------------------
// Compact protocol, reading and skipping

interface Cursor {
  bytes: Uint8Array
  pos: number
}

const BOOLEAN_TRUE = 1
const BOOLEAN_FALSE = 2
const BYTE = 3
const I16 = 4
const I32 = 5
const I64 = 6
const DOUBLE = 7
const BINARY = 8
const LIST = 9
const SET = 10
const MAP = 11
const STRUCT = 12

function pastEnd(cursor: Cursor, wanted: number): Error {
  return new Error(`parquet footer read past end: ${wanted} bytes at offset ${cursor.pos} of ${cursor.bytes.length}`)
}

function readByte(cursor: Cursor): number {
  if (cursor.pos >= cursor.bytes.length) throw pastEnd(cursor, 1)
  return cursor.bytes[cursor.pos++]!
}

/** A varint that fits 32 bits (lengths, counts, field ids). */
function readVarint(cursor: Cursor): number {
  let result = 0
  for (let shift = 0; shift < 35; shift += 7) {
    const byte = readByte(cursor)
    result |= (byte & 0x7f) << shift
    if ((byte & 0x80) === 0) return result >>> 0
  }
  throw new Error(`parquet footer varint longer than 5 bytes at offset ${cursor.pos}`)
}

function skipVarint(cursor: Cursor): void {
  for (let n = 0; n < 10; n++) if ((readByte(cursor) & 0x80) === 0) return
  throw new Error(`parquet footer varint longer than 10 bytes at offset ${cursor.pos}`)
}

function advance(cursor: Cursor, length: number): void {
  if (length > cursor.bytes.length - cursor.pos) throw pastEnd(cursor, length)
  cursor.pos += length
}

function readBinary(cursor: Cursor): Uint8Array {
  const length = readVarint(cursor)
  const start = cursor.pos
  advance(cursor, length)
  return cursor.bytes.subarray(start, start + length)
}

/** Calls `field` for each field of a struct; a field it does not read (false) is skipped. */
function readStruct(cursor: Cursor, field: (id: number, type: number) => boolean): void {
  let lastId = 0
  for (;;) {
    const header = readByte(cursor)
    const type = header & 0x0f
    if (type === 0) return
    const delta = header >> 4
    let id = lastId + delta
    if (delta === 0) {
      const n = readVarint(cursor)
      id = (n >>> 1) ^ -(n & 1)
    }
    if (!field(id, type)) skip(cursor, type)
    lastId = id
  }
}

/** Calls `element` once per element of a list of `wanted` elements; a list of another type is skipped. */
function readList(cursor: Cursor, wanted: number, element: () => void): void {
  const header = readByte(cursor)
  const type = header & 0x0f
  let count = header >> 4
  if (count === 15) count = readVarint(cursor)
  if (count > cursor.bytes.length - cursor.pos) throw pastEnd(cursor, count)
  for (let i = 0; i < count; i++) {
    if (type === wanted) element()
    else skipElement(cursor, type)
  }
}

function skipElement(cursor: Cursor, type: number): void {
  // In lists and maps a boolean takes a whole byte.
  if (type === BOOLEAN_TRUE || type === BOOLEAN_FALSE) advance(cursor, 1)
  else skip(cursor, type)
}

function skip(cursor: Cursor, type: number): void {
  switch (type) {
    case BOOLEAN_TRUE:
    case BOOLEAN_FALSE:
      return
    case BYTE:
      return advance(cursor, 1)
    case I16:
    case I32:
    case I64:
      return skipVarint(cursor)
    case DOUBLE:
      return advance(cursor, 8)
    case BINARY:
      return advance(cursor, readVarint(cursor))
    case LIST:
    case SET:
      return readList(cursor, -1, () => {})
    case MAP: {
      const size = readVarint(cursor)
      if (size === 0) return
      const types = readByte(cursor)
      for (let i = 0; i < size; i++) {
        skipElement(cursor, types >> 4)
        skipElement(cursor, types & 0x0f)
      }
      return
    }
    case STRUCT:
      return readStruct(cursor, () => false)
    default:
      throw new Error(`parquet footer: unknown Thrift type ${type} at offset ${cursor.pos}`)
  }
}

/** The raw footer of an open source whose metadata is `metadata`. */
export async function readRawFooter(source: AsyncBuffer, metadata: FileMetaData): Promise<RawFooter> {
  return rawFooterOf(await footerBytes(source, metadata.metadata_length))
}
