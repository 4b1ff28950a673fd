import { describe, expect, it } from 'vitest'
import type { ByteCursor } from '../../types'
import { decodePlain } from '../plain'

/** A cursor over `bytes` placed at `start` bytes into a fresh buffer. */
function cursorAt(bytes: number[], start = 0): ByteCursor {
  const buffer = new Uint8Array(start + bytes.length)
  buffer.set(bytes, start)
  return { view: new DataView(buffer.buffer, start), offset: 0 }
}

const utf8 = (text: string) => Array.from(new TextEncoder().encode(text))
const text = (bytes: unknown) => new TextDecoder().decode(bytes as Uint8Array)

describe('decodePlain', () => {
  it('reads 10 booleans from 2 bytes, least significant bit first', () => {
    // 0b10100101 0b00000010: values 0..7 = 1,0,1,0,0,1,0,1; values 8, 9 = bits 0, 1 of byte 2
    const cursor = cursorAt([0b10100101, 0b00000010, 0xff])
    expect(decodePlain(cursor, 'BOOLEAN', 10)).toEqual([
      true, false, true, false, false, true, false, true, false, true,
    ])
    expect(cursor.offset).toBe(2)
  })

  it.each([
    ['INT32', [0x01, 0, 0, 0, 0xff, 0xff, 0xff, 0xff], Int32Array, [1, -1]],
    ['INT64', [2, 0, 0, 0, 0, 0, 0, 0, 0xfe, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff], BigInt64Array, [2n, -2n]],
    ['FLOAT', [0, 0, 0xc0, 0x3f, 0, 0, 0x20, 0xc1], Float32Array, [1.5, -10]],
    ['DOUBLE', [0, 0, 0, 0, 0, 0, 0xf8, 0x3f, 0, 0, 0, 0, 0, 0, 0x24, 0xc0], Float64Array, [1.5, -10]],
  ] as const)('reads %s little-endian at aligned and odd offsets alike', (type, bytes, kind, values) => {
    for (const start of [0, 8, 3]) {
      const cursor = cursorAt([...bytes], start)
      const result = decodePlain(cursor, type, 2)
      expect(result).toBeInstanceOf(kind)
      expect(Array.from(result as ArrayLike<unknown>)).toEqual(values)
      expect(cursor.offset).toBe(bytes.length)
    }
  })

  it('views the page buffer when aligned and copies it once when not', () => {
    const aligned = cursorAt([7, 0, 0, 0], 8)
    const inPlace = decodePlain(aligned, 'INT32', 1) as Int32Array
    expect(inPlace.buffer).toBe(aligned.view.buffer)
    const odd = cursorAt([7, 0, 0, 0], 5)
    const copied = decodePlain(odd, 'INT32', 1) as Int32Array
    expect(copied.buffer).not.toBe(odd.view.buffer)
    expect(copied[0]).toBe(7)
  })

  it('builds 96-bit integers with the day in the high 32 bits', () => {
    // nanoseconds 3600000000000 = 0x0000_0346_30b8_a000, Julian day 2440589 = 0x0025_3d8d
    const cursor = cursorAt([0x00, 0xa0, 0xb8, 0x30, 0x46, 0x03, 0x00, 0x00, 0x8d, 0x3d, 0x25, 0x00])
    expect(decodePlain(cursor, 'INT96', 1)).toEqual([(2440589n << 64n) | 3600000000000n])
    expect(cursor.offset).toBe(12)
  })

  it('keeps a negative INT96 day signed', () => {
    const cursor = cursorAt([1, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff])
    expect(decodePlain(cursor, 'INT96', 1)).toEqual([(-1n << 64n) | 1n])
  })

  it('reads byte arrays as views of the page', () => {
    const cursor = cursorAt([3, 0, 0, 0, ...utf8('abc'), 0, 0, 0, 0, 2, 0, 0, 0, ...utf8('de')], 1)
    const values = decodePlain(cursor, 'BYTE_ARRAY', 3) as Uint8Array[]
    expect(values.map(text)).toEqual(['abc', '', 'de'])
    expect(values[0]!.buffer).toBe(cursor.view.buffer)
    expect(cursor.offset).toBe(17)
  })

  it('reads fixed-length byte arrays by type length', () => {
    const cursor = cursorAt(utf8('abcdef'))
    expect((decodePlain(cursor, 'FIXED_LEN_BYTE_ARRAY', 3, 2) as Uint8Array[]).map(text)).toEqual(['ab', 'cd', 'ef'])
    expect(cursor.offset).toBe(6)
  })

  it('gives an empty list for a count of 0, whatever the type', () => {
    expect(decodePlain(cursorAt([]), 'FIXED_LEN_BYTE_ARRAY', 0)).toEqual([])
    expect(decodePlain(cursorAt([]), undefined, 0)).toEqual([])
  })

  it.each([
    ['FIXED_LEN_BYTE_ARRAY', undefined, 1, [1, 2], 'parquet missing fixed length'],
    ['FIXED_LEN_BYTE_ARRAY', 0, 1, [1, 2], 'parquet missing fixed length'],
    [undefined, undefined, 1, [1, 2], 'parquet unhandled type: undefined'],
    ['INT32', undefined, 3, [1, 2, 3, 4, 5, 6, 7, 8], 'parquet 3 INT32 values needs 12 bytes at offset 0, 8 remain'],
    ['INT64', undefined, 1, [1], 'parquet 1 INT64 values needs 8 bytes at offset 0, 1 remain'],
    ['BOOLEAN', undefined, 9, [1], 'parquet 9 BOOLEAN values needs 2 bytes at offset 0, 1 remain'],
    ['INT96', undefined, 1, new Array(11).fill(0), 'parquet 1 INT96 values needs 12 bytes at offset 0, 11 remain'],
    ['FIXED_LEN_BYTE_ARRAY', 4, 2, [1, 2, 3, 4, 5], 'parquet 2 FIXED_LEN_BYTE_ARRAY values of 4 bytes needs 8 bytes at offset 0, 5 remain'],
    ['BYTE_ARRAY', undefined, 1, [5, 0, 0, 0, 1, 2], 'parquet BYTE_ARRAY value 0 of 5 bytes at offset 4 exceeds 2 remaining'],
    ['BYTE_ARRAY', undefined, 2, [1, 0, 0, 0, 9, 0, 0, 0], 'parquet BYTE_ARRAY value 1 length at offset 5 past end 8'],
    // A forged count fails before anything of its size exists.
    ['BYTE_ARRAY', undefined, 2 ** 31, [0, 0, 0, 0], 'parquet 2147483648 BYTE_ARRAY values needs 8589934592 bytes at offset 0, 4 remain'],
  ] as const)('fails on %s (type length %s) with %s values in %j', (type, typeLength, count, bytes, message) => {
    expect(() => decodePlain(cursorAt([...bytes]), type, count, typeLength)).toThrow(new Error(message))
  })
})
