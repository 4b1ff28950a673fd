// One encoded Variant value. Header byte: bits 0-1 the basic type, bits 2-7
// the value header; then the body.
//
//   0 primitive     value header = primitive type id (table in readPrimitive)
//   1 short string  value header = length 0..63, then UTF-8 bytes
//   2 object        value header: bits 0-1 offset size - 1, bits 2-3 id size - 1, bit 4 large
//                   count (4 bytes if large, else 1), count field ids,
//                   count + 1 offsets, then the values
//   3 array         value header: bits 0-1 offset size - 1, bit 2 large
//                   count, count + 1 offsets, then the values
//
// Offsets count from the first byte after the offset list; the last one is the
// size of all values. Everything little-endian and unsigned unless noted. Every
// read is checked against the end of the enclosing value, so a forged offset or
// length fails instead of reading a neighbour's bytes.
import type { ByteCursor, ParquetValue, ValueParsers } from '../types'
import { scaleDecimal, standardParsers } from '../parsers'
import type { VariantMetadata } from './variantMetadata'
import { setRecordEntry, type ValueRecord } from './variantRecord'

const utf8 = new TextDecoder('utf-8')

/** Decodes the value at the cursor and leaves the cursor after it. */
export function decodeVariantValue(
  cursor: ByteCursor,
  metadata: VariantMetadata,
  parsers: ValueParsers = standardParsers,
): ParquetValue {
  return readValue(cursor, cursor.view.byteLength, metadata, parsers)
}

function need(cursor: ByteCursor, end: number, size: number): void {
  if (cursor.offset + size > end) {
    throw new Error(
      `parquet variant value needs ${size} bytes at offset ${cursor.offset}, only ${Math.max(end - cursor.offset, 0)} remain`,
    )
  }
}

function readUnsignedAt(view: DataView, at: number, size: number): number {
  switch (size) {
    case 1:
      return view.getUint8(at)
    case 2:
      return view.getUint16(at, true)
    case 3:
      return view.getUint16(at, true) + view.getUint8(at + 2) * 65536
    default:
      return view.getUint32(at, true)
  }
}

function bytesAt(view: DataView, at: number, length: number): Uint8Array {
  return new Uint8Array(view.buffer, view.byteOffset + at, length)
}

function readValue(cursor: ByteCursor, end: number, metadata: VariantMetadata, parsers: ValueParsers): ParquetValue {
  need(cursor, end, 1)
  const header = cursor.view.getUint8(cursor.offset++)
  const valueHeader = header >> 2
  switch (header & 3) {
    case 0:
      return readPrimitive(cursor, end, valueHeader, parsers)
    case 1: {
      need(cursor, end, valueHeader)
      const text = utf8.decode(bytesAt(cursor.view, cursor.offset, valueHeader))
      cursor.offset += valueHeader
      return text
    }
    case 2:
      return readObject(cursor, end, valueHeader, metadata, parsers)
    default:
      return readArray(cursor, end, valueHeader, metadata, parsers)
  }
}

/**
 * Reads the count and offset list shared by objects and arrays and checks that
 * every value lies within the enclosing value. Returns where the values start.
 */
function readOffsets(
  cursor: ByteCursor,
  end: number,
  large: boolean,
  idSize: number,
  offsetSize: number,
  kind: string,
): { count: number; idsAt: number; offsets: number[]; valuesAt: number; size: number } {
  const countSize = large ? 4 : 1
  need(cursor, end, countSize)
  const count = readUnsignedAt(cursor.view, cursor.offset, countSize)
  cursor.offset += countSize
  // Checked before allocating, so a forged count cannot exceed the bytes present.
  need(cursor, end, count * idSize + (count + 1) * offsetSize)
  const idsAt = cursor.offset
  const offsetsAt = idsAt + count * idSize
  const valuesAt = offsetsAt + (count + 1) * offsetSize
  const size = readUnsignedAt(cursor.view, offsetsAt + count * offsetSize, offsetSize)
  if (valuesAt + size > end) {
    throw new Error(`parquet variant ${kind} of ${size} value bytes at offset ${valuesAt} runs past its end ${end}`)
  }
  const offsets = new Array<number>(count)
  for (let i = 0; i < count; i++) {
    const offset = readUnsignedAt(cursor.view, offsetsAt + i * offsetSize, offsetSize)
    if (offset >= size) {
      throw new Error(`parquet variant ${kind} element ${i} offset ${offset} beyond its ${size} value bytes`)
    }
    offsets[i] = offset
  }
  return { count, idsAt, offsets, valuesAt, size }
}

function readObject(
  cursor: ByteCursor,
  end: number,
  valueHeader: number,
  metadata: VariantMetadata,
  parsers: ValueParsers,
): ValueRecord {
  const offsetSize = (valueHeader & 3) + 1
  const idSize = ((valueHeader >> 2) & 3) + 1
  const large = (valueHeader & 0x10) !== 0
  const { count, idsAt, offsets, valuesAt, size } = readOffsets(cursor, end, large, idSize, offsetSize, 'object')
  const { dictionary } = metadata
  const valuesEnd = valuesAt + size
  const record: ValueRecord = {}
  for (let i = 0; i < count; i++) {
    const id = readUnsignedAt(cursor.view, idsAt + i * idSize, idSize)
    const name = dictionary[id]
    if (name === undefined) {
      throw new Error(`parquet variant field id ${id} outside the dictionary of ${dictionary.length} names`)
    }
    cursor.offset = valuesAt + offsets[i]!
    setRecordEntry(record, name, readValue(cursor, valuesEnd, metadata, parsers))
  }
  cursor.offset = valuesEnd
  return record
}

function readArray(
  cursor: ByteCursor,
  end: number,
  valueHeader: number,
  metadata: VariantMetadata,
  parsers: ValueParsers,
): ParquetValue[] {
  const offsetSize = (valueHeader & 3) + 1
  const large = (valueHeader & 4) !== 0
  const { count, offsets, valuesAt, size } = readOffsets(cursor, end, large, 0, offsetSize, 'array')
  const valuesEnd = valuesAt + size
  const list = new Array<ParquetValue>(count)
  for (let i = 0; i < count; i++) {
    cursor.offset = valuesAt + offsets[i]!
    list[i] = readValue(cursor, valuesEnd, metadata, parsers)
  }
  cursor.offset = valuesEnd
  return list
}

/** Unscaled value over 10^scale, as DECIMAL columns are scaled. */
function readDecimal(cursor: ByteCursor, end: number, width: number): number {
  need(cursor, end, 1 + width)
  const { view } = cursor
  const scale = view.getUint8(cursor.offset)
  const at = cursor.offset + 1
  cursor.offset = at + width
  if (width === 4) return scaleDecimal(view.getInt32(at, true), scale)
  if (width === 8) return scaleDecimal(Number(view.getBigInt64(at, true)), scale)
  // 16 bytes: low half unsigned, high half signed; rounded to a double once.
  const unscaled = (view.getBigInt64(at + 8, true) << 64n) | view.getBigUint64(at, true)
  return scaleDecimal(Number(unscaled), scale)
}

function readInt64(cursor: ByteCursor, end: number): bigint {
  need(cursor, end, 8)
  const value = cursor.view.getBigInt64(cursor.offset, true)
  cursor.offset += 8
  return value
}

function readLengthPrefixed(cursor: ByteCursor, end: number): Uint8Array {
  need(cursor, end, 4)
  const length = cursor.view.getUint32(cursor.offset, true)
  cursor.offset += 4
  need(cursor, end, length)
  const bytes = bytesAt(cursor.view, cursor.offset, length)
  cursor.offset += length
  return bytes
}

function uuidText(bytes: Uint8Array): string {
  let hex = ''
  for (let i = 0; i < 16; i++) {
    if (i === 4 || i === 6 || i === 8 || i === 10) hex += '-'
    hex += bytes[i]!.toString(16).padStart(2, '0')
  }
  return hex
}

function readPrimitive(cursor: ByteCursor, end: number, typeId: number, parsers: ValueParsers): ParquetValue {
  const { view } = cursor
  const at = cursor.offset
  switch (typeId) {
    case 0: // null
      return null
    case 1: // true
      return true
    case 2: // false
      return false
    case 3: // int8
      need(cursor, end, 1)
      cursor.offset += 1
      return view.getInt8(at)
    case 4: // int16
      need(cursor, end, 2)
      cursor.offset += 2
      return view.getInt16(at, true)
    case 5: // int32
      need(cursor, end, 4)
      cursor.offset += 4
      return view.getInt32(at, true)
    case 6: // int64
      return readInt64(cursor, end)
    case 7: // double
      need(cursor, end, 8)
      cursor.offset += 8
      return view.getFloat64(at, true)
    case 8: // decimal4
      return readDecimal(cursor, end, 4)
    case 9: // decimal8
      return readDecimal(cursor, end, 8)
    case 10: // decimal16
      return readDecimal(cursor, end, 16)
    case 11: // date, days since 1970-01-01
      need(cursor, end, 4)
      cursor.offset += 4
      return parsers.dateFromDays(view.getInt32(at, true))
    case 12: // timestamp, microseconds, UTC
    case 13: // timestamp without time zone, microseconds
      return parsers.timestampFromMicroseconds(readInt64(cursor, end))
    case 14: // float
      need(cursor, end, 4)
      cursor.offset += 4
      return view.getFloat32(at, true)
    case 15: // binary: a view into the page, not a copy
      return readLengthPrefixed(cursor, end)
    case 16: // string
      return utf8.decode(readLengthPrefixed(cursor, end))
    case 17: // time without time zone, microseconds: left as the count
      return readInt64(cursor, end)
    case 18: // timestamp, nanoseconds, UTC
    case 19: // timestamp without time zone, nanoseconds
      return parsers.timestampFromNanoseconds(readInt64(cursor, end))
    case 20: // uuid
      need(cursor, end, 16)
      cursor.offset += 16
      return uuidText(bytesAt(view, at, 16))
    default:
      throw new Error(`parquet unsupported variant primitive type: ${typeId}`)
  }
}
