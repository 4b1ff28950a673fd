// PLAIN encoding: values stored back to back.
//
//   BOOLEAN               1 bit each, least significant bit first
//   INT32 / FLOAT         4 bytes little-endian
//   INT64 / DOUBLE        8 bytes little-endian
//   INT96                 8 bytes nanoseconds of the day + 4 bytes Julian day (signed)
//   BYTE_ARRAY            4-byte little-endian length, then the bytes
//   FIXED_LEN_BYTE_ARRAY  type_length bytes
//
// Numeric values come back as typed arrays over the page buffer when its
// address allows, and byte strings as views of it: the page buffer lives as
// long as any value that views it.

import type { ByteCursor, DecodedArray, ParquetType } from '../types'

/** Values [start, end) of a page's values, the only ones a caller will read. */
export interface PlainRange {
  start: number
  end: number
}

/**
 * Decodes `count` PLAIN values of the physical type; the cursor moves past
 * them. With `keep`, booleans and byte strings are built only for that range
 * (all lengths are still checked) and the result holds just those values.
 */
export function decodePlain(
  cursor: ByteCursor,
  physicalType: ParquetType | undefined,
  count: number,
  typeLength?: number,
  keep?: PlainRange,
): DecodedArray {
  if (count === 0) return []
  if (!Number.isSafeInteger(count) || count < 0) {
    throw new Error(`parquet invalid value count ${count}`)
  }
  switch (physicalType) {
    case 'BOOLEAN':
      return decodeBooleans(cursor, count, keep)
    case 'INT32': {
      const at = numericBytes(cursor, count, 4, physicalType)
      return new Int32Array(at.buffer, at.byteOffset, count)
    }
    case 'INT64': {
      const at = numericBytes(cursor, count, 8, physicalType)
      return new BigInt64Array(at.buffer, at.byteOffset, count)
    }
    case 'FLOAT': {
      const at = numericBytes(cursor, count, 4, physicalType)
      return new Float32Array(at.buffer, at.byteOffset, count)
    }
    case 'DOUBLE': {
      const at = numericBytes(cursor, count, 8, physicalType)
      return new Float64Array(at.buffer, at.byteOffset, count)
    }
    case 'INT96':
      return decodeInt96(cursor, count)
    case 'BYTE_ARRAY':
      return decodeByteArrays(cursor, count, keep)
    case 'FIXED_LEN_BYTE_ARRAY':
      return decodeFixedLength(cursor, count, typeLength)
    default:
      throw new Error(`parquet unhandled type: ${physicalType}`)
  }
}

/** Fails unless `byteCount` bytes remain after the cursor. */
function requireBytes(cursor: ByteCursor, byteCount: number, what: string): void {
  const remaining = cursor.view.byteLength - cursor.offset
  if (byteCount > remaining) {
    throw new Error(
      `parquet ${what} needs ${byteCount} bytes at offset ${cursor.offset}, ${Math.max(remaining, 0)} remain`,
    )
  }
}

/**
 * The buffer and byte offset of `count` values of `width` bytes, taken in place
 * when aligned to the width, else copied once into a buffer of their own.
 */
function numericBytes(
  cursor: ByteCursor,
  count: number,
  width: number,
  type: string,
): { buffer: ArrayBufferLike; byteOffset: number } {
  const byteCount = count * width
  requireBytes(cursor, byteCount, `${count} ${type} values`)
  const { view } = cursor
  const start = view.byteOffset + cursor.offset
  cursor.offset += byteCount
  if (start % width === 0) return { buffer: view.buffer, byteOffset: start }
  const copy = new Uint8Array(byteCount)
  copy.set(new Uint8Array(view.buffer, start, byteCount))
  return { buffer: copy.buffer, byteOffset: 0 }
}

function decodeBooleans(cursor: ByteCursor, count: number, keep?: PlainRange): boolean[] {
  const byteCount = Math.ceil(count / 8)
  requireBytes(cursor, byteCount, `${count} BOOLEAN values`)
  const bytes = new Uint8Array(cursor.view.buffer, cursor.view.byteOffset + cursor.offset, byteCount)
  const start = keep ? Math.min(keep.start, count) : 0
  const end = keep ? Math.min(Math.max(keep.end, start), count) : count
  const values = new Array<boolean>(end - start)
  for (let i = start; i < end; i++) values[i - start] = ((bytes[i >>> 3]! >>> (i & 7)) & 1) === 1
  cursor.offset += byteCount
  return values
}

/** 96-bit integers: the Julian day as the high 32 bits, the nanoseconds as the low 64. */
function decodeInt96(cursor: ByteCursor, count: number): bigint[] {
  requireBytes(cursor, count * 12, `${count} INT96 values`)
  const { view } = cursor
  const values = new Array<bigint>(count)
  let offset = cursor.offset
  for (let i = 0; i < count; i++) {
    const low = view.getBigUint64(offset, true)
    const high = view.getInt32(offset + 8, true)
    values[i] = (BigInt(high) << 64n) | low
    offset += 12
  }
  cursor.offset = offset
  return values
}

function decodeByteArrays(cursor: ByteCursor, count: number, keep?: PlainRange): Uint8Array[] {
  // Each value takes at least its 4-byte length: a forged count fails here,
  // before anything of its size is allocated.
  requireBytes(cursor, count * 4, `${count} BYTE_ARRAY values`)
  const { view } = cursor
  // Views outside the kept range are not made: a million of them cost more
  // in garbage collection than the walk itself.
  const first = keep ? Math.min(keep.start, count) : 0
  const last = keep ? Math.min(Math.max(keep.end, first), count) : count
  const values = new Array<Uint8Array>(last - first)
  const end = view.byteLength
  let offset = cursor.offset
  for (let i = 0; i < count; i++) {
    if (offset + 4 > end) {
      throw new Error(`parquet BYTE_ARRAY value ${i} length at offset ${offset} past end ${end}`)
    }
    const length = view.getUint32(offset, true)
    offset += 4
    if (length > end - offset) {
      throw new Error(
        `parquet BYTE_ARRAY value ${i} of ${length} bytes at offset ${offset} exceeds ${end - offset} remaining`,
      )
    }
    if (i >= first && i < last) values[i - first] = new Uint8Array(view.buffer, view.byteOffset + offset, length)
    offset += length
  }
  cursor.offset = offset
  return values
}

function decodeFixedLength(cursor: ByteCursor, count: number, typeLength: number | undefined): Uint8Array[] {
  if (!typeLength) throw new Error('parquet missing fixed length')
  if (!Number.isSafeInteger(typeLength) || typeLength < 0) {
    throw new Error(`parquet invalid fixed length ${typeLength}`)
  }
  requireBytes(cursor, count * typeLength, `${count} FIXED_LEN_BYTE_ARRAY values of ${typeLength} bytes`)
  const { view } = cursor
  const values = new Array<Uint8Array>(count)
  let start = view.byteOffset + cursor.offset
  for (let i = 0; i < count; i++) {
    values[i] = new Uint8Array(view.buffer, start, typeLength)
    start += typeLength
  }
  cursor.offset += count * typeLength
  return values
}
