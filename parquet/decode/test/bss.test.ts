import { describe, expect, it } from 'vitest'
import type { ByteCursor } from '../../types'
import { decodeByteStreamSplit } from '../byteStreamSplit'

const cursorOf = (bytes: number[]): ByteCursor => ({ view: new DataView(new Uint8Array(bytes).buffer), offset: 0 })

/** Writes each value's bytes as streams: byte k of value i at k * count + i. */
function split(values: number[][]): number[] {
  const width = values[0]!.length
  const out: number[] = []
  for (let k = 0; k < width; k++) for (const value of values) out.push(value[k]!)
  return out
}

describe('decodeByteStreamSplit', () => {
  it('reads two FLOATs as 4 streams of 2 bytes', () => {
    // 1.5 = 00 00 c0 3f, -10 = 00 00 20 c1 -> streams 00 00 | 00 00 | c0 20 | 3f c1
    const cursor = cursorOf([0x00, 0x00, 0x00, 0x00, 0xc0, 0x20, 0x3f, 0xc1, 0xee])
    const values = decodeByteStreamSplit(cursor, 2, 'FLOAT')
    expect(values).toBeInstanceOf(Float32Array)
    expect(Array.from(values as Float32Array)).toEqual([1.5, -10])
    expect(cursor.offset).toBe(8)
  })

  it.each([
    ['DOUBLE', Float64Array, [1.5, -2.25e300, 0]],
    ['INT32', Int32Array, [1, -2, 2147483647]],
    ['INT64', BigInt64Array, [1n, -2n, 9223372036854775807n]],
  ] as const)('reads %s values', (type, kind, values) => {
    const littleEndian = Array.from(new Uint8Array(new kind(values as never).buffer))
    const width = kind.BYTES_PER_ELEMENT
    const perValue = values.map((_, i) => littleEndian.slice(i * width, (i + 1) * width))
    const cursor = cursorOf([0x01, ...split(perValue)])
    cursor.offset = 1
    const result = decodeByteStreamSplit(cursor, values.length, type)
    expect(result).toBeInstanceOf(kind)
    expect(Array.from(result as ArrayLike<unknown>)).toEqual(values)
    expect(cursor.offset).toBe(1 + values.length * width)
  })

  it('reads FIXED_LEN_BYTE_ARRAY values of type_length bytes', () => {
    // abc, def -> streams ad | be | cf
    const cursor = cursorOf([0x61, 0x64, 0x62, 0x65, 0x63, 0x66])
    const values = decodeByteStreamSplit(cursor, 2, 'FIXED_LEN_BYTE_ARRAY', 3) as Uint8Array[]
    expect(values.map((v) => String.fromCharCode(...v))).toEqual(['abc', 'def'])
  })

  it.each([
    ['FIXED_LEN_BYTE_ARRAY', undefined, 'parquet byteWidth missing type_length'],
    ['FIXED_LEN_BYTE_ARRAY', 0, 'parquet byteWidth missing type_length'],
    ['BOOLEAN', undefined, 'parquet unsupported type: BOOLEAN'],
    ['INT96', undefined, 'parquet unsupported type: INT96'],
    ['BYTE_ARRAY', undefined, 'parquet unsupported type: BYTE_ARRAY'],
  ] as const)('fails for %s with type length %s', (type, typeLength, message) => {
    expect(() => decodeByteStreamSplit(cursorOf([1, 2, 3, 4]), 1, type, typeLength)).toThrow(new Error(message))
  })

  it('fails when the streams are shorter than the values need', () => {
    expect(() => decodeByteStreamSplit(cursorOf([1, 2, 3, 4, 5, 6, 7]), 2, 'FLOAT')).toThrow(
      new Error('parquet byte stream split of 2 values of 4 bytes at offset 0 exceeds the 7 bytes left'),
    )
  })
})
