import { describe, expect, it } from 'vitest'
import { decodeVariantMetadata, decodeVariantValue, type VariantMetadata } from '../variant'
import type { ParquetValue } from '../../types'

// Metadata: header 0x11 = version 1, sorted, offset size 1; 2 names; offsets 0 1 2; "ab".
const sortedAb = new Uint8Array([0x11, 0x02, 0x00, 0x01, 0x02, 0x61, 0x62])

function decode(bytes: number[], metadata: VariantMetadata = decodeVariantMetadata(sortedAb)): ParquetValue {
  const data = new Uint8Array(bytes)
  return decodeVariantValue({ view: new DataView(data.buffer), offset: 0 }, metadata)
}

describe('variant metadata', () => {
  it('reads the dictionary and the sorted flag', () => {
    expect(decodeVariantMetadata(sortedAb)).toEqual({ dictionary: ['a', 'b'], sorted: true })
  })

  it.each([
    // 0x01: version 1, not sorted, offset size 1; size 0; one offset 0
    ['empty dictionary', [0x01, 0x00, 0x00], { dictionary: [], sorted: false }],
    // 0x01; 2 names; offsets 0 2 3; "zza" — unsorted order kept as stored
    ['unsorted names', [0x01, 0x02, 0x00, 0x02, 0x03, 0x7a, 0x7a, 0x61], { dictionary: ['zz', 'a'], sorted: false }],
    // 0x41: version 1, offset size 2 (bits 6-7 = 01); size 0x0001; offsets 0x0000 0x0003; "key"
    ['two-byte offsets', [0x41, 0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x6b, 0x65, 0x79], { dictionary: ['key'], sorted: false }],
    // 0x01; 1 name; offsets 0 2; UTF-8 "é" (0xC3 0xA9)
    ['UTF-8 names', [0x01, 0x01, 0x00, 0x02, 0xc3, 0xa9], { dictionary: ['é'], sorted: false }],
  ])('%s', (_, bytes, expected) => {
    expect(decodeVariantMetadata(new Uint8Array(bytes))).toEqual(expected)
  })

  it.each([
    ['version 2', [0x02, 0x00, 0x00], 'parquet unsupported variant metadata version: 2'],
    ['no bytes', [], 'parquet variant metadata is empty'],
    // size 255 with one offset byte present
    ['dictionary size beyond the bytes', [0x01, 0xff, 0x00], 'too short for 255 names'],
    // 1 name spanning 0..5, only 1 name byte
    ['name beyond the bytes', [0x01, 0x01, 0x00, 0x05, 0x61], 'name 0 spans 0 to 5'],
    // offsets 2 then 1: decreasing
    ['decreasing offsets', [0x01, 0x02, 0x00, 0x02, 0x01, 0x61, 0x62], 'name 1 spans 2 to 1'],
  ])('fails on %s', (_, bytes, message) => {
    expect(() => decodeVariantMetadata(new Uint8Array(bytes))).toThrow(message)
  })

  it('parses each view of a buffer once, telling views apart by offset and length', () => {
    // Two metadata strings back to back in one buffer, as in a dictionary page.
    const buffer = new Uint8Array([...sortedAb, 0x01, 0x01, 0x00, 0x01, 0x7a])
    const first = decodeVariantMetadata(buffer.subarray(0, 7))
    expect(decodeVariantMetadata(buffer.subarray(0, 7))).toBe(first)
    expect(decodeVariantMetadata(buffer.subarray(7)).dictionary).toEqual(['z'])
    expect(decodeVariantMetadata(new Uint8Array(sortedAb))).not.toBe(first)
  })
})

describe('variant primitives', () => {
  // Header byte = type id << 2 (basic type 0).
  it.each<[string, number[], ParquetValue]>([
    ['null', [0x00], null],
    ['true', [0x04], true],
    ['false', [0x08], false],
    ['int8', [0x0c, 0x2a], 42],
    ['int8 negative', [0x0c, 0xff], -1],
    ['int16', [0x10, 0x34, 0x12], 0x1234],
    ['int16 negative', [0x10, 0x00, 0x80], -32768],
    ['int32', [0x14, 0x78, 0x56, 0x34, 0x12], 0x12345678],
    ['int64', [0x18, 0xfe, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff], -2n],
    // 1.5 = 0x3FF8000000000000
    ['double', [0x1c, 0, 0, 0, 0, 0, 0, 0xf8, 0x3f], 1.5],
    // scale 2, unscaled 12345 = 0x3039
    ['decimal4', [0x20, 0x02, 0x39, 0x30, 0x00, 0x00], 123.45],
    // scale 1, unscaled -5
    ['decimal8', [0x24, 0x01, 0xfb, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff], -0.5],
    // scale 0, low half 0, high half 1: 2^64
    ['decimal16', [0x28, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0], 18446744073709551616],
    // scale 2, all ones: -1
    ['decimal16 negative', [0x28, 0x02, ...Array<number>(16).fill(0xff)], -0.01],
    ['date', [0x2c, 0x01, 0x00, 0x00, 0x00], new Date(86400000)],
    ['date before 1970', [0x2c, 0xff, 0xff, 0xff, 0xff], new Date(-86400000)],
    // 1500000 µs = 0x16E360
    ['timestamp micros UTC', [0x30, 0x60, 0xe3, 0x16, 0, 0, 0, 0, 0], new Date(1500)],
    ['timestamp micros local', [0x34, 0x60, 0xe3, 0x16, 0, 0, 0, 0, 0], new Date(1500)],
    // 1.5f = 0x3FC00000
    ['float', [0x38, 0x00, 0x00, 0xc0, 0x3f], 1.5],
    ['binary', [0x3c, 0x03, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03], new Uint8Array([1, 2, 3])],
    ['string', [0x40, 0x02, 0x00, 0x00, 0x00, 0x68, 0x69], 'hi'],
    ['empty string', [0x40, 0x00, 0x00, 0x00, 0x00], ''],
    ['time micros', [0x44, 0x60, 0xe3, 0x16, 0, 0, 0, 0, 0], 1500000n],
    ['timestamp nanos UTC', [0x48, 0x60, 0xe3, 0x16, 0, 0, 0, 0, 0], new Date(1)],
    // -1500000 = 0xFFFFFFFFFFE91CA0: truncated toward zero
    ['timestamp nanos local', [0x4c, 0xa0, 0x1c, 0xe9, 0xff, 0xff, 0xff, 0xff, 0xff], new Date(-1)],
    [
      'uuid',
      [0x50, ...Array.from({ length: 16 }, (_, i) => i)],
      '00010203-0405-0607-0809-0a0b0c0d0e0f',
    ],
  ])('%s', (_, bytes, expected) => {
    expect(decode(bytes)).toEqual(expected)
  })

  it('returns binary as a view into the value bytes', () => {
    const data = new Uint8Array([0x3c, 0x02, 0x00, 0x00, 0x00, 0xaa, 0xbb])
    const result = decodeVariantValue({ view: new DataView(data.buffer), offset: 0 }, decodeVariantMetadata(sortedAb))
    expect(result).toBeInstanceOf(Uint8Array)
    expect((result as Uint8Array).buffer).toBe(data.buffer)
  })

  it('fails on primitive id 21', () => {
    // 21 << 2 = 0x54
    expect(() => decode([0x54])).toThrow('parquet unsupported variant primitive type: 21')
  })
})

describe('variant short strings, objects and arrays', () => {
  it.each<[string, number[], ParquetValue]>([
    // basic type 1, length 3: (3 << 2) | 1 = 0x0D
    ['short string', [0x0d, 0x61, 0x62, 0x63], 'abc'],
    ['empty short string', [0x01], ''],
    // object 0x02 (sizes 1, not large); 2 fields; ids 1 0; offsets 0 2 4; b = int8 1, a = int8 2
    ['object in stored field order', [0x02, 0x02, 0x01, 0x00, 0x00, 0x02, 0x04, 0x0c, 0x01, 0x0c, 0x02], { b: 1, a: 2 }],
    // same, values stored in the other order: offsets 2 0 4
    ['object with values out of order', [0x02, 0x02, 0x00, 0x01, 0x02, 0x00, 0x04, 0x0c, 0x01, 0x0c, 0x02], { a: 2, b: 1 }],
    ['empty object', [0x02, 0x00, 0x00], {}],
    // 0x56 = value header 21 (offset size 2, id size 2, large) << 2 | 2; count 1 (4 bytes);
    // id 0x0000; offsets 0x0000 0x0002; a = int8 7
    ['large object, two-byte ids and offsets', [0x56, 0x01, 0, 0, 0, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x0c, 0x07], { a: 7 }],
    // array 0x03; 3 elements; offsets 0 1 3 4; true, short "x", null
    ['array', [0x03, 0x03, 0x00, 0x01, 0x03, 0x04, 0x04, 0x05, 0x78, 0x00], [true, 'x', null]],
    // 0x1B = value header 6 (offset size 3, large) << 2 | 3; count 1; offsets 0 1 (3 bytes each); true
    ['large array, three-byte offsets', [0x1b, 0x01, 0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0x04], [true]],
    // array of [object {a: [1]}, []]:
    //   outer 0x03, 2 elements, offsets 0 11 14
    //   object 0x02, 1 field, id 0, offsets 0 6, array 0x03 1 elt offsets 0 2, int8 1
    //   empty array 0x03 0x00 0x00
    [
      'nested arrays and objects',
      [0x03, 0x02, 0x00, 0x0b, 0x0e, 0x02, 0x01, 0x00, 0x00, 0x06, 0x03, 0x01, 0x00, 0x02, 0x0c, 0x01, 0x03, 0x00, 0x00],
      [{ a: [1] }, []],
    ],
  ])('%s', (_, bytes, expected) => {
    expect(decode(bytes)).toEqual(expected)
  })

  it('keeps a field named __proto__ as an own entry', () => {
    const metadata = decodeVariantMetadata(
      new Uint8Array([0x01, 0x01, 0x00, 0x09, ...new TextEncoder().encode('__proto__')]),
    )
    const record = decode([0x02, 0x01, 0x00, 0x00, 0x02, 0x0c, 0x05], metadata) as Record<string, ParquetValue>
    expect(Object.getPrototypeOf(record)).toBe(Object.prototype)
    expect(Object.keys(record)).toEqual(['__proto__'])
    expect(record['__proto__']).toBe(5)
  })

  it('leaves the cursor after the value', () => {
    // an array [int8 1] followed by two unrelated bytes
    const data = new Uint8Array([0x03, 0x01, 0x00, 0x02, 0x0c, 0x01, 0xee, 0xee])
    const cursor = { view: new DataView(data.buffer), offset: 0 }
    decodeVariantValue(cursor, decodeVariantMetadata(sortedAb))
    expect(cursor.offset).toBe(6)
  })

  it.each([
    ['no bytes', [], 'needs 1 bytes at offset 0, only 0 remain'],
    ['truncated int32', [0x14, 0x01, 0x02], 'needs 4 bytes at offset 1, only 2 remain'],
    ['short string past the end', [0x0d, 0x61], 'needs 3 bytes at offset 1, only 1 remain'],
    ['string length past the end', [0x40, 0x10, 0x00, 0x00, 0x00, 0x61], 'needs 16 bytes at offset 5, only 1 remain'],
    // object: 1 field, id 2 with a 2-name dictionary
    ['field id outside the dictionary', [0x02, 0x01, 0x02, 0x00, 0x02, 0x0c, 0x01], 'parquet variant field id 2 outside the dictionary of 2 names'],
    // object: 1 field, offsets 5 2: element offset beyond the 2 value bytes
    ['field offset beyond the values', [0x02, 0x01, 0x00, 0x05, 0x02, 0x0c, 0x01], 'element 0 offset 5 beyond its 2 value bytes'],
    // object: values claim 9 bytes, 2 present
    ['values beyond the value bytes', [0x02, 0x01, 0x00, 0x00, 0x09, 0x0c, 0x01], 'object of 9 value bytes at offset 5 runs past its end 7'],
    // object count 200 with 1-byte ids and offsets: 401 bytes needed
    ['element count beyond the bytes', [0x02, 0xc8, 0x00], 'needs 401 bytes at offset 2'],
    // array [int8] whose values are declared 1 byte long; the int8's byte lies
    // outside the array although the buffer goes on
    ['element running past its array', [0x03, 0x01, 0x00, 0x01, 0x0c, 0x2a], 'needs 1 bytes at offset 5, only 0 remain'],
    ['bad primitive inside an array', [0x03, 0x01, 0x00, 0x01, 0x54], 'parquet unsupported variant primitive type: 21'],
  ])('fails on %s', (_, bytes, message) => {
    expect(() => decode(bytes)).toThrow(message)
  })
})
