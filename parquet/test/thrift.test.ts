import { describe, expect, it } from 'vitest'
import {
  decodeThriftStruct,
  decodeThriftValue,
  decodeVarint,
  decodeVarint64,
  decodeZigzag,
  decodeZigzag64,
} from '../thrift'
import type { ByteCursor } from '../types'

function cursorOf(bytes: number[], offset = 0): ByteCursor {
  return { view: new DataView(new Uint8Array(bytes).buffer), offset }
}

describe('decodeThriftStruct', () => {
  it('reads a lone stop byte as an empty record', () => {
    const cursor = cursorOf([0x00, 0x99])
    expect(decodeThriftStruct(cursor)).toEqual({})
    expect(cursor.offset).toBe(1)
  })

  it('decodes one field of every value type', () => {
    const cursor = cursorOf([
      0x11, //                  delta 1, true                 -> field_1
      0x12, //                  delta 1, false                -> field_2
      0x13, 0xfe, //            delta 1, byte -2              -> field_3
      0x14, 0x03, //            delta 1, i16 zigzag 3 = -2    -> field_4
      0x15, 0xac, 0x02, //      delta 1, i32 zigzag 300 = 150 -> field_5
      0x16, 0x01, //            delta 1, i64 zigzag 1 = -1    -> field_6
      0x17, 0, 0, 0, 0, 0, 0, 0xf8, 0x3f, // delta 1, double 1.5 -> field_7
      0x18, 0x02, 0x68, 0x69, // delta 1, binary "hi"         -> field_8
      0x19, 0x25, 0x02, 0x04, // delta 1, list of 2 i32: 1, 2 -> field_9
      0x3c, 0x15, 0x0e, 0x00, // delta 3, struct {1: i32 7}   -> field_12
      0x00,
    ])
    const record = decodeThriftStruct(cursor)
    expect(record).toEqual({
      field_1: true,
      field_2: false,
      field_3: -2,
      field_4: -2,
      field_5: 150,
      field_6: -1n,
      field_7: 1.5,
      field_8: new Uint8Array([0x68, 0x69]),
      field_9: [1, 2],
      field_12: { field_1: 7 },
    })
    expect(cursor.offset).toBe(cursor.view.byteLength)
  })

  it('keeps i64 a bigint, exactly, beyond 2^53', () => {
    // zigzag(2^60 + 1) = 2^61 + 2: groups of 7 bits, low first
    const n = (1n << 61n) + 2n
    const bytes: number[] = [0x16]
    for (let v = n; ; v >>= 7n) {
      if (v < 0x80n) { bytes.push(Number(v)); break }
      bytes.push(Number(v & 0x7fn) | 0x80)
    }
    bytes.push(0)
    expect(decodeThriftStruct(cursorOf(bytes))).toEqual({ field_1: (1n << 60n) + 1n })
    // The most negative value: zigzag 2^64 - 1, ten bytes
    const min = [0x16, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01, 0x00]
    expect(decodeThriftStruct(cursorOf(min)).field_1).toBe(-(1n << 63n))
  })

  it('reads a long-form field id and counts following deltas from it', () => {
    const cursor = cursorOf([
      0x08, 0x20, 0x01, 0x41, // delta 0 binary, zigzag id 0x20 = 16, "A" -> field_16
      0x15, 0x04, //             delta 1 i32 2 -> field_17
      0x00,
    ])
    expect(decodeThriftStruct(cursor)).toEqual({ field_16: new Uint8Array([0x41]), field_17: 2 })
  })

  it('restarts field ids in a nested struct and resumes the outer count after it', () => {
    const bytes = [
      0x5c, //       delta 5, struct -> field_5
      0x15, 0x02, // inner delta 1 -> field_1 = 1
      0x00,
      0x15, 0x04, // outer delta 1 -> field_6 = 2
      0x00,
    ]
    expect(decodeThriftStruct(cursorOf(bytes))).toEqual({ field_5: { field_1: 1 }, field_6: 2 })
  })

  it('decodes two structs in a row independently', () => {
    const cursor = cursorOf([0x35, 0x02, 0x00, 0x15, 0x04, 0x00])
    expect(decodeThriftStruct(cursor)).toEqual({ field_3: 1 })
    expect(decodeThriftStruct(cursor)).toEqual({ field_1: 2 })
  })

  it('lets a repeated field id replace the earlier value', () => {
    // field 1 = 1, then delta 0 long form id 1 = 5
    expect(decodeThriftStruct(cursorOf([0x15, 0x02, 0x05, 0x02, 0x0a, 0x00]))).toEqual({ field_1: 5 })
  })

  it('ends without error at the end of the view when no stop byte comes', () => {
    const cursor = cursorOf([0x15, 0x02])
    expect(decodeThriftStruct(cursor)).toEqual({ field_1: 1 })
    expect(cursor.offset).toBe(2)
  })

  it('returns binary values as views of the same buffer', () => {
    const bytes = new Uint8Array([0x18, 0x03, 1, 2, 3, 0x00])
    const value = decodeThriftStruct({ view: new DataView(bytes.buffer), offset: 0 }).field_1 as Uint8Array
    expect(value.buffer).toBe(bytes.buffer)
    expect(value.byteOffset).toBe(2)
  })

  it('fails on an unknown field of type map although nobody asked for it', () => {
    expect(() => decodeThriftStruct(cursorOf([0x15, 0x02, 0x1b, 0x00, 0x00]))).toThrow(
      new Error('thrift unhandled type: 11'),
    )
  })
})

describe('lists', () => {
  it('reads booleans one byte each: 1 is true, anything else false', () => {
    // header 0x31: 3 elements of type 1; bytes 01 02 00
    expect(decodeThriftValue(cursorOf([0x31, 0x01, 0x02, 0x00]), 9)).toEqual([true, false, false])
  })

  it('reads a varint count after a count nibble of 15', () => {
    const elements = Array.from({ length: 20 }, (_, i) => i * 2) // zigzag of 0..19
    const list = decodeThriftValue(cursorOf([0xf5, 20, ...elements]), 9)
    expect(list).toEqual(Array.from({ length: 20 }, (_, i) => i))
  })

  it('decodes lists of structs and lists of lists', () => {
    // list of 2 structs: {1: i32 1}, {}
    expect(decodeThriftValue(cursorOf([0x2c, 0x15, 0x02, 0x00, 0x00]), 9)).toEqual([{ field_1: 1 }, {}])
    // list of 2 lists of i8: [5], [-1, 7]
    expect(decodeThriftValue(cursorOf([0x29, 0x13, 0x05, 0x23, 0xff, 0x07]), 9)).toEqual([[5], [-1, 7]])
  })

  it('reads a list of doubles and of binaries', () => {
    expect(decodeThriftValue(cursorOf([0x17, 0, 0, 0, 0, 0, 0, 0xf0, 0xbf]), 9)).toEqual([-1])
    expect(decodeThriftValue(cursorOf([0x28, 0x00, 0x01, 0x7a]), 9)).toEqual([
      new Uint8Array([]),
      new Uint8Array([0x7a]),
    ])
  })
})

describe('varints and zigzag', () => {
  it.each([
    [[0x00], 0],
    [[0x7f], 127],
    [[0x80, 0x01], 128],
    [[0xac, 0x02], 300],
    [[0xff, 0xff, 0xff, 0xff, 0x07], 2147483647],
    [[0xff, 0xff, 0xff, 0xff, 0x0f], -1], // 4294967295 wraps to 32-bit -1
    [[0xff, 0xff, 0xff, 0xff, 0x7f], -1], // bits from 32 up are dropped
  ])('decodeVarint %j = %d', (bytes, value) => {
    const cursor = cursorOf(bytes)
    expect(decodeVarint(cursor)).toBe(value)
    expect(cursor.offset).toBe(bytes.length)
  })

  it.each([
    [[0x00], 0],
    [[0x01], -1],
    [[0x02], 1],
    [[0x03], -2],
    [[0xfe, 0xff, 0xff, 0xff, 0x0f], 2147483647],
    [[0xff, 0xff, 0xff, 0xff, 0x0f], -2147483648],
  ])('decodeZigzag %j = %d', (bytes, value) => {
    expect(decodeZigzag(cursorOf(bytes))).toBe(value)
  })

  it.each([
    [[0x00], 0n],
    [[0x80, 0x80, 0x80, 0x80, 0x10], 1n << 32n],
    [[0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01], (1n << 64n) - 1n],
  ])('decodeVarint64 %j = %d', (bytes, value) => {
    const cursor = cursorOf(bytes)
    expect(decodeVarint64(cursor)).toBe(value)
    expect(cursor.offset).toBe(bytes.length)
  })

  it.each([
    [[0x01], -1n],
    [[0x80, 0x80, 0x80, 0x80, 0x20], 1n << 32n],
    [[0xfe, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01], (1n << 63n) - 1n],
    [[0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f], -(1n << 55n)], // eight bytes, zigzag 2^56 - 1
  ])('decodeZigzag64 %j = %d', (bytes, value) => {
    expect(decodeZigzag64(cursorOf(bytes))).toBe(value)
  })
})

describe('malformed input', () => {
  it.each([
    ['set field', [0x1a, 0x00], 'thrift unhandled type: 10'],
    ['map field', [0x1b, 0x00], 'thrift unhandled type: 11'],
    ['type 13', [0x1d], 'thrift unhandled type: 13'],
    ['type 14', [0x1e], 'thrift unhandled type: 14'],
    ['type 15', [0x1f], 'thrift unhandled type: 15'],
    ['list of sets', [0x19, 0x1a, 0x00], 'thrift unhandled type: 10'],
    ['list of maps', [0x19, 0x0b], 'thrift unhandled type: 11'],
    ['list of type 0', [0x19, 0x10, 0x00], 'thrift unhandled type: 0'],
    ['list of type 14', [0x19, 0x0e], 'thrift unhandled type: 14'],
  ])('%s fails with the unhandled type message', (_, bytes, message) => {
    expect(() => decodeThriftStruct(cursorOf(bytes))).toThrow(new Error(message))
  })

  it.each([
    ['header of long-form id', [0x05]],
    ['byte', [0x13]],
    ['i32 varint cut mid-way', [0x15, 0x80]],
    ['i64 varint cut after eight bytes', [0x16, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80]],
    ['double', [0x17, 0, 0, 0, 0, 0, 0, 0]],
    ['binary body', [0x18, 0x05, 0x61, 0x62]],
    ['binary length', [0x18]],
    ['list header', [0x19]],
    ['list elements', [0x19, 0x35, 0x02]],
    ['boolean list', [0x19, 0x21, 0x01]],
    ['double list', [0x19, 0x17, 0, 0, 0]],
    ['nested struct field', [0x1c, 0x15]],
  ])('reading past the end (%s) throws', (_, bytes) => {
    expect(() => decodeThriftStruct(cursorOf(bytes))).toThrow(Error)
  })

  it('refuses a varint longer than its width', () => {
    expect(() => decodeVarint(cursorOf([0x80, 0x80, 0x80, 0x80, 0x80, 0x00]))).toThrow(/longer than 5 bytes/)
    expect(() => decodeZigzag64(cursorOf([...Array(10).fill(0x80), 0x00]))).toThrow(/longer than 10 bytes/)
  })

  it.each([
    // binary length 0x7fffffff, then two bytes
    ['binary', [0x18, 0xff, 0xff, 0xff, 0xff, 0x07, 0x00, 0x00], /binary length 2147483647 .* exceeds the 2 bytes left/],
    // binary length with bit 31 set (negative as a 32-bit varint)
    ['negative binary', [0x18, 0xff, 0xff, 0xff, 0xff, 0x0f], /binary length 4294967295/],
    // list of 2^31 - 1 structs, then nothing
    ['struct list', [0x19, 0xfc, 0xff, 0xff, 0xff, 0xff, 0x07], /list of 2147483647 elements .* exceeds the 0 bytes left/],
    // list of 3 doubles with 16 bytes left
    ['double list', [0x19, 0x37, ...Array(16).fill(0)], /list of 3 elements .* exceeds the 16 bytes left/],
  ])('a huge declared %s length fails before allocating', (_, bytes, message) => {
    expect(() => decodeThriftStruct(cursorOf(bytes))).toThrow(message)
  })

  it('throws for a value type outside the table', () => {
    expect(() => decodeThriftValue(cursorOf([0x00]), 0)).toThrow(new Error('thrift unhandled type: 0'))
    expect(() => decodeThriftValue(cursorOf([0x00]), 10)).toThrow(new Error('thrift unhandled type: 10'))
  })
})
