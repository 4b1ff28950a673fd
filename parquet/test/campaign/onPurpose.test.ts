// What the campaign counts as an error raised on purpose, and what as a fault.
import { expect, it } from 'vitest'
import { isOnPurpose } from './onPurpose'

it.each([
  ['a reader error', new Error('parquet page header truncated'), true],
  ['a Thrift decoding error', new Error('thrift list of 9 elements at offset 3 exceeds the 2 bytes left'), true],
  ['a varint error', new Error('varint runs past end of buffer at offset 7 (length 7)'), true],
  ['an error naming its codec', new Error('invalid snappy length header'), true],
  ['a codec error of the table to come', new Error('ZSTD frame is corrupt'), true],
  ['an engine error', new Error('Cannot mix BigInt and other types, use explicit conversions'), false],
  ['a TypeError with the reader\'s prefix', new TypeError('parquet made up'), false],
  ['a RangeError with the reader\'s prefix', new RangeError('parquet statistics value of 3 bytes, expected 4'), false],
  ['a SyntaxError', new SyntaxError('Unexpected token o in JSON'), false],
  ['a string thrown', 'parquet oops', false],
  ['a prefix inside the message only', new Error('bad parquet file'), false],
])('%s → %s', (_, error, expected) => {
  expect(isOnPurpose(error)).toBe(expected)
})
