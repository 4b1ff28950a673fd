// Every file of the shared parquet-testing collection, read completely and
// compared with DuckDB reading the same file (or, where DuckDB cannot, with
// what the writer documents), with the standard codec table: no file may
// fail for its codec.
import { readdirSync, readFileSync } from 'node:fs'
import { describe, expect, it } from 'vitest'
import { decodeFileMetadata } from '../../metadata'
import { schemaTreeOf } from '../../schema'
import { memoryByteSource } from '../../source'
import type { FileMetaData, ParquetValue } from '../../types'
import { readParquetData } from '../read'
import type { ReadOptions } from '../read'
import { compareRows, duckdbRows } from './conformanceCompare'
import { standardDecompressors } from '../../codecs'
import { PARQUET_TESTING_DATA } from '../../test/parquetTestingDir'

const DATA = PARQUET_TESTING_DATA

type Row = Record<string, ParquetValue>

type Outcome =
  /** Reads completely and equals DuckDB's values (cells listed in `skip` are checked elsewhere). */
  | { rows: number; skip?: [number, string][] }
  /** Fails with this message. */
  | { error: string; why: string }
  /** DuckDB cannot read it: compared with the writer's documented content. */
  | { expected: Row[]; why: string }
  /** DuckDB cannot read it: equals DuckDB reading another file of the same rows. */
  | { rows: number; sameAs: string; why: string }
  /** DuckDB cannot read it: reads completely, and the named test checks its values. */
  | { rows: number; checkedIn: string; why: string }

// Arrow, which wrote them, documents these four rows (one file in Hadoop's
// LZ4 frames, one in bare LZ4 blocks, both under the LZ4 codec id).
const ARROW_LZ4_ROWS: Row[] = [
  { c0: 1593604800n, c1: 'abc', v11: 42 },
  { c0: 1593604800n, c1: 'def', v11: 7.7 },
  { c0: 1593604801n, c1: 'abc', v11: 42.125 },
  { c0: 1593604801n, c1: 'def', v11: 7.7 },
]

const outcomes: Record<string, Outcome> = {
  'alltypes_dictionary.parquet': { rows: 2 },
  'alltypes_plain.parquet': { rows: 8 },
  'alltypes_plain.snappy.parquet': { rows: 2 },
  'alltypes_tiny_pages.parquet': { rows: 7300 },
  'alltypes_tiny_pages_plain.parquet': { rows: 7300 },
  'binary.parquet': { rows: 12 },
  'binary_truncated_min_max.parquet': { rows: 12 },
  'byte_array_decimal.parquet': { rows: 24 },
  'byte_stream_split.zstd.parquet': { rows: 300 },
  'byte_stream_split_extended.gzip.parquet': {
    rows: 200, checkedIn: 'bss-parquet-testing.test.ts', why: 'DuckDB splits only FLOAT and DOUBLE columns',
  },
  'column_chunk_key_value_metadata.parquet': { rows: 0 },
  'concatenated_gzip_members.parquet': { rows: 513 },
  'data_index_bloom_encoding_stats.parquet': { rows: 14 },
  'data_index_bloom_encoding_with_length.parquet': { rows: 14 },
  'datapage_v1-corrupt-checksum.parquet': { rows: 5120 }, // checksums are never verified
  'datapage_v1-snappy-compressed-checksum.parquet': { rows: 5120 },
  'datapage_v1-uncompressed-checksum.parquet': { rows: 5120 },
  'datapage_v2.snappy.parquet': { rows: 5 },
  'datapage_v2_empty_datapage.snappy.parquet': { rows: 1 },
  'delta_binary_packed.parquet': { rows: 200 },
  'delta_byte_array.parquet': { rows: 1000 },
  'delta_encoding_optional_column.parquet': { rows: 100 },
  'delta_encoding_required_column.parquet': { rows: 100 },
  'delta_length_byte_array.parquet': { rows: 1000 },
  'dict-page-offset-zero.parquet': { rows: 39 },
  'fixed_length_byte_array.parquet': { rows: 1000 },
  'fixed_length_decimal.parquet': { rows: 24 },
  'fixed_length_decimal_legacy.parquet': { rows: 24 },
  'float16_nonzeros_and_nans.parquet': { rows: 8 },
  'float16_zeros_and_nans.parquet': { rows: 3 },
  'floating_orders_nan_count.parquet': { rows: 50 },
  'hadoop_lz4_compressed.parquet': { expected: ARROW_LZ4_ROWS, why: 'DuckDB cannot read Hadoop LZ4 frames' },
  'hadoop_lz4_compressed_larger.parquet': {
    rows: 10000, sameAs: 'lz4_raw_compressed_larger.parquet', why: 'DuckDB cannot read Hadoop LZ4 frames',
  },
  'incorrect_map_schema.parquet': { rows: 1 },
  'int32_decimal.parquet': { rows: 24 },
  'int32_with_null_pages.parquet': { rows: 1000 },
  'int64_decimal.parquet': { rows: 24 },
  // Row 5 holds an instant about 294,000 years before the epoch: beyond the
  // range of a date-time here (an invalid date-time), while DuckDB's 64-bit
  // microseconds overflow. Checked separately below.
  'int96_from_spark.parquet': { rows: 6, skip: [[5, 'a']] },
  // Two rows whose one text of 1,073,741,828 bytes is longer than any
  // JavaScript string (about 2^29 characters in Node, 2^30 in browsers); its
  // page is refused before the decoder takes memory for it.
  'large_string_map.brotli.parquet': {
    error: "parquet BROTLI page of 1073741828 bytes exceeds the decoder's memory of 1040187392 bytes",
    why: 'a text beyond the longest string',
  },
  'list_columns.parquet': { rows: 3 },
  'lz4_raw_compressed.parquet': { rows: 4 },
  'lz4_raw_compressed_larger.parquet': { rows: 10000 },
  // DuckDB refuses the key-only map ("MAP_KEY_VALUE requires two children").
  // arrow-rs, which wrote it, documents three rows whose maps hold the keys
  // of my_list with null values. my_map_no_v has no value column, so it is
  // no MAP layout here and reads as a record holding a list of key records.
  'map_no_value.parquet': {
    why: 'DuckDB cannot read it',
    expected: [[1, 2, 3], [4, 5, 6], [7, 8, 9]].map(keys => ({
      my_map: Object.fromEntries(keys.map(k => [String(k), null])),
      my_map_no_v: { key_value: keys.map(key => ({ key })) },
      my_list: keys,
    })),
  },
  'nan_in_stats.parquet': { rows: 2 },
  // Its "name" chunk declares 322 bytes, but its dictionary and data pages
  // take 337: the declared chunk ends inside the data page. DuckDB reads on
  // past the declared end; this reader keeps to the chunk's bytes.
  'nation.dict-malformed.parquet': {
    error: 'parquet page of 28 bytes at offset 309 exceeds the 13 bytes left in the column chunk',
    why: 'column chunk shorter than its pages',
  },
  'nested_lists.snappy.parquet': { rows: 3 },
  'nested_maps.snappy.parquet': { rows: 6 },
  'nested_structs.rust.parquet': { rows: 1 },
  'non_hadoop_lz4_compressed.parquet': { expected: ARROW_LZ4_ROWS, why: 'DuckDB cannot read LZ4 under this codec id' },
  'nonnullable.impala.parquet': { rows: 1 },
  'null_list.parquet': { rows: 1 },
  'nullable.impala.parquet': { rows: 7 },
  'nulls.snappy.parquet': { rows: 8 },
  'old_list_structure.parquet': { rows: 1 },
  'overflow_i16_page_cnt.parquet': { rows: 40000 },
  'page_v2_empty_compressed.parquet': { rows: 10 },
  'plain-dict-uncompressed-checksum.parquet': { rows: 1000 },
  'repeated_no_annotation.parquet': { rows: 6 }, // the footer's num_rows is 0; its row group holds 6
  'repeated_primitive_no_list.parquet': { rows: 4 },
  'rle-dict-snappy-checksum.parquet': { rows: 1000 },
  'rle-dict-uncompressed-corrupt-checksum.parquet': { rows: 1000 },
  'rle_boolean_encoding.parquet': { rows: 68 },
  'single_nan.parquet': { rows: 1 },
  'sort_columns.parquet': { rows: 6 },
  'unknown-logical-type.parquet': { rows: 3 },
}

function fileBytes(name: string): Uint8Array {
  return new Uint8Array(readFileSync(DATA + name))
}

async function readAll(name: string, options: Partial<ReadOptions> = {}): Promise<Row[]> {
  let rows: Row[] = []
  await readParquetData({
    file: memoryByteSource(fileBytes(name)), rowFormat: 'object', compressors: standardDecompressors, ...options, onComplete: r => { rows = r as Row[] },
  })
  return rows
}

function metadataOf(name: string): FileMetaData {
  return decodeFileMetadata(fileBytes(name))
}

const entries = Object.entries(outcomes)
const readable = entries.filter(([, o]) => 'rows' in o) as [string, { rows: number }][]
const likeDuckDB = readable.filter(([, o]) => !('sameAs' in o) && !('checkedIn' in o)) as [string, { rows: number; skip?: [number, string][] }][]

describe('parquet-testing files', () => {
  it('has an outcome for every file in the collection, and no other', () => {
    const files = readdirSync(DATA).filter(f => f.endsWith('.parquet')).sort()
    expect(Object.keys(outcomes).sort()).toEqual(files)
  })

  it('fails for no file for want of its codec', () => {
    expect(entries.filter(([, o]) => 'error' in o && o.error.includes('unsupported compression codec'))).toEqual([])
  })

  it.each(likeDuckDB)('%s reads like DuckDB', async (name, outcome) => {
    const ours = await readAll(name)
    expect(ours).toHaveLength(outcome.rows)
    const theirs = await duckdbRows(DATA + name)
    for (const [row, column] of outcome.skip ?? []) {
      ours[row]![column] = null
      theirs[row]![column] = null
    }
    expect(compareRows(schemaTreeOf(metadataOf(name)), ours, theirs)).toEqual([])
  })

  it.each(entries.filter(([, o]) => 'sameAs' in o) as [string, { rows: number; sameAs: string }][])('%s reads like DuckDB reads its twin', async (name, outcome) => {
    const ours = await readAll(name)
    expect(ours).toHaveLength(outcome.rows)
    expect(compareRows(schemaTreeOf(metadataOf(name)), ours, await duckdbRows(DATA + outcome.sameAs))).toEqual([])
  })

  it.each(entries.filter(([, o]) => 'checkedIn' in o) as [string, { rows: number }][])('%s reads completely', async (name, outcome) => {
    expect(await readAll(name)).toHaveLength(outcome.rows)
  })

  it.each(entries.filter(([, o]) => 'error' in o) as [string, { error: string }][])('%s fails', async (name, outcome) => {
    const failure = await readAll(name).then(() => undefined, (e: unknown) => e)
    expect(failure).toBeInstanceOf(Error)
    expect((failure as Error).message).toBe(outcome.error)
  })

  it.each(entries.filter(([, o]) => 'expected' in o) as [string, { expected: Row[] }][])('%s reads as its writer documents', async (name, outcome) => {
    expect(await readAll(name)).toEqual(outcome.expected)
  })

  it('gives an invalid date-time for an INT96 instant beyond the date-time range', async () => {
    const rows = await readAll('int96_from_spark.parquet')
    expect(Number.isNaN((rows[5]!.a as Date).getTime())).toBe(true)
    const raw = await readAll('int96_from_spark.parquet', { parsers: { timestampFromNanoseconds: n => n } })
    expect(raw[5]!.a).toBe(-9338916936435842064384n) // exact, beyond 64 bits
    expect(raw[2]!.a).toBe(253402225200000000000n) // 9999-12-31T03:00:00Z
  })
})

describe('windows of parquet-testing files', () => {
  // Windows that start and end inside pages, read with and without the
  // offset index, equal the same rows of a whole read.
  it.each(readable.filter(([, o]) => o.rows > 1))('%s', async (name, { rows }) => {
    const all = await readAll(name)
    const windows = [[1, Math.min(rows, 3)], [Math.floor(rows / 3), Math.floor(rows / 3) + 17], [rows - 2, rows + 5]]
    for (const [rowStart, rowEnd] of windows) {
      for (const useOffsetIndex of [false, true]) {
        const part = await readAll(name, { rowStart, rowEnd, useOffsetIndex })
        expect(part, `${rowStart}..${rowEnd} offset index ${useOffsetIndex}`).toEqual(all.slice(rowStart, rowEnd))
      }
    }
  })
})

/** The CSV of the expectation files: quoted texts, an unquoted empty field is null. */
function parseCsv(text: string): (string | null)[][] {
  const rows: (string | null)[][] = []
  for (const line of text.split('\n')) {
    if (!line) continue
    const cells: (string | null)[] = []
    let i = 0
    while (i <= line.length) {
      if (line[i] === '"') {
        let cell = ''
        i++
        while (i < line.length) {
          if (line[i] === '"' && line[i + 1] === '"') { cell += '"'; i += 2 } else if (line[i] === '"') { i++; break } else cell += line[i++]
        }
        cells.push(cell)
        i++ // the comma
      } else {
        const end = line.indexOf(',', i)
        const cell = line.slice(i, end < 0 ? line.length : end)
        cells.push(cell === '' ? null : cell)
        i = end < 0 ? line.length + 1 : end + 1
      }
    }
    rows.push(cells)
  }
  return rows
}

describe('expectation files', () => {
  const twins = readdirSync(DATA).filter(f => f.endsWith('_expect.csv')).sort()

  it('pairs every expectation file with a file of the collection', () => {
    expect(twins.length).toBeGreaterThan(0)
    for (const csv of twins) expect(outcomes[csv.replace('_expect.csv', '.parquet')]).toBeDefined()
  })

  it.each(twins)('%s agrees with its Parquet twin', async csv => {
    const [header, ...lines] = parseCsv(readFileSync(DATA + csv, 'utf8'))
    const name = csv.replace('_expect.csv', '.parquet')
    const columns = schemaTreeOf(metadataOf(name)).children.map(c => c.element.name)
    expect(header).toHaveLength(columns.length)
    let rows: ParquetValue[][] = []
    await readParquetData({ file: memoryByteSource(fileBytes(name)), compressors: standardDecompressors, onComplete: r => { rows = r as ParquetValue[][] } })
    expect(rows).toHaveLength(lines.length)
    // columns by position: some headers carry stray spaces
    const text = rows.map(row => row.map(v => v === null ? null : String(v)))
    expect(text).toEqual(lines)
  })
})
