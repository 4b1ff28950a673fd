// Column chunks of several compressed pages: DuckDB writes one data page per
// chunk, so the pages of its row groups (plain and delta encoded, flat,
// nullable and nested, every codec it writes, versions 1 and 2) are put back
// to back as the chunks of one row group. Reads equal DuckDB reading the
// original file, whole and in windows that start and end inside pages.
import { mkdtempSync, readFileSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { decodePageHeader } from '../../decode/page'
import { readParquetData } from '../../decode/read'
import { compareRows, duckdb, duckdbRows } from '../../decode/test/conformanceCompare'
import { parquetFile } from '../../decode/test/pageWriter'
import { codecNames, decodeFileMetadata } from '../../metadata'
import { schemaTreeOf } from '../../schema'
import { memoryByteSource } from '../../source'
import type { ParquetValue } from '../../types'
import { standardDecompressors } from '..'

const ROWS = 6000
const GROUP_ROWS = 2048

// Unique values, so that DuckDB writes no dictionary pages.
const TABLE = `
  SELECT
    i AS id,
    CASE WHEN i % 5 = 0 THEN NULL ELSE (i * 7919 % 100003)::INTEGER END AS n,
    CASE WHEN i % 7 = 0 THEN NULL ELSE 'text-' || i || repeat('y', (i % 23)::INTEGER) END AS s,
    CASE i % 4 WHEN 0 THEN NULL WHEN 1 THEN [] ELSE [i::INTEGER, NULL] END::INTEGER[] AS l
  FROM range(${ROWS}) t(i)`

// The schema as Thrift fields: root, then id (INT64), n (INT32), s (UTF8
// text), l (a three-level list of INT32), all optional.
const SCHEMA = [
  [[4, { binary: 'root' }], [5, 4]],
  [[1, 2], [3, 1], [4, { binary: 'id' }]],
  [[1, 1], [3, 1], [4, { binary: 'n' }]],
  [[1, 6], [3, 1], [4, { binary: 's' }], [6, 0]],
  [[3, 1], [4, { binary: 'l' }], [5, 1], [6, 3]],
  [[3, 2], [4, { binary: 'list' }], [5, 1]],
  [[1, 1], [3, 1], [4, { binary: 'element' }]],
] as Parameters<typeof parquetFile>[0]
const LEAVES = [['id'], ['n'], ['s'], ['l', 'list', 'element']]
const TYPES = [2, 1, 6, 1]

const codecs = ['UNCOMPRESSED', 'SNAPPY', 'GZIP', 'ZSTD', 'BROTLI', 'LZ4_RAW'] as const
const variants = codecs.flatMap(codec => (['v1', 'v2'] as const).map(version => ({ codec, version })))

type Row = Record<string, ParquetValue>
let dir: string
const originals = new Map<string, string>()
const joined = new Map<string, Uint8Array>()
const keyOf = (variant: (typeof variants)[number]) => `${variant.codec}-${variant.version}`

/** The file's chunks of each leaf, put back to back as one chunk of one row group. */
function joinRowGroups(bytes: Uint8Array): Uint8Array {
  const metadata = decodeFileMetadata(bytes)
  const codec = metadata.row_groups[0]!.columns[0]!.meta_data!.codec!
  const columns = LEAVES.map((path, leaf) => {
    const pages: number[] = []
    let numValues = 0
    for (const group of metadata.row_groups) {
      const meta = group.columns[leaf]!.meta_data!
      if (meta.dictionary_page_offset !== undefined) throw new Error(`${path.join('.')} has a dictionary page`)
      const start = Number(meta.data_page_offset)
      for (const byte of bytes.subarray(start, start + Number(meta.total_compressed_size))) pages.push(byte)
      numValues += Number(meta.num_values)
    }
    return { path, type: TYPES[leaf]!, numValues, pages, codec: codecNames.indexOf(codec) }
  })
  return parquetFile(SCHEMA, ROWS, columns)
}

beforeAll(async () => {
  dir = mkdtempSync(join(tmpdir(), 'tabrix-multipage-'))
  const con = await duckdb()
  await con.run(`CREATE TABLE multipage AS ${TABLE}`)
  for (const variant of variants) {
    const path = join(dir, `${keyOf(variant)}.parquet`)
    await con.run(`COPY multipage TO '${path}'
      (FORMAT parquet, ROW_GROUP_SIZE ${GROUP_ROWS}, PARQUET_VERSION ${variant.version}, COMPRESSION ${variant.codec})`)
    originals.set(keyOf(variant), path)
    joined.set(keyOf(variant), joinRowGroups(new Uint8Array(readFileSync(path))))
  }
})

afterAll(() => {
  if (dir) rmSync(dir, { recursive: true, force: true })
})

async function read(file: Uint8Array, rowStart?: number, rowEnd?: number): Promise<Row[]> {
  let rows: Row[] = []
  await readParquetData({
    file: memoryByteSource(file), rowFormat: 'object', compressors: standardDecompressors, rowStart, rowEnd,
    onComplete: r => { rows = r as Row[] },
  })
  return rows
}

describe.each(variants)('one row group of several $codec pages per chunk, format $version', variant => {
  let whole: Row[]

  it('reads every row like DuckDB reads the file the pages came from', async () => {
    const file = joined.get(keyOf(variant))!
    const metadata = decodeFileMetadata(file)
    expect(metadata.row_groups).toHaveLength(1)
    for (const chunk of metadata.row_groups[0]!.columns) {
      const meta = chunk.meta_data!
      expect(meta.codec).toBe(variant.codec)
      const types: (string | undefined)[] = []
      const cursor = { view: new DataView(file.buffer), offset: Number(meta.data_page_offset) }
      while (cursor.offset < Number(meta.data_page_offset) + Number(meta.total_compressed_size)) {
        const header = decodePageHeader(cursor)
        types.push(header.type)
        cursor.offset += header.compressed_page_size
      }
      // DuckDB's format version 2 changes the encodings; its page headers stay version 1.
      expect(types).toEqual(['DATA_PAGE', 'DATA_PAGE', 'DATA_PAGE'])
    }
    whole = await read(file)
    expect(compareRows(schemaTreeOf(metadata), whole, await duckdbRows(originals.get(keyOf(variant))!))).toEqual([])
  })

  it.each([[0, 3], [2000, 2100], [2047, 2049], [2040, 4200], [5000, 5001], [5990, 6010]])(
    'window %i..%i equals the same rows of the whole read', async (rowStart, rowEnd) => {
      expect(await read(joined.get(keyOf(variant))!, rowStart, rowEnd)).toEqual(whole.slice(rowStart, rowEnd))
    })
})
