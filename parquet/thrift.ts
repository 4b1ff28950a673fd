// Thrift compact protocol, decode only. Schema-less: a struct becomes a record
// keyed `field_<id>`, and callers name the fields they know.
//
//   field header   dddd tttt      d = field-id delta (0: zigzag i16 id follows)
//                                 t = type code (0 ends the struct)
//   list header    cccc tttt      c = element count (15: varint count follows)
//
// Byte values are views into the cursor's buffer, never copies.

import type { ByteCursor, ThriftRecord, ThriftValue } from './types'

const STOP = 0
const TRUE = 1
const FALSE = 2
const BYTE = 3
const I16 = 4
const I32 = 5
const I64 = 6
const DOUBLE = 7
const BINARY = 8
const LIST = 9
const STRUCT = 12

// Smallest number of bytes one list element of each type can take; a list
// count is checked against the bytes left before any element is decoded.
const MIN_ELEMENT_BYTES = [0, 1, 1, 1, 1, 1, 1, 8, 1, 1, 0, 0, 1]

// Field keys for small ids, made once: footers repeat the same dozen ids
// hundreds of thousands of times.
const FIELD_KEYS: `field_${number}`[] = []
for (let id = 0; id < 64; id++) FIELD_KEYS.push(`field_${id}`)

function fieldKey(id: number): `field_${number}` {
  return FIELD_KEYS[id] ?? `field_${id}`
}

function pastEnd(cursor: ByteCursor, wanted: number): Error {
  return new Error(
    `thrift read past end: ${wanted} bytes at offset ${cursor.offset}, view length ${cursor.view.byteLength}`,
  )
}

function readByte(cursor: ByteCursor): number {
  const { view, offset } = cursor
  if (offset >= view.byteLength) throw pastEnd(cursor, 1)
  cursor.offset = offset + 1
  return view.getUint8(offset)
}

/** Reads one struct up to its stop byte, or up to the end of the view. */
export function decodeThriftStruct(cursor: ByteCursor): ThriftRecord {
  const record: ThriftRecord = {}
  const end = cursor.view.byteLength
  let lastId = 0
  while (cursor.offset < end) {
    const header = readByte(cursor)
    const type = header & 0x0f
    if (type === STOP) break
    const delta = header >> 4
    const id = delta === 0 ? decodeZigzag(cursor) : lastId + delta
    record[fieldKey(id)] = decodeThriftValue(cursor, type)
    lastId = id
  }
  return record
}

/** Reads one value of the given compact type code. */
export function decodeThriftValue(cursor: ByteCursor, type: number): ThriftValue {
  switch (type) {
    case TRUE:
      return true
    case FALSE:
      return false
    case BYTE: {
      const { view, offset } = cursor
      if (offset >= view.byteLength) throw pastEnd(cursor, 1)
      cursor.offset = offset + 1
      return view.getInt8(offset)
    }
    case I16:
    case I32:
      return decodeZigzag(cursor)
    case I64:
      return decodeZigzag64(cursor)
    case DOUBLE: {
      const { view, offset } = cursor
      if (offset + 8 > view.byteLength) throw pastEnd(cursor, 8)
      cursor.offset = offset + 8
      return view.getFloat64(offset, true)
    }
    case BINARY:
      return decodeBinary(cursor)
    case LIST:
      return decodeList(cursor)
    case STRUCT:
      return decodeThriftStruct(cursor)
    default:
      throw new Error(`thrift unhandled type: ${type}`)
  }
}

function decodeBinary(cursor: ByteCursor): Uint8Array {
  const start = cursor.offset
  const length = decodeVarint(cursor)
  const { view, offset } = cursor
  // A forged length fails here, before anything is sized by it.
  if (length < 0 || length > view.byteLength - offset) {
    throw new Error(
      `thrift binary length ${length >>> 0} at offset ${start} exceeds the ${view.byteLength - offset} bytes left`,
    )
  }
  cursor.offset = offset + length
  return new Uint8Array(view.buffer, view.byteOffset + offset, length)
}

function decodeList(cursor: ByteCursor): ThriftValue[] {
  const start = cursor.offset
  const header = readByte(cursor)
  const type = header & 0x0f
  let count = header >> 4
  if (count === 15) count = decodeVarint(cursor)
  const minBytes = MIN_ELEMENT_BYTES[type]
  if (type === STOP || !minBytes) throw new Error(`thrift unhandled type: ${type}`)
  const left = cursor.view.byteLength - cursor.offset
  if (count < 0 || count * minBytes > left) {
    throw new Error(`thrift list of ${count >>> 0} elements at offset ${start} exceeds the ${left} bytes left`)
  }
  const list: ThriftValue[] = new Array(count)
  if (type === TRUE || type === FALSE) {
    // In lists a boolean takes a whole byte: 1 is true, anything else false.
    const { view, offset } = cursor
    for (let i = 0; i < count; i++) list[i] = view.getUint8(offset + i) === 1
    cursor.offset = offset + count
  } else {
    for (let i = 0; i < count; i++) list[i] = decodeThriftValue(cursor, type)
  }
  return list
}

/**
 * Unsigned LEB128 into a 32-bit two's-complement number. Bits from 32 up are
 * dropped (the 5-byte form of 4294967295 gives -1); a sixth byte is an error.
 */
export function decodeVarint(cursor: ByteCursor): number {
  const { view } = cursor
  const end = view.byteLength
  let offset = cursor.offset
  let result = 0
  let shift = 0
  while (true) {
    if (offset >= end) {
      throw new Error(`varint runs past end of buffer at offset ${offset} (length ${end})`)
    }
    const byte = view.getUint8(offset++)
    result |= (byte & 0x7f) << shift
    if (!(byte & 0x80)) break
    shift += 7
    if (shift >= 35) throw new Error(`varint longer than 5 bytes at offset ${cursor.offset}`)
  }
  cursor.offset = offset
  return result
}

/** Unsigned LEB128 into an unsigned 64-bit bigint; an eleventh byte is an error. */
export function decodeVarint64(cursor: ByteCursor): bigint {
  const low = readVarint64(cursor)
  return typeof low === 'number' ? BigInt(low) : low
}

/** A 32-bit zigzag varint: 0→0, 1→-1, 2→1, 3→-2, ... */
export function decodeZigzag(cursor: ByteCursor): number {
  const n = decodeVarint(cursor)
  return (n >>> 1) ^ -(n & 1)
}

/** A 64-bit zigzag varint into a signed 64-bit bigint. */
export function decodeZigzag64(cursor: ByteCursor): bigint {
  const n = readVarint64(cursor)
  if (typeof n === 'number') {
    // Exact in doubles below 2^53: spares bigint arithmetic for the common
    // offsets, sizes and counts of a footer.
    return BigInt(n % 2 === 1 ? -(n + 1) / 2 : n / 2)
  }
  return BigInt.asIntN(64, (n >> 1n) ^ -(n & 1n))
}

// Reads a 64-bit varint as a plain number while it stays below 2^49 (seven
// groups), switching to bigint only for longer encodings.
function readVarint64(cursor: ByteCursor): number | bigint {
  const { view } = cursor
  const end = view.byteLength
  const start = cursor.offset
  let offset = start
  let value = 0
  let scale = 1
  for (let i = 0; i < 7; i++) {
    if (offset >= end) {
      throw new Error(`varint runs past end of buffer at offset ${offset} (length ${end})`)
    }
    const byte = view.getUint8(offset++)
    value += (byte & 0x7f) * scale
    if (!(byte & 0x80)) {
      cursor.offset = offset
      return value
    }
    scale *= 128
  }
  let big = BigInt(value)
  let shift = 49n
  for (let i = 7; i < 10; i++) {
    if (offset >= end) {
      throw new Error(`varint runs past end of buffer at offset ${offset} (length ${end})`)
    }
    const byte = view.getUint8(offset++)
    big |= BigInt(byte & 0x7f) << shift
    if (!(byte & 0x80)) {
      cursor.offset = offset
      return BigInt.asUintN(64, big)
    }
    shift += 7n
  }
  throw new Error(`varint longer than 10 bytes at offset ${start}`)
}
