import { describe, expect, it } from 'vitest'
import { type ConvertContext, convertOnUse, convertPageValues, convertValues } from '../convert'
import { resolveParsers, standardParsers } from '../parsers'
import type { DecodedArray, ParquetValue, SchemaElement, SchemaTree } from '../types'

const text = (s: string) => new TextEncoder().encode(s)
const bytes = (...b: number[]) => new Uint8Array(b)
const date = (iso: string) => new Date(iso)
/** An INT96 value as the plain decoder builds it: Julian day in bits 64-95. */
const int96 = (julianDay: number, nanos: bigint) => (BigInt(julianDay) << 64n) | nanos
// little-endian 2D point (1, 2)
const wkbPoint = bytes(
  0x01, 0x01, 0x00, 0x00, 0x00,
  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xf0, 0x3f,
  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40,
)

const node = (element: SchemaElement, children: SchemaTree[] = []): SchemaTree => ({
  element,
  children,
  count: 1,
  path: [],
})

interface ContextOptions {
  utf8?: boolean
  /** Elements between the root and the leaf. */
  parents?: SchemaElement[]
  parsers?: ConvertContext['parsers']
}

function context(leaf: Partial<SchemaElement>, options: ContextOptions = {}): ConvertContext {
  const element: SchemaElement = { name: 'v', repetition_type: 'REQUIRED', ...leaf }
  const schemaPath = [node({ name: 'root' }), ...(options.parents ?? []).map((e) => node(e)), node(element)]
  return { element, parsers: options.parsers ?? standardParsers, utf8: options.utf8, schemaPath }
}

const variantGroup: SchemaElement = { name: 'var', logical_type: { type: 'VARIANT' }, num_children: 2 }

type Row = [string, Partial<SchemaElement>, ContextOptions, DecodedArray, ParquetValue[], string]

// One row per rule, in rule order, followed by cases where an earlier rule
// takes a column that a later one would also match. The last column is the
// kind of sequence the result comes in.
const rules: Row[] = [
  // 1. Variant contents
  ['1 BYTE_ARRAY inside VARIANT stays bytes', { type: 'BYTE_ARRAY' }, { parents: [variantGroup] }, [text('ab')], [text('ab')], 'Array'],
  // 2. DECIMAL
  ['2 DECIMAL INT32 scale 2', { type: 'INT32', converted_type: 'DECIMAL', scale: 2 }, {}, new Int32Array([12345, -5]), [123.45, -0.05], 'Float64Array'],
  ['2 DECIMAL bytes 0xFF 0x85 scale 2', { type: 'FIXED_LEN_BYTE_ARRAY', converted_type: 'DECIMAL', scale: 2 }, {}, [bytes(0xff, 0x85)], [-1.23], 'Float64Array'],
  ['2 DECIMAL INT64 scale 1 gives the nearest double, not 3 × 0.1', { type: 'INT64', converted_type: 'DECIMAL', scale: 1 }, {}, new BigInt64Array([3n]), [0.3], 'Float64Array'],
  ['2 DECIMAL without scale', { type: 'INT64', converted_type: 'DECIMAL' }, {}, new BigInt64Array([-42n]), [-42], 'Float64Array'],
  ['2 DECIMAL 16 bytes, negative', { type: 'FIXED_LEN_BYTE_ARRAY', converted_type: 'DECIMAL', scale: 3 },
    {}, [bytes(0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xfe, 0x0c)], [-500 * 0.001], 'Float64Array'],
  // 3. INT96 without converted type; year 1 plus 1.999999 ms is -62135596799998.000001 ms,
  // which truncates toward zero to .002
  ['3 INT96', { type: 'INT96' }, {}, [int96(2440589, 3600000000000n), int96(1721426, 1999999n)],
    [date('1970-01-02T01:00:00Z'), date('0001-01-01T00:00:00.002Z')], 'Array'],
  // 4-6. DATE, TIMESTAMP_MILLIS, TIMESTAMP_MICROS
  ['4 DATE', { type: 'INT32', converted_type: 'DATE' }, {}, new Int32Array([0, -1]), [date('1970-01-01'), date('1969-12-31')], 'Array'],
  ['5 TIMESTAMP_MILLIS', { type: 'INT64', converted_type: 'TIMESTAMP_MILLIS' }, {}, new BigInt64Array([1500n]), [date('1970-01-01T00:00:01.500Z')], 'Array'],
  ['6 TIMESTAMP_MICROS', { type: 'INT64', converted_type: 'TIMESTAMP_MICROS' }, {}, new BigInt64Array([-1500n]), [date('1969-12-31T23:59:59.999Z')], 'Array'],
  // 7. JSON
  ['7 JSON', { type: 'BYTE_ARRAY', converted_type: 'JSON' }, {}, [text('{"a":[1,true,null]}'), text('"x"'), text('3'), text('null')],
    [{ a: [1, true, null] }, 'x', 3, null], 'Array'],
  // 10-11. GEOMETRY, GEOGRAPHY
  ['10 GEOMETRY', { type: 'BYTE_ARRAY', logical_type: { type: 'GEOMETRY' } }, {}, [wkbPoint], [{ type: 'Point', coordinates: [1, 2] }], 'Array'],
  ['11 GEOGRAPHY', { type: 'BYTE_ARRAY', logical_type: { type: 'GEOGRAPHY' } }, {}, [wkbPoint], [{ type: 'Point', coordinates: [1, 2] }], 'Array'],
  // 12. texts
  ['12 UTF8 even when utf8 is off', { type: 'BYTE_ARRAY', converted_type: 'UTF8' }, { utf8: false }, [text('é')], ['é'], 'Array'],
  ['12 logical STRING', { type: 'BYTE_ARRAY', logical_type: { type: 'STRING' } }, { utf8: false }, [text('s')], ['s'], 'Array'],
  ['12 plain BYTE_ARRAY, utf8 absent', { type: 'BYTE_ARRAY' }, {}, [text('plain'), text('')], ['plain', ''], 'Array'],
  ['12 plain BYTE_ARRAY, utf8 off stays bytes', { type: 'BYTE_ARRAY' }, { utf8: false }, [text('raw')], [text('raw')], 'Array'],
  // 13-14. unsigned
  ['13 UINT_64', { type: 'INT64', converted_type: 'UINT_64' }, {}, new BigInt64Array([-1n, 5n]), [18446744073709551615n, 5n], 'BigUint64Array'],
  ['13 INTEGER(64, unsigned)', { type: 'INT64', logical_type: { type: 'INTEGER', bitWidth: 64, isSigned: false } }, {},
    new BigInt64Array([-2n]), [18446744073709551614n], 'BigUint64Array'],
  ['14 UINT_32', { type: 'INT32', converted_type: 'UINT_32' }, {}, new Int32Array([-1, 7]), [4294967295, 7], 'Uint32Array'],
  ['14 INTEGER(32, unsigned)', { type: 'INT32', logical_type: { type: 'INTEGER', bitWidth: 32, isSigned: false } }, {},
    new Int32Array([-2147483648]), [2147483648], 'Uint32Array'],
  ['14 UINT_32 in a list', { type: 'INT32', converted_type: 'UINT_32' }, {}, [-1, 3], [4294967295, 3], 'Array'],
  // 15. FLOAT16
  ['15 FLOAT16', { type: 'FIXED_LEN_BYTE_ARRAY', type_length: 2, logical_type: { type: 'FLOAT16' } }, {},
    [bytes(0x00, 0x3c), bytes(0x00, 0xc0), bytes(0x01, 0x00)], [1, -2, 2 ** -24], 'Float64Array'],
  // 16. TIMESTAMP by unit
  ['16 TIMESTAMP NANOS', { type: 'INT64', logical_type: { type: 'TIMESTAMP', unit: 'NANOS' } }, {}, new BigInt64Array([1500000n, -1500000n]),
    [date('1970-01-01T00:00:00.001Z'), date('1969-12-31T23:59:59.999Z')], 'Array'],
  ['16 TIMESTAMP MICROS', { type: 'INT64', logical_type: { type: 'TIMESTAMP', unit: 'MICROS' } }, {}, new BigInt64Array([2000n]),
    [date('1970-01-01T00:00:00.002Z')], 'Array'],
  ['16 TIMESTAMP MILLIS', { type: 'INT64', logical_type: { type: 'TIMESTAMP', unit: 'MILLIS' } }, {}, new BigInt64Array([3n]),
    [date('1970-01-01T00:00:00.003Z')], 'Array'],
  ['16 TIMESTAMP without unit as millis', { type: 'INT64', logical_type: { type: 'TIMESTAMP' } }, {}, new BigInt64Array([4n]),
    [date('1970-01-01T00:00:00.004Z')], 'Array'],
  // 17. anything else
  ['17 TIME_MILLIS stays raw', { type: 'INT32', converted_type: 'TIME_MILLIS' }, {}, new Int32Array([1000]), [1000], 'Int32Array'],
  ['17 DOUBLE', { type: 'DOUBLE' }, {}, new Float64Array([0.5]), [0.5], 'Float64Array'],
  ['17 BOOLEAN', { type: 'BOOLEAN' }, {}, [true, false], [true, false], 'Array'],
  ['17 UUID stays bytes', { type: 'FIXED_LEN_BYTE_ARRAY', type_length: 2, logical_type: { type: 'UUID' } }, {}, [bytes(1, 2)], [bytes(1, 2)], 'Array'],
  ['17 unrecognised logical type record', { type: 'INT64', logical_type: { field_9: {} } }, {}, new BigInt64Array([9n]), [9n], 'BigInt64Array'],
]

const precedence: Row[] = [
  ['1 before 12: VARIANT bytes with utf8 on', { type: 'BYTE_ARRAY' }, { utf8: true, parents: [variantGroup] }, [text('m')], [text('m')], 'Array'],
  ['12 over 1: UTF8 leaf inside VARIANT', { type: 'BYTE_ARRAY', converted_type: 'UTF8' }, { parents: [variantGroup] }, [text('m')], ['m'], 'Array'],
  ['12 over 1: STRING leaf inside VARIANT', { type: 'BYTE_ARRAY', logical_type: { type: 'STRING' } }, { parents: [variantGroup] }, [text('m')], ['m'], 'Array'],
  ['2 before 12: DECIMAL BYTE_ARRAY with utf8 on', { type: 'BYTE_ARRAY', converted_type: 'DECIMAL', scale: 0 }, {}, [bytes(0x01, 0x00)], [256], 'Float64Array'],
  ['3 needs no converted type: INT96 INT_64 stays raw', { type: 'INT96', converted_type: 'INT_64' }, {}, [int96(2440588, 1n)], [int96(2440588, 1n)], 'Array'],
  ['3 before 16: INT96 with logical TIMESTAMP(MILLIS)', { type: 'INT96', logical_type: { type: 'TIMESTAMP', unit: 'MILLIS' } }, {},
    [int96(2440588, 5000000n)], [date('1970-01-01T00:00:00.005Z')], 'Array'],
  ['4 is converted-only: logical DATE stays raw', { type: 'INT32', logical_type: { type: 'DATE' } }, {}, new Int32Array([3]), [3], 'Int32Array'],
  ['5 before 16: TIMESTAMP_MILLIS with logical unit MICROS', { type: 'INT64', converted_type: 'TIMESTAMP_MILLIS', logical_type: { type: 'TIMESTAMP', unit: 'MICROS' } },
    {}, new BigInt64Array([1000n]), [date('1970-01-01T00:00:01Z')], 'Array'],
  ['7 is converted-only: logical JSON becomes text', { type: 'BYTE_ARRAY', logical_type: { type: 'JSON' } }, {}, [text('{}')], ['{}'], 'Array'],
  ['8 is converted-only: logical BSON becomes text', { type: 'BYTE_ARRAY', logical_type: { type: 'BSON' } }, {}, [text('b')], ['b'], 'Array'],
  ['10 before 12: GEOMETRY over UTF8', { type: 'BYTE_ARRAY', converted_type: 'UTF8', logical_type: { type: 'GEOMETRY' } }, {},
    [wkbPoint], [{ type: 'Point', coordinates: [1, 2] }], 'Array'],
  ['10 needs the logical type: WKB without it is text', { type: 'BYTE_ARRAY' }, {}, [text('POINT')], ['POINT'], 'Array'],
  ['10 needs the logical type: WKB without it, utf8 off, is bytes', { type: 'BYTE_ARRAY' }, { utf8: false }, [wkbPoint], [wkbPoint], 'Array'],
  ['12 before 15: BYTE_ARRAY FLOAT16 with utf8 on is text', { type: 'BYTE_ARRAY', logical_type: { type: 'FLOAT16' } }, {}, [text('<')], ['<'], 'Array'],
  ['12 only for BYTE_ARRAY: FIXED_LEN_BYTE_ARRAY stays bytes', { type: 'FIXED_LEN_BYTE_ARRAY', type_length: 1 }, {}, [bytes(0x41)], [bytes(0x41)], 'Array'],
  ['12 for ENUM texts', { type: 'BYTE_ARRAY', converted_type: 'ENUM' }, {}, [text('RED')], ['RED'], 'Array'],
  ['13 needs isSigned false: INTEGER(64, signed) stays signed', { type: 'INT64', logical_type: { type: 'INTEGER', bitWidth: 64, isSigned: true } }, {},
    new BigInt64Array([-1n]), [-1n], 'BigInt64Array'],
  ['14 only for 32 bits: UINT_8 stays raw', { type: 'INT32', converted_type: 'UINT_8' }, {}, new Int32Array([-1]), [-1], 'Int32Array'],
]

describe('convertValues', () => {
  it.each([...rules, ...precedence])('%s', (_name, leaf, options, input, expected, kind) => {
    const out = convertValues(input, context(leaf, options))
    expect(out.constructor.name).toBe(kind)
    expect(Array.from(out as ArrayLike<ParquetValue>)).toEqual(expected)
  })

  it.each([
    ['BSON', 'parquet bson not supported'],
    ['INTERVAL', 'parquet interval not supported'],
  ] as const)('fails for converted type %s', (converted, message) => {
    const ctx = context({ type: 'FIXED_LEN_BYTE_ARRAY', converted_type: converted })
    expect(() => convertValues([bytes(1)], ctx)).toThrow(new Error(message))
  })

  it('passes the JSON parser error and the WKB error up', () => {
    expect(() => convertValues([text('{oops')], context({ type: 'BYTE_ARRAY', converted_type: 'JSON' }))).toThrow(/^parquet JSON value is not valid JSON: /)
    const geometry = context({ type: 'BYTE_ARRAY', logical_type: { type: 'GEOMETRY' } })
    expect(() => convertValues([bytes(0x01, 0x11, 0, 0, 0)], geometry)).toThrow('parquet wkb unsupported geometry type: 17')
    expect(() => convertValues([wkbPoint.subarray(0, 12)], geometry)).toThrow(/^parquet wkb .* needs 16 bytes at offset 5, 7 left$/)
  })

  it('re-reads unsigned values over the same buffer, without a copy', () => {
    const backing = new ArrayBuffer(32)
    const int64 = new BigInt64Array(backing, 8, 2)
    int64.set([-1n, 2n])
    const u64 = convertValues(int64, context({ type: 'INT64', converted_type: 'UINT_64' }))
    expect(u64).toBeInstanceOf(BigUint64Array)
    expect((u64 as BigUint64Array).buffer).toBe(backing)
    expect((u64 as BigUint64Array).byteOffset).toBe(8)
    expect(u64.length).toBe(2)

    const int32 = new Int32Array(backing, 4, 3)
    const u32 = convertValues(int32, context({ type: 'INT32', converted_type: 'UINT_32' }))
    expect((u32 as Uint32Array).buffer).toBe(backing)
    expect((u32 as Uint32Array).byteOffset).toBe(4)
    expect(u32.length).toBe(3)
  })

  it('uses the caller parsers and keeps the others standard', () => {
    const parsers = resolveParsers({ dateFromDays: (days) => `day ${days}` })
    expect(convertValues(new Int32Array([2]), context({ type: 'INT32', converted_type: 'DATE' }, { parsers }))).toEqual(['day 2'])
    expect(convertValues([text('t')], context({ type: 'BYTE_ARRAY' }, { parsers }))).toEqual(['t'])
    expect(
      convertValues(new BigInt64Array([1n]), context({ type: 'INT64', converted_type: 'TIMESTAMP_MILLIS' }, { parsers })),
    ).toEqual([date('1970-01-01T00:00:00.001Z')])
  })
})

describe('convertPageValues', () => {
  const textContext = context({ type: 'BYTE_ARRAY' })

  it('replaces indices by dictionary entries, absent past the end, in place for a list', () => {
    const indices = [2, 0, 5, 3, 1]
    const out = convertPageValues(indices, ['a', 'b', 'c'], 'RLE_DICTIONARY', textContext)
    expect(out).toEqual(['c', 'a', undefined, undefined, 'b'])
    expect(out).toBe(indices)
  })

  it.each([
    ['Float64Array', new Float64Array([1.5, 2.5]), [2.5, 2.5, 1.5]],
    ['BigUint64Array', new BigUint64Array([18446744073709551615n, 1n]), [1n, 1n, 18446744073709551615n]],
    ['Int32Array', new Int32Array([-7, 8]), [8, 8, -7]],
  ] as const)('keeps a %s dictionary packed', (kind, dictionary, expected) => {
    const out = convertPageValues(new Uint32Array([1, 1, 0]), dictionary, 'PLAIN_DICTIONARY', textContext)
    expect(out.constructor.name).toBe(kind)
    expect(Array.from(out as ArrayLike<ParquetValue>)).toEqual(expected)
  })

  it('falls back to a list when an index misses a packed dictionary', () => {
    const out = convertPageValues(new Uint8Array([1, 3, 0]), new Int32Array([10, 20, 30]), 'RLE_DICTIONARY', textContext)
    expect(out).toEqual([20, undefined, 10])
  })

  it.each([
    ['a non-dictionary encoding', ['dictionary'], 'PLAIN'],
    ['no encoding', ['dictionary'], undefined],
    ['a dictionary encoding without a dictionary', undefined, 'RLE_DICTIONARY'],
  ] as [string, DecodedArray | undefined, string | undefined][])('converts the values for %s', (_name, dictionary, encoding) => {
    expect(convertPageValues([text('x'), text('y')], dictionary, encoding, textContext)).toEqual(['x', 'y'])
  })
})

describe('convertOnUse', () => {
  it('converts a dictionary entry the first time a page looks it up, once, shared by the rows using it', () => {
    const days: number[] = []
    const parsers = resolveParsers({ dateFromDays: (d: number) => { days.push(d); return new Date(d * 86_400_000) } })
    const dateContext = context({ type: 'INT32', converted_type: 'DATE' }, { parsers })
    const entries = convertOnUse(new Int32Array([0, 1, 2, 3]), dateContext)
    expect(days).toEqual([])
    const first = convertPageValues(new Uint8Array([2, 2, 9]), entries, 'RLE_DICTIONARY', dateContext) as ParquetValue[]
    expect(first).toEqual([date('1970-01-03'), date('1970-01-03'), undefined])
    expect(first[0]).toBe(first[1])
    const second = convertPageValues(new Uint8Array([2, 0]), entries, 'RLE_DICTIONARY', dateContext) as ParquetValue[]
    expect(second).toEqual([date('1970-01-03'), date('1970-01-01')])
    expect(second[0]).toBe(first[0])
    expect(days).toEqual([2, 0])
  })

  it('converts at once what becomes a packed array, and leaves alone what needs no conversion', () => {
    expect(convertOnUse(new Int32Array([12345]), context({ type: 'INT32', converted_type: 'DECIMAL', scale: 2 }))).toEqual(new Float64Array([123.45]))
    const plain = new Int32Array([1, 2])
    expect(convertOnUse(plain, context({ type: 'INT32' }))).toBe(plain)
  })
})
