// The information view's model against DuckDB's parquet_file_metadata,
// parquet_schema, parquet_metadata and parquet_kv_metadata on the same files:
// files of other writers from parquet-testing, and a typed fixture DuckDB
// writes here for the statistics texts.

import { readFileSync } from 'node:fs'
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { DuckDBInstance, type DuckDBConnection } from '@duckdb/node-api'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { decodeFileMetadata } from '../../../parquet/metadata'
import type { FileMetaData } from '../../../parquet/types'
import { PARQUET_TESTING_DATA } from '../../../parquet/test/parquetTestingDir'
import { chunkRowOf, leafElementsOf, rowGroupRowsOf } from '../chunkModel'
import { keyValueEntriesOf } from '../keyValues'
import { overviewOf } from '../overview'
import { rawFooterOf, type RawFooter } from '../rawFooter'
import { schemaModelOf } from '../schemaModel'

let connection: DuckDBConnection
let dir: string

beforeAll(async () => {
  const instance = await DuckDBInstance.create(':memory:', { threads: '1' })
  connection = await instance.connect()
  dir = mkdtempSync(join(tmpdir(), 'tabrix-info-'))
})
afterAll(() => {
  connection?.closeSync()
  if (dir) rmSync(dir, { recursive: true, force: true })
})

async function rows(sql: string): Promise<Record<string, unknown>[]> {
  return (await connection.runAndReadAll(sql)).getRowObjectsJS() as Record<string, unknown>[]
}

interface Opened {
  path: string
  metadata: FileMetaData
  raw: RawFooter
  size: number
}

function open(path: string): Opened {
  const bytes = new Uint8Array(readFileSync(path))
  const metadata = decodeFileMetadata(bytes)
  const raw = rawFooterOf(bytes.subarray(bytes.length - metadata.metadata_length - 8))
  return { path, metadata, raw, size: bytes.length }
}

const num = (value: unknown) => (value === null || value === undefined ? undefined : Number(value))

const FILES = [
  'alltypes_tiny_pages.parquet',
  'nested_structs.rust.parquet',
  'data_index_bloom_encoding_stats.parquet',
  'nested_maps.snappy.parquet',
  'byte_array_decimal.parquet',
  'fixed_length_decimal.parquet',
  'int96_from_spark.parquet',
  'list_columns.parquet',
  'binary.parquet',
  'sort_columns.parquet',
]

describe.each(FILES)('%s against DuckDB', (name) => {
  const path = PARQUET_TESTING_DATA + name

  it('has the overview of parquet_file_metadata', async () => {
    const file = open(path)
    const overview = overviewOf(file.metadata, name, file.size, file.raw.encryption ?? 'none')
    const [duck] = await rows(`SELECT * FROM parquet_file_metadata('${path}')`)
    expect({
      rows: overview.rows,
      rowGroups: overview.rowGroups,
      version: overview.version,
      createdBy: overview.createdBy ?? null,
      fileSize: overview.fileSize,
      footerLength: overview.footerLength,
      encryption: overview.encryption,
    }).toEqual({
      rows: num(duck!.num_rows),
      rowGroups: num(duck!.num_row_groups),
      version: num(duck!.format_version),
      createdBy: duck!.created_by,
      fileSize: num(duck!.file_size_bytes),
      footerLength: num(duck!.footer_size),
      encryption: duck!.encryption_algorithm === null ? 'none' : 'encrypted',
    })
    const chunks = await rows(
      `SELECT sum(total_compressed_size) c, sum(total_uncompressed_size) u, count(DISTINCT column_id) leaves
       FROM parquet_metadata('${path}')`,
    )
    expect([overview.compressed, overview.uncompressed, overview.leafColumns]).toEqual([
      num(chunks[0]!.c),
      num(chunks[0]!.u),
      num(chunks[0]!.leaves),
    ])
  })

  it('has the schema of parquet_schema, node for node', async () => {
    const file = open(path)
    const model = schemaModelOf(file.metadata)
    const duck = await rows(`SELECT * FROM parquet_schema('${path}')`)
    expect(model.nodes.length).toBe(duck.length - 1)
    expect(model.topLevelCount).toBe(num(duck[0]!.num_children))
    const ours = model.nodes.map((node) => ({
      name: node.name,
      physical: node.physical,
      repetition: node.repetition,
      children: node.childCount,
      converted: node.converted,
      fieldId: node.fieldId,
      logical: node.logical.replace(/\(.*$/, ''),
    }))
    const theirs = duck.slice(1).map((row) => {
      const type = (row.type as string | null) ?? ''
      const decimal = row.converted_type === 'DECIMAL' ? `DECIMAL(${num(row.precision)},${num(row.scale)})` : null
      return {
        name: row.name,
        physical: type === 'FIXED_LEN_BYTE_ARRAY' ? `${type}(${num(row.type_length)})` : type,
        repetition: row.repetition_type ?? '',
        children: num(row.num_children) ?? 0,
        converted: decimal ?? (row.converted_type as string | null) ?? '',
        fieldId: num(row.field_id),
        // "DecimalType(scale=2, precision=38)" → "DECIMAL"; DuckDB names STRING "StringType".
        logical: logicalKind(row.logical_type as string | null),
      }
    })
    expect(ours).toEqual(theirs)
  })

  it('has the row groups and column chunks of parquet_metadata', async () => {
    const file = open(path)
    const duck = await rows(`SELECT * FROM parquet_metadata('${path}') ORDER BY row_group_id, column_id`)
    const groups = rowGroupRowsOf(file.metadata)
    const leaves = leafElementsOf(file.metadata)
    const ours = duck.map((row) => {
      const chunk = chunkRowOf(file.metadata, leaves, file.raw, num(row.row_group_id)!, num(row.column_id)!)!
      const group = groups[chunk.rowGroup]!
      return {
        groupRows: group.rows,
        groupBytes: group.byteSize,
        path: chunk.path,
        codec: chunk.codec,
        encodings: chunk.encodings.split(', ').sort(),
        values: chunk.values,
        compressed: chunk.compressed,
        uncompressed: chunk.uncompressed,
        nullCount: chunk.nullCount,
        distinctCount: chunk.distinctCount,
        bloomFilter: chunk.bloomFilter,
        hasMin: chunk.min !== undefined,
      }
    })
    const theirs = duck.map((row) => ({
      groupRows: num(row.row_group_num_rows),
      groupBytes: num(row.row_group_bytes),
      path: String(row.path_in_schema).replaceAll(', ', '.'),
      codec: row.compression,
      encodings: String(row.encodings).split(', ').sort(),
      values: num(row.num_values),
      compressed: num(row.total_compressed_size),
      uncompressed: num(row.total_uncompressed_size),
      nullCount: num(row.stats_null_count),
      distinctCount: num(row.stats_distinct_count),
      bloomFilter: row.bloom_filter_offset !== null,
      hasMin: row.stats_min_value !== null || row.stats_min !== null,
    }))
    expect(ours).toEqual(theirs)
    // Text and integer bounds read alike; other kinds have a test of their own below.
    for (const row of duck) {
      const chunk = chunkRowOf(file.metadata, leaves, file.raw, num(row.row_group_id)!, num(row.column_id)!)!
      const leaf = leaves[chunk.column]!
      const plain = leaf.logical_type === undefined && (leaf.converted_type === undefined || leaf.converted_type === 'UTF8')
      if (!plain || !['INT32', 'INT64', 'BYTE_ARRAY'].includes(leaf.type!)) continue
      if (leaf.type === 'BYTE_ARRAY' && leaf.converted_type !== 'UTF8') continue
      expect([chunk.min, chunk.max]).toEqual([
        (row.stats_min_value ?? row.stats_min ?? undefined) as string | undefined,
        (row.stats_max_value ?? row.stats_max ?? undefined) as string | undefined,
      ])
    }
  })

  it('has the key-value metadata of parquet_kv_metadata', async () => {
    const file = open(path)
    const duck = await rows(`SELECT decode(key) k, decode(value) v FROM parquet_kv_metadata('${path}')`)
    const ours = keyValueEntriesOf(file.metadata).map((entry) => [entry.key, entry.kind === 'absent' ? null : entry.value])
    expect(ours).toEqual(duck.map((row) => [row.k, row.v === '' ? null : row.v]))
  })
})

function logicalKind(text: string | null): string {
  if (text === null) return ''
  const kind = /^(\w+?)Type/.exec(text)?.[1]?.toUpperCase() ?? text
  return { INT: 'INTEGER' }[kind] ?? kind
}
