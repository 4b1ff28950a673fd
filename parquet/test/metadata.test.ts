import { describe, expect, it } from 'vitest'
import {
  applyGeoMetadata,
  convertStatisticValue,
  decodeFileMetadata,
  decodeLogicalType,
  decodeOffsetIndex,
  decodeStatistics,
  decodeUtf8,
} from '../metadata'
import { standardParsers } from '../parsers'
import type { KeyValue, SchemaElement, ThriftRecord } from '../types'
import {
  bin,
  bool,
  double,
  encodeStruct,
  i16,
  i32,
  i64,
  list,
  minimalFooter,
  parquetFile,
  struct,
} from './metadata-thrift-writer'

const le32 = (n: number) => Array.from(new Uint8Array(new Int32Array([n]).buffer))
const le64 = (n: bigint) => Array.from(new Uint8Array(new BigInt64Array([n]).buffer))
const f32 = (n: number) => Array.from(new Uint8Array(new Float32Array([n]).buffer))
const f64 = (n: number) => Array.from(new Uint8Array(new Float64Array([n]).buffer))

const el = (fields: Partial<SchemaElement>): SchemaElement => ({ name: 'c', ...fields })

describe('statistics conversion, rules in order', () => {
  const ts = (unit: 'MILLIS' | 'MICROS' | 'NANOS') => ({ type: 'TIMESTAMP' as const, isAdjustedToUTC: true, unit })
  it.each([
    ['absent bytes stay absent', el({ type: 'INT32' }), undefined, undefined],
    ['BOOLEAN 1 is true', el({ type: 'BOOLEAN' }), [1], true],
    ['BOOLEAN anything else is false', el({ type: 'BOOLEAN' }), [2], false],
    ['BYTE_ARRAY is text', el({ type: 'BYTE_ARRAY' }), [0x68, 0x69], 'hi'],
    ['BYTE_ARRAY DECIMAL is still text', el({ type: 'BYTE_ARRAY', converted_type: 'DECIMAL', scale: 2 }), [0x31], '1'],
    ['FLOAT of 4 bytes', el({ type: 'FLOAT' }), f32(1.5), 1.5],
    ['FLOAT of 3 bytes stays bytes', el({ type: 'FLOAT' }), [0, 0, 0], new Uint8Array(3)],
    ['DOUBLE of 8 bytes', el({ type: 'DOUBLE' }), f64(-0.1), -0.1],
    ['INT32 DATE', el({ type: 'INT32', converted_type: 'DATE' }), le32(1), new Date(86400000)],
    ['INT64 TIMESTAMP_MILLIS', el({ type: 'INT64', converted_type: 'TIMESTAMP_MILLIS' }), le64(1500n), new Date(1500)],
    ['INT64 TIMESTAMP_MICROS', el({ type: 'INT64', converted_type: 'TIMESTAMP_MICROS' }), le64(-1500n), new Date(-1)],
    // the converted type is checked before the logical type's unit
    [
      'converted MILLIS wins over logical NANOS',
      el({ type: 'INT64', converted_type: 'TIMESTAMP_MILLIS', logical_type: ts('NANOS') }),
      le64(7n),
      new Date(7),
    ],
    ['logical TIMESTAMP NANOS', el({ type: 'INT64', logical_type: ts('NANOS') }), le64(1500000n), new Date(1)],
    ['logical TIMESTAMP MICROS', el({ type: 'INT64', logical_type: ts('MICROS') }), le64(2000n), new Date(2)],
    ['logical TIMESTAMP MILLIS', el({ type: 'INT64', logical_type: ts('MILLIS') }), le64(3n), new Date(3)],
    ['INT32 raw', el({ type: 'INT32' }), le32(-5), -5],
    ['INT32 DECIMAL stays raw and unscaled', el({ type: 'INT32', converted_type: 'DECIMAL', scale: 2 }), le32(12345), 12345],
    ['INT32 UINT_32 stays signed', el({ type: 'INT32', converted_type: 'UINT_32' }), le32(-1), -1],
    ['INT64 raw', el({ type: 'INT64' }), le64(-(2n ** 62n)), -(2n ** 62n)],
    ['INT64 DECIMAL stays raw', el({ type: 'INT64', converted_type: 'DECIMAL', scale: 1 }), le64(5n), 5n],
    ['INT32 of 2 bytes stays bytes', el({ type: 'INT32' }), [1, 2], new Uint8Array([1, 2])],
    // 0xFF85 = -123, over 10^2
    [
      'FIXED_LEN_BYTE_ARRAY DECIMAL is scaled',
      el({ type: 'FIXED_LEN_BYTE_ARRAY', converted_type: 'DECIMAL', scale: 2 }),
      [0xff, 0x85],
      -1.23,
    ],
    ['DECIMAL without scale', el({ type: 'FIXED_LEN_BYTE_ARRAY', converted_type: 'DECIMAL' }), [0x01, 0x00], 256],
    ['FLOAT16', el({ type: 'FIXED_LEN_BYTE_ARRAY', logical_type: { type: 'FLOAT16' } }), [0x00, 0xc0], -2],
    ['INT96 stays bytes', el({ type: 'INT96' }), Array(12).fill(1), new Uint8Array(12).fill(1)],
    ['UUID stays bytes', el({ type: 'FIXED_LEN_BYTE_ARRAY', logical_type: { type: 'UUID' } }), [9], new Uint8Array([9])],
    ['no leaf: bytes unchanged', undefined, [1, 2, 3, 4], new Uint8Array([1, 2, 3, 4])],
  ])('%s', (_, element, bytes, expected) => {
    const value = convertStatisticValue(bytes && new Uint8Array(bytes), element, standardParsers)
    expect(value).toEqual(expected)
  })

  it.each([
    ['INT32 DATE', el({ type: 'INT32', converted_type: 'DATE' }), 3],
    ['INT64 TIMESTAMP_MICROS', el({ type: 'INT64', converted_type: 'TIMESTAMP_MICROS' }), 7],
    ['INT64 TIMESTAMP NANOS', el({ type: 'INT64', logical_type: ts('NANOS') }), 4],
  ])('a short %s value is an out-of-range error', (_, element, length) => {
    expect(() => convertStatisticValue(new Uint8Array(length), element, standardParsers)).toThrow(
      new Error(`parquet statistics value of ${length} bytes, expected ${element.type === 'INT32' ? 4 : 8}`),
    )
  })

  it('uses the caller replaced parsers', () => {
    const parsers = { ...standardParsers, dateFromDays: (days: number) => `day ${days}` }
    expect(convertStatisticValue(new Uint8Array(le32(3)), el({ type: 'INT32', converted_type: 'DATE' }), parsers)).toBe(
      'day 3',
    )
  })

  it('copies counts and exactness as decoded', () => {
    const record: ThriftRecord = {
      field_1: new Uint8Array(le32(9)),
      field_2: new Uint8Array(le32(1)),
      field_3: 2n,
      field_4: 5n,
      field_7: true,
      field_8: false,
    }
    expect(decodeStatistics(record, el({ type: 'INT32' }), standardParsers)).toEqual({
      max: 9,
      min: 1,
      null_count: 2n,
      distinct_count: 5n,
      is_max_value_exact: true,
      is_min_value_exact: false,
    })
    expect(decodeStatistics(undefined, el({ type: 'INT32' }), standardParsers)).toBeUndefined()
  })
})

describe('decodeLogicalType', () => {
  const empty = {}
  it.each([
    [{ field_1: empty }, { type: 'STRING' }],
    [{ field_2: empty }, { type: 'MAP' }],
    [{ field_3: empty }, { type: 'LIST' }],
    [{ field_4: empty }, { type: 'ENUM' }],
    [{ field_5: { field_1: 2, field_2: 9 } }, { type: 'DECIMAL', scale: 2, precision: 9 }],
    [{ field_6: empty }, { type: 'DATE' }],
    [{ field_7: { field_1: false, field_2: { field_1: empty } } }, { type: 'TIME', isAdjustedToUTC: false, unit: 'MILLIS' }],
    [{ field_8: { field_1: true, field_2: { field_2: empty } } }, { type: 'TIMESTAMP', isAdjustedToUTC: true, unit: 'MICROS' }],
    [{ field_8: { field_2: { field_3: empty } } }, { type: 'TIMESTAMP', unit: 'NANOS' }],
    [{ field_10: { field_1: 8, field_2: false } }, { type: 'INTEGER', bitWidth: 8, isSigned: false }],
    [{ field_11: empty }, { type: 'NULL' }],
    [{ field_12: empty }, { type: 'JSON' }],
    [{ field_13: empty }, { type: 'BSON' }],
    [{ field_14: empty }, { type: 'UUID' }],
    [{ field_15: empty }, { type: 'FLOAT16' }],
    [{ field_16: { field_1: 1 } }, { type: 'VARIANT', specification_version: 1 }],
    [{ field_17: { field_1: new Uint8Array([0x45]) } }, { type: 'GEOMETRY', crs: 'E' }],
    [{ field_17: empty }, { type: 'GEOMETRY' }],
    [{ field_18: { field_2: 4 } }, { type: 'GEOGRAPHY', algorithm: 'KARNEY' }],
    [{ field_18: { field_2: 9 } }, { type: 'GEOGRAPHY' }], // algorithm outside the table: absent
    [{ field_1: empty, field_12: empty }, { type: 'STRING' }], // the first member present wins
  ] as [ThriftRecord, object][])('%j → %j', (record, expected) => {
    expect(decodeLogicalType(record)).toEqual(expected)
  })

  it('keeps member 9 and unknown members as the raw record, without a type', () => {
    const raw = { field_9: {} }
    expect(decodeLogicalType(raw)).toBe(raw)
    expect(decodeLogicalType({ field_40: {} })).toEqual({ field_40: {} })
    expect(decodeLogicalType(raw).type).toBeUndefined()
  })

  it.each([
    ['no unit', { field_8: { field_1: true } }],
    ['an empty unit union', { field_7: { field_2: {} } }],
    ['an unknown unit member', { field_8: { field_2: { field_4: {} } } }],
  ])('TIME or TIMESTAMP with %s fails', (_, record) => {
    expect(() => decodeLogicalType(record as ThriftRecord)).toThrow(new Error('parquet time unit required'))
  })
})

describe('decodeFileMetadata record building', () => {
  it('names every field of a full footer and drops fields 7 to 9', () => {
    const footer = {
      1: i32(2),
      2: list([
        struct({ 4: bin('schema'), 5: i32(2) }),
        struct({ 3: i32(1), 4: bin('g'), 5: i32(1), 6: i32(3), 9: i32(7), 10: struct({ 3: struct({}) }) }),
        struct({
          1: i32(7),
          2: i32(2),
          3: i32(2),
          4: bin('d'),
          6: i32(5),
          7: i32(2),
          8: i32(4),
          10: struct({ 5: struct({ 1: i32(2), 2: i32(4) }) }),
        }),
        struct({ 1: i32(6), 3: i32(0), 4: bin('s'), 6: i32(0) }),
      ]),
      3: i64(2n ** 60n),
      4: list([
        struct({
          1: list([
            struct({
              1: bin('other.parquet'),
              2: i64(4),
              3: struct({
                1: i32(7),
                2: list([i32(0), i32(8), i32(42)]),
                3: list([bin('g'), bin('d')]),
                4: i32(1),
                5: i64(10),
                6: i64(100),
                7: i64(90),
                8: list([struct({ 1: bin('k') })]),
                9: i64(4),
                10: i64(5),
                11: i64(6),
                12: struct({ 5: bin([0x00, 0x7b]), 6: bin([0xff, 0x85]), 3: i64(1) }),
                13: list([struct({ 1: i32(2), 2: i32(8), 3: i32(1) })]),
                14: i64(200),
                15: i32(16),
                16: struct({ 1: i64(3), 2: list([i64(1), i64(2)]), 3: list([i64(4)]) }),
                17: struct({
                  1: struct({ 1: double(-1), 2: double(1), 3: double(-2), 4: double(2), 7: double(0) }),
                  2: list([i32(1), i32(3)]),
                }),
              }),
              4: i64(300),
              5: i32(20),
              6: i64(320),
              7: i32(30),
              8: struct({ 1: struct({}) }),
              9: bin([1, 2]),
            }),
            struct({ 3: struct({ 1: i32(6), 3: list([bin('s')]), 12: struct({ 1: bin('zz'), 2: bin('aa') }) }) }),
          ]),
          2: i64(1000),
          3: i64(10),
          4: list([struct({ 1: i32(0), 2: bool(true), 3: bool(false) })]),
          5: i64(4),
          6: i64(900),
          7: i16(0),
        }),
      ]),
      5: list([struct({ 1: bin('k'), 2: bin('v') }), struct({ 1: bin('only key') })]),
      6: bin('writer 1.0'),
      7: list([struct({ 1: struct({}) })]),
      8: struct({ 1: struct({}) }),
      9: bin([1]),
    }
    const file = parquetFile(footer, 10)
    const metadata = decodeFileMetadata(file)
    const chunk = metadata.row_groups[0]!.columns[0]!
    expect(metadata).toEqual({
      version: 2,
      schema: [
        { name: 'schema', num_children: 2 },
        { name: 'g', repetition_type: 'OPTIONAL', num_children: 1, converted_type: 'LIST', field_id: 7, logical_type: { type: 'LIST' } },
        {
          name: 'd',
          type: 'FIXED_LEN_BYTE_ARRAY',
          type_length: 2,
          repetition_type: 'REPEATED',
          converted_type: 'DECIMAL',
          scale: 2,
          precision: 4,
          logical_type: { type: 'DECIMAL', scale: 2, precision: 4 },
        },
        { name: 's', type: 'BYTE_ARRAY', repetition_type: 'REQUIRED', converted_type: 'UTF8' },
      ],
      num_rows: 2n ** 60n,
      row_groups: [
        {
          columns: [
            {
              file_path: 'other.parquet',
              file_offset: 4n,
              meta_data: {
                type: 'FIXED_LEN_BYTE_ARRAY',
                encodings: ['PLAIN', 'RLE_DICTIONARY', undefined],
                path_in_schema: ['g', 'd'],
                codec: 'SNAPPY',
                num_values: 10n,
                total_uncompressed_size: 100n,
                total_compressed_size: 90n,
                key_value_metadata: [{ key: 'k' }],
                data_page_offset: 4n,
                index_page_offset: 5n,
                dictionary_page_offset: 6n,
                // chunk 0 uses leaf 0, the DECIMAL(2): 0x007B = 123, 0xFF85 = -123
                statistics: { null_count: 1n, max_value: 123 * 10 ** -2, min_value: -123 * 10 ** -2 },
                encoding_stats: [{ page_type: 'DICTIONARY_PAGE', encoding: 'RLE_DICTIONARY', count: 1 }],
                bloom_filter_offset: 200n,
                bloom_filter_length: 16,
                size_statistics: {
                  unencoded_byte_array_data_bytes: 3n,
                  repetition_level_histogram: [1n, 2n],
                  definition_level_histogram: [4n],
                },
                geospatial_statistics: {
                  bbox: { xmin: -1, xmax: 1, ymin: -2, ymax: 2, mmin: 0 },
                  geospatial_types: [1, 3],
                },
              },
              offset_index_offset: 300n,
              offset_index_length: 20,
              column_index_offset: 320n,
              column_index_length: 30,
              crypto_metadata: { field_1: {} },
              encrypted_column_metadata: new Uint8Array([1, 2]),
            },
            // chunk 1 uses leaf 1, the BYTE_ARRAY: texts
            { meta_data: { type: 'BYTE_ARRAY', path_in_schema: ['s'], statistics: { max: 'zz', min: 'aa' } } },
          ],
          total_byte_size: 1000n,
          num_rows: 10n,
          sorting_columns: [{ column_idx: 0, descending: true, nulls_first: false }],
          file_offset: 4n,
          total_compressed_size: 900n,
          ordinal: 0,
        },
      ],
      key_value_metadata: [{ key: 'k', value: 'v' }, { key: 'only key' }],
      created_by: 'writer 1.0',
      metadata_length: file.length - 4 - 10 - 8,
    })
    // byte values that stay bytes are views into the footer buffer
    expect(chunk.encrypted_column_metadata!.buffer).toBe(file.buffer)
  })

  it('keeps absent fields absent', () => {
    const metadata = decodeFileMetadata(parquetFile(minimalFooter()))
    const element = metadata.schema[1]!
    expect(element.converted_type).toBeUndefined()
    expect(element.logical_type).toBeUndefined()
    expect(metadata.key_value_metadata).toBeUndefined()
    expect(metadata.created_by).toBeUndefined()
    expect(metadata.row_groups[0]!.columns[0]!.meta_data!.statistics).toBeUndefined()
  })

  it('gives enum numbers outside their tables as absent names', () => {
    const footer = minimalFooter({
      2: list([struct({ 4: bin('schema'), 5: i32(1) }), struct({ 1: i32(8), 3: i32(3), 4: bin('a'), 6: i32(22) })]),
    })
    const [, element] = decodeFileMetadata(parquetFile(footer)).schema
    expect(element).toEqual({ name: 'a' })
  })

  it('skips a field whose wire type is not the defined one, as Thrift does', () => {
    // ColumnMetaData 15 written as a list, as a Dremio build of parquet-mr did
    const footer = minimalFooter()
    const chunk = ((footer[4] as any).v[0].v[1].v[0] as any).v[3].v
    chunk[15] = list([struct({ 1: i32(0) })])
    chunk[5] = bin('not a count')
    const meta = decodeFileMetadata(parquetFile(footer)).row_groups[0]!.columns[0]!.meta_data!
    expect(meta.bloom_filter_length).toBeUndefined()
    expect(meta.num_values).toBeUndefined()
    expect(meta.path_in_schema).toEqual(['a'])
  })

  it.each([
    ['schema', { 2: undefined }, 'parquet FileMetaData.schema missing'],
    ['row_groups', { 4: undefined }, 'parquet FileMetaData.row_groups missing'],
    ['schema as a number', { 2: i32(1) }, 'parquet FileMetaData.schema missing'],
    ['a row group without columns', { 4: list([struct({ 3: i64(1) })]) }, 'parquet RowGroup.columns missing'],
    [
      'a column without path_in_schema',
      { 4: list([struct({ 1: list([struct({ 3: struct({ 1: i32(1) }) })]) })]) },
      'parquet ColumnMetaData.path_in_schema missing',
    ],
    [
      'a schema element without a name',
      { 2: list([struct({ 5: i32(0) })]) },
      'parquet SchemaElement.name missing',
    ],
    ['schema elements that are not structs', { 2: list([i32(1)]) }, 'parquet SchemaElement expected struct, found number'],
  ])('fails when %s is missing or malformed', (_, extra, message) => {
    expect(() => decodeFileMetadata(parquetFile(minimalFooter(extra)))).toThrow(new Error(message))
  })
})

describe('GeoParquet step', () => {
  const schema = (): SchemaElement[] => [
    { name: 'schema', num_children: 4 },
    { name: 'geom', type: 'BYTE_ARRAY', repetition_type: 'OPTIONAL' },
    { name: 'group', num_children: 1 },
    { name: 'inner', type: 'BYTE_ARRAY' },
    { name: 'typed', type: 'BYTE_ARRAY', logical_type: { type: 'STRING' } },
    { name: 'rep', type: 'BYTE_ARRAY', repetition_type: 'REPEATED' },
  ]
  const geo = (columns: object): KeyValue[] => [{ key: 'geo', value: JSON.stringify({ version: '1.1.0', columns }) }]
  const crs = (id: object) => ({ encoding: 'WKB', crs: { type: 'GeographicCRS', id } })

  it.each([
    ['WKB with spherical edges is GEOGRAPHY', { geom: { encoding: 'WKB', edges: 'spherical' } }, { type: 'GEOGRAPHY' }],
    ['WKB with planar edges is GEOMETRY', { geom: { encoding: 'WKB', edges: 'planar' } }, { type: 'GEOMETRY' }],
    [
      'crs id gives authority:code',
      { geom: { ...crs({ authority: 'OGC', code: 'CRS84' }), edges: 'spherical' } },
      { type: 'GEOGRAPHY', crs: 'OGC:CRS84' },
    ],
    ['a numeric code is written as text', { geom: crs({ authority: 'EPSG', code: 4326 }) }, { type: 'GEOMETRY', crs: 'EPSG:4326' }],
    [
      'the first of "ids" when there is no "id"',
      { geom: { encoding: 'WKB', crs: { ids: [{ authority: 'EPSG', code: 3857 }, { authority: 'X', code: 1 }] } } },
      { type: 'GEOMETRY', crs: 'EPSG:3857' },
    ],
    ['an id without a code gives no crs', { geom: crs({ authority: 'EPSG' }) }, { type: 'GEOMETRY' }],
    ['another encoding changes nothing', { geom: { encoding: 'point', edges: 'spherical' } }, undefined],
    ['a column not named changes nothing', { other: { encoding: 'WKB' } }, undefined],
  ])('%s', (_, columns, expected) => {
    const elements = schema()
    applyGeoMetadata(elements, geo(columns))
    expect(elements[1]!.logical_type).toEqual(expected)
  })

  it('passes over nested, typed and repeated columns', () => {
    const elements = schema()
    const all = { encoding: 'WKB' }
    applyGeoMetadata(elements, geo({ inner: all, typed: all, rep: all, group: all }))
    expect(elements).toEqual(schema())
  })

  it.each([
    ['no metadata', undefined],
    ['no geo key', [{ key: 'other', value: '{' }]],
    ['an empty geo value', [{ key: 'geo', value: '' }]],
    ['an absent geo value', [{ key: 'geo' }]],
    ['no columns member', [{ key: 'geo', value: '{"version":"1.0.0"}' }]],
  ])('does nothing with %s', (_, metadata) => {
    const elements = schema()
    applyGeoMetadata(elements, metadata)
    expect(elements).toEqual(schema())
  })

  it('fails on a geo value that is not JSON', () => {
    expect(() => applyGeoMetadata(schema(), [{ key: 'geo', value: '{columns' }])).toThrow(/^parquet geo metadata is not valid JSON: /)
  })

  it('runs inside decodeFileMetadata unless turned off, and never replaces a Thrift logical type', () => {
    const geoValue = JSON.stringify({ columns: { a: { encoding: 'WKB' }, b: { encoding: 'WKB' } } })
    const footer = minimalFooter({
      2: list([
        struct({ 4: bin('schema'), 5: i32(2) }),
        struct({ 1: i32(6), 3: i32(1), 4: bin('a') }),
        struct({ 1: i32(6), 3: i32(1), 4: bin('b'), 10: struct({ 18: struct({ 2: i32(0) }) }) }),
      ]),
      5: list([struct({ 1: bin('geo'), 2: bin(geoValue) })]),
    })
    const file = parquetFile(footer)
    const [, a, b] = decodeFileMetadata(file).schema
    expect(a!.logical_type).toEqual({ type: 'GEOMETRY' })
    expect(b!.logical_type).toEqual({ type: 'GEOGRAPHY', algorithm: 'SPHERICAL' })
    expect(decodeFileMetadata(file, { geoparquet: false }).schema[1]!.logical_type).toBeUndefined()
  })
})

describe('decodeUtf8', () => {
  it.each([
    ['absent', undefined, undefined],
    ['empty', [], ''],
    ['ASCII', [0x61, 0x62], 'ab'],
    ['two-byte characters', [0xc3, 0xa9, 0x74, 0xc3, 0xa9], 'été'],
    ['a leading byte-order mark is dropped', [0xef, 0xbb, 0xbf, 0x61], 'a'],
    ['a malformed sequence becomes U+FFFD', [0x61, 0xff, 0x62], 'a\ufffdb'],
    ['a long text', Array(40).fill(0x7a), 'z'.repeat(40)],
  ])('%s', (_, bytes, expected) => {
    expect(decodeUtf8(bytes && new Uint8Array(bytes))).toBe(expected)
  })
})

describe('decodeOffsetIndex', () => {
  it('reads page locations and byte counts from the cursor position', () => {
    const bytes = encodeStruct({
      1: list([
        struct({ 1: i64(4), 2: i32(100), 3: i64(0) }),
        struct({ 1: i64(104), 2: i32(50), 3: i64(2n ** 40n) }),
      ]),
      2: list([i64(7), i64(8)]),
    })
    const padded = new Uint8Array([0xaa, ...bytes])
    const cursor = { view: new DataView(padded.buffer), offset: 1 }
    expect(decodeOffsetIndex(cursor)).toEqual({
      page_locations: [
        { offset: 4n, compressed_page_size: 100, first_row_index: 0n },
        { offset: 104n, compressed_page_size: 50, first_row_index: 2n ** 40n },
      ],
      unencoded_byte_array_data_bytes: [7n, 8n],
    })
    expect(cursor.offset).toBe(padded.length)
  })

  it.each([
    ['no page locations', {}, 'parquet OffsetIndex.page_locations missing'],
    ['a location without its offset', { 1: list([struct({ 2: i32(1), 3: i64(0) })]) }, 'parquet PageLocation.offset missing'],
  ])('fails with %s', (_, fields, message) => {
    const bytes = encodeStruct(fields)
    expect(() => decodeOffsetIndex({ view: new DataView(bytes.buffer), offset: 0 })).toThrow(new Error(message))
  })
})
