import { describe, expect, it } from 'vitest'
import { decodeVariantColumn, decodeVariantMetadata, mergeShreddedVariant } from '../variant'
import { standardParsers } from '../../parsers'
import type { ParquetValue } from '../../types'

// Metadata: version 1, sorted, offset size 1; names a, b.
const metadata = new Uint8Array([0x11, 0x02, 0x00, 0x01, 0x02, 0x61, 0x62])
const bytes = (...b: number[]) => new Uint8Array(b)

const int8 = (n: number) => bytes(0x0c, n)
const shortText = (text: string) => bytes((text.length << 2) | 1, ...new TextEncoder().encode(text))
// object {a: int8 1}: 0x02; 1 field; id 0; offsets 0 2; 0x0C 0x01
const objectA1 = bytes(0x02, 0x01, 0x00, 0x00, 0x02, 0x0c, 0x01)
// object {a: int8 1, b: int8 2}: ids 0 1; offsets 0 2 4
const objectA1B2 = bytes(0x02, 0x02, 0x00, 0x01, 0x00, 0x02, 0x04, 0x0c, 0x01, 0x0c, 0x02)

describe('decodeVariantColumn', () => {
  it.each<[string, ParquetValue, ParquetValue]>([
    ['an unshredded value', { metadata, value: int8(42) }, 42],
    ['an object value', { metadata, value: objectA1 }, { a: 1 }],
    ['value and typed_value both null', { metadata, value: null, typed_value: null }, null],
    ['value null without typed_value', { metadata, value: null }, null],
    ['a typed value only', { metadata, value: null, typed_value: 'typed' }, 'typed'],
    ['a value when the typed value is absent', { metadata, value: shortText('v'), typed_value: undefined }, 'v'],
    ['both present, not both records: the typed value', { metadata, value: int8(1), typed_value: 7 }, 7],
  ])('decodes %s', (_, row, expected) => {
    expect(decodeVariantColumn([row])).toEqual([expected])
  })

  it('walks nested lists, keeping their shape, and leaves other entries alone', () => {
    const row = { metadata, value: int8(5) }
    expect(decodeVariantColumn([[row, row], [], undefined, [[row]]])).toEqual([[5, 5], [], undefined, [[5]]])
  })

  it('passes the parsers on', () => {
    const parsers = { ...standardParsers, dateFromDays: (days: number) => `day ${days}` }
    // date primitive (11 << 2 = 0x2C), 3 days
    expect(decodeVariantColumn([{ metadata, value: bytes(0x2c, 3, 0, 0, 0) }], parsers)).toEqual(['day 3'])
  })

  it.each<[string, ParquetValue, string]>([
    ['metadata is null', { metadata: null, value: int8(1) }, 'parquet variant metadata is null'],
    ['metadata is not bytes', { metadata: 'x', value: int8(1) }, 'parquet variant metadata is not a byte string'],
    ['value is not bytes', { metadata, value: 'x' }, 'parquet variant value is not a byte string'],
    ['metadata version 2', { metadata: bytes(0x02, 0x00, 0x00), value: int8(1) }, 'parquet unsupported variant metadata version: 2'],
    // object field id 2 with two names
    ['field id outside the dictionary', { metadata, value: bytes(0x02, 0x01, 0x02, 0x00, 0x02, 0x0c, 0x01) }, 'field id 2'],
  ])('fails when %s', (_, row, message) => {
    expect(() => decodeVariantColumn([row])).toThrow(message)
  })
})

describe('shredded variants', () => {
  it('overlays shredded fields on the unshredded rest of an object', () => {
    // value holds {a: 1}; field b is shredded
    const row = { metadata, value: objectA1, typed_value: { b: { value: null, typed_value: 'x' } } }
    expect(decodeVariantColumn([row])).toEqual([{ a: 1, b: 'x' }])
  })

  it('lets a shredded field win over the same key in value', () => {
    const row = { metadata, value: objectA1B2, typed_value: { b: { value: null, typed_value: 3 } } }
    expect(decodeVariantColumn([row])).toEqual([{ a: 1, b: 3 }])
  })

  it('decodes a shredded field whose typed value is null from its value bytes', () => {
    const row = { metadata, value: null, typed_value: { a: { value: shortText('text'), typed_value: null } } }
    expect(decodeVariantColumn([row])).toEqual([{ a: 'text' }])
  })

  it('leaves out a shredded field with neither part: the object does not have it', () => {
    const row = { metadata, value: objectA1, typed_value: { b: { value: null, typed_value: null } } }
    const [result] = decodeVariantColumn([row]) as ParquetValue[]
    expect(result).toEqual({ a: 1 })
    expect(Object.keys(result as object)).toEqual(['a'])
  })

  it('keeps a shredded field whose value is a variant null', () => {
    // primitive null (0x00) in value: the field exists and is null
    const row = { metadata, value: null, typed_value: { a: { value: bytes(0x00), typed_value: null } } }
    expect(decodeVariantColumn([row])).toEqual([{ a: null }])
  })

  it('uses value when the row is not an object and the shredded object is absent', () => {
    const row = { metadata, value: shortText('s'), typed_value: undefined }
    expect(decodeVariantColumn([row])).toEqual(['s'])
  })

  it('merges shredded arrays element by element', () => {
    const typed = [
      { value: null, typed_value: 1 },
      { value: shortText('hi'), typed_value: null },
      { value: objectA1, typed_value: { b: { value: int8(2), typed_value: null } } },
    ]
    expect(mergeShreddedVariant(typed, decodeVariantMetadata(metadata))).toEqual([1, 'hi', { a: 1, b: 2 }])
  })

  it('merges nested shredded objects and keeps plain values', () => {
    const date = new Date(5)
    const typed = { a: { value: null, typed_value: { b: { typed_value: date } } }, b: { typed_value: 2n } }
    expect(mergeShreddedVariant(typed, decodeVariantMetadata(metadata))).toEqual({ a: { b: date }, b: 2n })
  })

  it('keeps a shredded binary value as bytes', () => {
    const raw = bytes(0x54, 0x00)
    expect(mergeShreddedVariant({ a: { typed_value: raw } }, decodeVariantMetadata(metadata))).toEqual({ a: raw })
  })
})
