// Footers of the parquet-testing files, decoded here and compared with what
// DuckDB reports for the same files.

import { DuckDBInstance, type DuckDBConnection } from '@duckdb/node-api'
import { readdirSync, readFileSync } from 'node:fs'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { decodeFileMetadata, readFileMetadata } from '../metadata'
import { memoryByteSource } from '../source'
import type { FileMetaData, MinMaxType, SchemaElement } from '../types'
import { PARQUET_TESTING_DATA } from './parquetTestingDir'

const dir = PARQUET_TESTING_DATA

interface Expected {
  rows: bigint
  rowGroups: number
  schema: [string, string | null][]
}

// Every file in the folder needs an entry: 'duckdb' compares with DuckDB;
// otherwise the expected figures are written out with the reason.
const outcomes: Record<string, 'duckdb' | { reason: string; expected: Expected }> = {
  'alltypes_dictionary.parquet': 'duckdb',
  'alltypes_plain.parquet': 'duckdb',
  'alltypes_plain.snappy.parquet': 'duckdb',
  'alltypes_tiny_pages.parquet': 'duckdb',
  'alltypes_tiny_pages_plain.parquet': 'duckdb',
  'binary.parquet': 'duckdb',
  'binary_truncated_min_max.parquet': 'duckdb',
  'byte_array_decimal.parquet': 'duckdb',
  'byte_stream_split.zstd.parquet': 'duckdb',
  'byte_stream_split_extended.gzip.parquet': 'duckdb',
  'column_chunk_key_value_metadata.parquet': 'duckdb',
  'concatenated_gzip_members.parquet': 'duckdb',
  'data_index_bloom_encoding_stats.parquet': 'duckdb',
  'data_index_bloom_encoding_with_length.parquet': 'duckdb',
  'datapage_v1-corrupt-checksum.parquet': 'duckdb', // corrupt page data; the footer is sound
  'datapage_v1-snappy-compressed-checksum.parquet': 'duckdb',
  'datapage_v1-uncompressed-checksum.parquet': 'duckdb',
  'datapage_v2.snappy.parquet': 'duckdb',
  'datapage_v2_empty_datapage.snappy.parquet': 'duckdb',
  'delta_binary_packed.parquet': 'duckdb',
  'delta_byte_array.parquet': 'duckdb',
  'delta_encoding_optional_column.parquet': 'duckdb',
  'delta_encoding_required_column.parquet': 'duckdb',
  'delta_length_byte_array.parquet': 'duckdb',
  'dict-page-offset-zero.parquet': 'duckdb', // ColumnMetaData field 15 holds a list: skipped as mistyped
  'fixed_length_byte_array.parquet': 'duckdb',
  'fixed_length_decimal.parquet': 'duckdb',
  'fixed_length_decimal_legacy.parquet': 'duckdb',
  'float16_nonzeros_and_nans.parquet': 'duckdb',
  'float16_zeros_and_nans.parquet': 'duckdb',
  'floating_orders_nan_count.parquet': 'duckdb',
  'hadoop_lz4_compressed.parquet': 'duckdb',
  'hadoop_lz4_compressed_larger.parquet': 'duckdb',
  'incorrect_map_schema.parquet': 'duckdb',
  'int32_decimal.parquet': 'duckdb',
  'int32_with_null_pages.parquet': 'duckdb',
  'int64_decimal.parquet': 'duckdb',
  'int96_from_spark.parquet': 'duckdb',
  'large_string_map.brotli.parquet': 'duckdb',
  'list_columns.parquet': 'duckdb',
  'lz4_raw_compressed.parquet': 'duckdb',
  'lz4_raw_compressed_larger.parquet': 'duckdb',
  'map_no_value.parquet': {
    reason: 'DuckDB refuses the schema ("MAP_KEY_VALUE requires two children"); the footer itself is sound',
    expected: {
      rows: 3n,
      rowGroups: 1,
      schema: [
        ['schema', null],
        ['my_map', null],
        ['key_value', null],
        ['key', 'INT32'],
        ['value', 'INT32'],
        ['my_map_no_v', null],
        ['key_value', null], // a map whose entries have a key only
        ['key', 'INT32'],
        ['my_list', null],
        ['list', null],
        ['element', 'INT32'],
      ],
    },
  },
  'nan_in_stats.parquet': 'duckdb',
  'nation.dict-malformed.parquet': 'duckdb', // malformed dictionary page; the footer is sound
  'nested_lists.snappy.parquet': 'duckdb',
  'nested_maps.snappy.parquet': 'duckdb',
  'nested_structs.rust.parquet': 'duckdb',
  'non_hadoop_lz4_compressed.parquet': 'duckdb',
  'nonnullable.impala.parquet': 'duckdb',
  'null_list.parquet': 'duckdb',
  'nullable.impala.parquet': 'duckdb',
  'nulls.snappy.parquet': 'duckdb',
  'old_list_structure.parquet': 'duckdb',
  'overflow_i16_page_cnt.parquet': 'duckdb',
  'page_v2_empty_compressed.parquet': 'duckdb',
  'plain-dict-uncompressed-checksum.parquet': 'duckdb',
  'repeated_no_annotation.parquet': 'duckdb',
  'repeated_primitive_no_list.parquet': 'duckdb',
  'rle-dict-snappy-checksum.parquet': 'duckdb',
  'rle-dict-uncompressed-corrupt-checksum.parquet': 'duckdb',
  'rle_boolean_encoding.parquet': 'duckdb',
  'single_nan.parquet': 'duckdb',
  'sort_columns.parquet': 'duckdb',
  'unknown-logical-type.parquet': 'duckdb',
}

const files = readdirSync(dir)
  .filter((name) => name.endsWith('.parquet'))
  .sort()

function decodeFile(name: string): FileMetaData {
  const bytes = readFileSync(dir + name)
  return decodeFileMetadata(new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength))
}

let duckdb: DuckDBInstance
let connection: DuckDBConnection

async function query(sql: string): Promise<Record<string, unknown>[]> {
  return (await connection.runAndReadAll(sql)).getRowObjectsJS() as Record<string, unknown>[]
}

beforeAll(async () => {
  duckdb = await DuckDBInstance.create(':memory:')
  connection = await duckdb.connect()
})

afterAll(() => {
  connection.closeSync()
  duckdb.closeSync()
})

it('has an expected outcome for every file in the folder, and a file for every outcome', () => {
  expect(files.length).toBeGreaterThan(60)
  expect(files).toEqual(Object.keys(outcomes).sort())
})

describe.each(files)('%s', (name) => {
  const outcome = outcomes[name]

  it('decodes row count, schema and row groups as expected', async () => {
    const metadata = decodeFile(name)
    const schema = metadata.schema.map((element) => [element.name, element.type ?? null])
    if (outcome === 'duckdb') {
      const path = dir + name
      const [file] = await query(`SELECT num_rows, num_row_groups FROM parquet_file_metadata('${path}')`)
      const elements = await query(`SELECT name, type FROM parquet_schema('${path}')`)
      expect(metadata.num_rows).toBe(file!.num_rows)
      expect(BigInt(metadata.row_groups.length)).toBe(file!.num_row_groups)
      expect(schema).toEqual(elements.map((row) => [row.name, row.type]))
    } else {
      await expect(query(`SELECT * FROM parquet_schema('${dir + name}')`)).rejects.toThrow()
      expect(metadata.num_rows).toBe(outcome!.expected.rows)
      expect(metadata.row_groups.length).toBe(outcome!.expected.rowGroups)
      expect(schema).toEqual(outcome!.expected.schema)
    }
  })

  it.runIf(outcome === 'duckdb')('matches DuckDB column chunk by column chunk', async () => {
    const metadata = decodeFile(name)
    const rows = await query(
      `SELECT row_group_id, row_group_num_rows, column_id, path_in_schema, type, num_values, compression,
              data_page_offset, total_compressed_size, stats_null_count
       FROM parquet_metadata('${dir + name}') ORDER BY row_group_id, column_id`,
    )
    const ours = metadata.row_groups.flatMap((group, g) =>
      group.columns.map((chunk, c) => {
        const meta = chunk.meta_data!
        return {
          row_group_id: BigInt(g),
          row_group_num_rows: group.num_rows,
          column_id: BigInt(c),
          path_in_schema: meta.path_in_schema.join(', '),
          type: meta.type,
          num_values: meta.num_values,
          compression: meta.codec,
          data_page_offset: meta.data_page_offset,
          total_compressed_size: meta.total_compressed_size,
          stats_null_count: meta.statistics?.null_count ?? null,
        }
      }),
    )
    expect(ours).toEqual(rows)
  })
})

// Whether a converted statistics value means the same as DuckDB's text for
// it. Where the two differ by design the pair is not comparable (undefined):
// raw INT32/INT64 decimals (DuckDB scales them), byte strings, NaN bounds
// (DuckDB drops them).
function sameStatistic(ours: MinMaxType, theirs: unknown, leaf: SchemaElement): boolean | undefined {
  if (leaf.converted_type === 'DECIMAL' && (leaf.type === 'INT32' || leaf.type === 'INT64')) return undefined
  if (ours instanceof Uint8Array || Number.isNaN(ours)) return undefined
  if (ours === undefined) return theirs === null
  if (typeof theirs !== 'string') return false
  if (typeof ours === 'string') return theirs.includes('\\x') ? undefined : ours === theirs
  if (typeof ours === 'bigint') return String(ours) === theirs
  if (typeof ours === 'number') return ours === Number(theirs) || ours === Math.fround(Number(theirs))
  if (typeof ours === 'boolean') return String(ours) === theirs
  if (ours instanceof Date) return ours.getTime() === millisOf(theirs)
  return false
}

// DuckDB's "YYYY-MM-DD[ hh:mm:ss[.fff]][+00]" as UTC milliseconds; years
// beyond 9999 (which Date's parser refuses) included.
function millisOf(text: string): number {
  const match = /^(-?\d+)-(\d\d)-(\d\d)(?: (\d\d):(\d\d):(\d\d)(?:\.(\d+))?)?/.exec(text)
  if (!match) return NaN
  const [, year, month, day, hours = '0', minutes = '0', seconds = '0', fraction = '0'] = match
  const date = new Date(0)
  date.setUTCFullYear(Number(year), Number(month) - 1, Number(day))
  date.setUTCHours(Number(hours), Number(minutes), Number(seconds), Math.trunc(Number(`0.${fraction}`) * 1000))
  return date.getTime()
}

it.each(files.filter((name) => outcomes[name] === 'duckdb'))('%s has the statistics DuckDB reads', async (name) => {
  const metadata = decodeFile(name)
  const leaves = metadata.schema.filter((element) => element.type !== undefined)
  const rows = await query(
    `SELECT row_group_id, column_id, stats_min, stats_max, stats_min_value, stats_max_value
     FROM parquet_metadata('${dir + name}') ORDER BY row_group_id, column_id`,
  )
  const differences: string[] = []
  for (const row of rows) {
    const column = Number(row.column_id)
    const statistics = metadata.row_groups[Number(row.row_group_id)]!.columns[column]!.meta_data!.statistics
    for (const key of ['min', 'max', 'min_value', 'max_value'] as const) {
      const ours = statistics?.[key]
      const theirs = row[`stats_${key}`]
      if (sameStatistic(ours, theirs, leaves[column]!) === false) {
        differences.push(`column ${column} ${key}: ${String(ours)} vs ${String(theirs)}`)
      }
    }
  }
  expect(differences).toEqual([])
})

it('reads the same footer through a byte source as from the whole buffer', async () => {
  const bytes = readFileSync(dir + 'nested_structs.rust.parquet')
  const metadata = await readFileMetadata(memoryByteSource(bytes))
  expect(metadata).toEqual(decodeFile('nested_structs.rust.parquet'))
})
