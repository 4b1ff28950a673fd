// Footers whose leaf carries an annotation its physical type cannot hold are
// refused with the column and the mismatch named; converting them used to end
// in the engine's errors (mixing BigInt, DataView of a number, ...).

import { describe, expect, it } from 'vitest'
import { decodeFileMetadata } from '../metadata'
import { bool, bin, i32, i64, list, parquetFile, struct, type Fields } from './metadata-thrift-writer'

const T = { INT32: 1, INT64: 2, FLOAT: 4, DOUBLE: 5, BYTE_ARRAY: 6, FLBA: 7 }
const C = { UTF8: 0, DECIMAL: 5, DATE: 6, TIME_MILLIS: 7, TIMESTAMP_MILLIS: 9, TIMESTAMP_MICROS: 10, UINT_64: 14, JSON: 19 }
const L = {
  STRING: struct({ 1: struct({}) }),
  DATE: struct({ 6: struct({}) }),
  TIME_MICROS: struct({ 7: struct({ 1: bool(true), 2: struct({ 2: struct({}) }) }) }),
  TIMESTAMP_MILLIS: struct({ 8: struct({ 1: bool(true), 2: struct({ 1: struct({}) }) }) }),
  INT64: struct({ 10: struct({ 1: { t: 'i8', v: 64 }, 2: bool(false) }) }),
  UUID: struct({ 14: struct({}) }),
  FLOAT16: struct({ 15: struct({}) }),
  GEOMETRY: struct({ 17: struct({}) }),
}

/** A one-column file whose leaf "a" has the given fields, its chunk of the same physical type. */
function fileWithLeaf(leaf: Fields): Uint8Array {
  const type = (leaf[1] as { v: number }).v
  return parquetFile({
    1: i32(2),
    2: list([struct({ 4: bin('schema'), 5: i32(1) }), struct({ 3: i32(1), 4: bin('a'), ...leaf })]),
    3: i64(0),
    4: list([struct({
      1: list([struct({ 2: i64(4), 3: struct({ 1: i32(type), 2: list([i32(0)]), 3: list([bin('a')]), 4: i32(0), 5: i64(0), 9: i64(4) }) })]),
      2: i64(0),
      3: i64(0),
    })]),
  })
}

describe('annotations that do not fit the physical type', () => {
  it.each([
    ['DATE on doubles', { 1: i32(T.DOUBLE), 6: i32(C.DATE) }, 'converted type DATE does not fit physical type DOUBLE'],
    ['DATE on 64-bit integers', { 1: i32(T.INT64), 6: i32(C.DATE) }, 'converted type DATE does not fit physical type INT64'],
    ['TIMESTAMP_MICROS on texts', { 1: i32(T.BYTE_ARRAY), 6: i32(C.TIMESTAMP_MICROS) }, 'converted type TIMESTAMP_MICROS does not fit physical type BYTE_ARRAY'],
    ['TIMESTAMP_MILLIS on floats', { 1: i32(T.FLOAT), 6: i32(C.TIMESTAMP_MILLIS) }, 'converted type TIMESTAMP_MILLIS does not fit physical type FLOAT'],
    ['UINT_64 on 32-bit integers', { 1: i32(T.INT32), 6: i32(C.UINT_64) }, 'converted type UINT_64 does not fit physical type INT32'],
    ['JSON on 64-bit integers', { 1: i32(T.INT64), 6: i32(C.JSON) }, 'converted type JSON does not fit physical type INT64'],
    ['DECIMAL on doubles', { 1: i32(T.DOUBLE), 6: i32(C.DECIMAL), 7: i32(2), 8: i32(10) }, 'converted type DECIMAL does not fit physical type DOUBLE'],
    ['a STRING logical type on integers', { 1: i32(T.INT32), 10: L.STRING }, 'logical type STRING does not fit physical type INT32'],
    ['a TIMESTAMP logical type on texts', { 1: i32(T.BYTE_ARRAY), 10: L.TIMESTAMP_MILLIS }, 'logical type TIMESTAMP does not fit physical type BYTE_ARRAY'],
    ['a TIME in microseconds on 32-bit integers', { 1: i32(T.INT32), 10: L.TIME_MICROS }, 'logical type TIME does not fit physical type INT32'],
    ['a 64-bit INTEGER on 32-bit integers', { 1: i32(T.INT32), 10: L.INT64 }, 'logical type INTEGER does not fit physical type INT32'],
    ['FLOAT16 on texts', { 1: i32(T.BYTE_ARRAY), 10: L.FLOAT16 }, 'logical type FLOAT16 does not fit physical type BYTE_ARRAY'],
    ['FLOAT16 of 3 bytes', { 1: i32(T.FLBA), 2: i32(3), 10: L.FLOAT16 }, 'FLOAT16 needs 2 bytes per value, type_length is 3'],
    ['UUID of 8 bytes', { 1: i32(T.FLBA), 2: i32(8), 10: L.UUID }, 'UUID needs 16 bytes per value, type_length is 8'],
    ['GEOMETRY on doubles', { 1: i32(T.DOUBLE), 10: L.GEOMETRY }, 'logical type GEOMETRY does not fit physical type DOUBLE'],
    ['fixed-length bytes without a length', { 1: i32(T.FLBA) }, 'FIXED_LEN_BYTE_ARRAY without a valid type_length (undefined)'],
    ['fixed-length bytes of a negative length', { 1: i32(T.FLBA), 2: i32(-4) }, 'FIXED_LEN_BYTE_ARRAY without a valid type_length (-4)'],
  ])('refuses %s, naming the column', (_, leaf, mismatch) => {
    expect(() => decodeFileMetadata(fileWithLeaf(leaf))).toThrow(new Error(`parquet column a: ${mismatch}`))
  })

  it.each([
    ['DATE on 32-bit integers', { 1: i32(T.INT32), 6: i32(C.DATE) }],
    ['TIME_MILLIS on 32-bit integers', { 1: i32(T.INT32), 6: i32(C.TIME_MILLIS) }],
    ['UTF8 on texts', { 1: i32(T.BYTE_ARRAY), 6: i32(C.UTF8) }],
    ['DECIMAL on fixed-length bytes', { 1: i32(T.FLBA), 2: i32(5), 6: i32(C.DECIMAL), 7: i32(2), 8: i32(10) }],
    ['a DATE logical type on 32-bit integers', { 1: i32(T.INT32), 10: L.DATE }],
    ['a TIMESTAMP logical type on 64-bit integers', { 1: i32(T.INT64), 10: L.TIMESTAMP_MILLIS }],
    ['UUID of 16 bytes', { 1: i32(T.FLBA), 2: i32(16), 10: L.UUID }],
    ['FLOAT16 of 2 bytes', { 1: i32(T.FLBA), 2: i32(2), 10: L.FLOAT16 }],
  ])('accepts %s', (_, leaf) => {
    expect(decodeFileMetadata(fileWithLeaf(leaf)).schema[1]!.name).toBe('a')
  })
})
