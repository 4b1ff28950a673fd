// A matrix of files written by DuckDB: every type it writes, nulls at every
// nesting level, lists, structs, maps and their combinations, several row
// groups, format versions 1 and 2 (dictionary, plain and delta encodings),
// uncompressed and Snappy. Whole reads equal DuckDB's values; windows that
// start and end inside row groups equal the same rows of the whole read.
import { mkdtempSync, readFileSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { decodeFileMetadata } from '../../metadata'
import { schemaTreeOf } from '../../schema'
import { memoryByteSource } from '../../source'
import type { Encoding, ParquetValue } from '../../types'
import { readParquetData } from '../read'
import type { ReadOptions } from '../read'
import { compareRows, duckdb, duckdbRows } from './conformanceCompare'

const ROWS = 10000
const GROUP_ROWS = 2048

// h is a well-mixed 64-bit hash of the row number: it drives values and nulls.
const TABLE = `
  SELECT
    i AS id,
    CASE WHEN h % 7 = 0 THEN NULL ELSE h % 2 = 0 END AS b,
    CASE WHEN h % 11 = 0 THEN NULL ELSE (h % 256)::INTEGER - 128 END::TINYINT AS i8,
    ((h % 65536)::INTEGER - 32768)::SMALLINT AS i16,
    CASE WHEN h % 5 = 0 THEN NULL ELSE ((h % 4294967296)::BIGINT - 2147483648)::INTEGER END AS i32,
    (h::HUGEINT - 9223372036854775808)::BIGINT AS i64,
    (h % 256)::UTINYINT AS u8,
    (h % 65536)::USMALLINT AS u16,
    CASE WHEN h % 3 = 0 THEN NULL ELSE (h % 4294967296)::UINTEGER END AS u32,
    h AS u64,
    CASE h % 13 WHEN 0 THEN 'NaN'::FLOAT WHEN 1 THEN '-inf'::FLOAT WHEN 2 THEN -0.0::FLOAT
      WHEN 3 THEN NULL ELSE (h % 100000)::FLOAT / 7 END AS f,
    CASE h % 17 WHEN 0 THEN 'NaN'::DOUBLE WHEN 1 THEN 'inf'::DOUBLE WHEN 2 THEN NULL
      ELSE ((h % 1000000000)::DOUBLE - 500000000) / 3 END AS d,
    (((h % 19999)::INTEGER - 9999) / 100)::DECIMAL(4, 2) AS dec4,
    CASE WHEN h % 4 = 0 THEN NULL ELSE (((h % 1000000000000000000)::HUGEINT - 500000000000000000)::DECIMAL(38, 0) / 1000000)::DECIMAL(18, 6) END AS dec18,
    (((h::HUGEINT - 9223372036854775808) * 1000000007)::VARCHAR || '.' || lpad((h % 10000000000)::VARCHAR, 10, '0'))::DECIMAL(38, 10) AS dec38,
    CASE WHEN h % 17 = 0 THEN NULL WHEN h % 19 = 0 THEN '' ELSE 'str-' || i || CASE WHEN h % 9 = 0 THEN ' ünï 😀' ELSE '' END END AS s,
    (['alpha', 'beta', 'gamma', NULL])[(h % 4)::INTEGER + 1] AS cat,
    CASE WHEN h % 10 = 0 THEN NULL ELSE i::VARCHAR::BLOB || '\\xFF\\x00'::BLOB END AS bl,
    (DATE '1970-01-01' + ((h % 200000)::INTEGER - 100000)) AS dt,
    CASE WHEN h % 8 = 0 THEN NULL ELSE TIME '00:00:00' + to_microseconds((h % 86400000000)::BIGINT) END AS tm,
    TIMESTAMP '1970-01-01' + to_microseconds((h % 10000000000000000)::BIGINT - 5000000000000000) AS ts,
    (TIMESTAMP '1970-01-01' + to_microseconds((h % 10000000000000000)::BIGINT - 5000000000000000))::TIMESTAMP_MS AS ts_ms,
    CASE WHEN h % 6 = 0 THEN NULL ELSE (TIMESTAMP '1970-01-01' + to_microseconds((h % 10000000000000000)::BIGINT - 5000000000000000))::TIMESTAMP_NS END AS ts_ns,
    (TIMESTAMP '1970-01-01' + to_microseconds((h % 10000000000000000)::BIGINT - 5000000000000000))::TIMESTAMP_S AS ts_s,
    (TIMESTAMP '1970-01-01' + to_microseconds((h % 10000000000000000)::BIGINT - 5000000000000000))::TIMESTAMPTZ AS tstz,
    CASE WHEN h % 9 = 0 THEN NULL ELSE md5(i::VARCHAR)::UUID END AS uid,
    (h::HUGEINT * 1000)::HUGEINT AS hi,
    (['sad', 'ok', 'happy'])[(h % 3)::INTEGER + 1]::mood AS en,
    CASE h % 6 WHEN 0 THEN NULL WHEN 1 THEN [] WHEN 2 THEN [NULL] ELSE [(h % 100)::INTEGER, NULL, i::INTEGER] END::INTEGER[] AS li,
    CASE h % 5 WHEN 0 THEN NULL WHEN 1 THEN [] ELSE ['x' || i, NULL, ''] END::VARCHAR[] AS ls,
    CASE WHEN h % 5 = 0 THEN NULL ELSE {'a': CASE WHEN h % 3 = 0 THEN NULL ELSE i::INTEGER END, 'b': 'b' || i} END AS st,
    CASE h % 5 WHEN 0 THEN NULL WHEN 1 THEN MAP {}::MAP(VARCHAR, INTEGER)
      ELSE MAP {'k1': i::INTEGER, 'k2': NULL, 'k' || (h % 4 + 3): 7} END::MAP(VARCHAR, INTEGER) AS mp,
    CASE h % 4 WHEN 0 THEN NULL WHEN 1 THEN []
      ELSE [{'x': i::INTEGER, 'y': ['a', NULL]}, NULL, {'x': NULL, 'y': []}, {'x': 3, 'y': NULL}] END AS lst,
    CASE h % 4 WHEN 0 THEN NULL WHEN 1 THEN MAP {}::MAP(INTEGER, DOUBLE[])
      ELSE MAP {1: [1.5, NULL], 2: NULL, 3: []::DOUBLE[]} END::MAP(INTEGER, DOUBLE[]) AS mpl,
    CASE h % 7 WHEN 0 THEN NULL WHEN 1 THEN {'inner': NULL, 'arr': NULL}
      ELSE {'inner': {'z': CASE WHEN h % 2 = 0 THEN NULL ELSE i END}, 'arr': [i::INTEGER]} END AS nest,
    CASE h % 5 WHEN 0 THEN NULL WHEN 1 THEN [] WHEN 2 THEN [NULL, []] ELSE [[1, 2], [NULL], [i::INTEGER]] END::INTEGER[][] AS ll,
    [i, NULL, (h % 3)::INTEGER]::INTEGER[3] AS arr
  FROM (SELECT i, hash(i) AS h FROM range(${ROWS}) t(i))`

const variants = [
  { version: 'v1', compression: 'uncompressed' },
  { version: 'v1', compression: 'snappy' },
  { version: 'v2', compression: 'uncompressed' },
  { version: 'v2', compression: 'snappy' },
] as const

type Row = Record<string, ParquetValue>
let dir: string

function pathOf(variant: (typeof variants)[number]): string {
  return join(dir, `matrix-${variant.version}-${variant.compression}.parquet`)
}

beforeAll(async () => {
  dir = mkdtempSync(join(tmpdir(), 'tabrix-matrix-'))
  const con = await duckdb()
  await con.run(`CREATE TYPE mood AS ENUM ('sad', 'ok', 'happy')`)
  await con.run(`CREATE TABLE matrix AS ${TABLE}`)
  for (const variant of variants) {
    await con.run(`COPY matrix TO '${pathOf(variant)}'
      (FORMAT parquet, ROW_GROUP_SIZE ${GROUP_ROWS}, PARQUET_VERSION ${variant.version}, COMPRESSION ${variant.compression})`)
  }
})

afterAll(() => {
  if (dir) rmSync(dir, { recursive: true, force: true })
})

async function read(path: string, options: Partial<ReadOptions> = {}): Promise<ParquetValue[]> {
  let rows: ParquetValue[] = []
  await readParquetData({ file: memoryByteSource(readFileSync(path)), ...options, onComplete: r => { rows = r as ParquetValue[] } })
  return rows
}

describe.each(variants)('DuckDB file, format $version, $compression', variant => {
  let whole: Row[]

  it('has several row groups and the encodings of its format version', () => {
    const metadata = decodeFileMetadata(new Uint8Array(readFileSync(pathOf(variant))))
    expect(metadata.row_groups.length).toBe(Math.ceil(ROWS / GROUP_ROWS))
    const encodings = new Set<Encoding | undefined>(metadata.row_groups.flatMap(g => g.columns.flatMap(c => c.meta_data?.encodings ?? [])))
    if (variant.version === 'v1') {
      expect(encodings).toContain('PLAIN')
      expect(encodings).toContain('PLAIN_DICTIONARY')
      expect([...encodings].filter(e => e?.startsWith('DELTA') || e === 'BYTE_STREAM_SPLIT')).toEqual([])
    } else {
      for (const e of ['RLE_DICTIONARY', 'DELTA_BINARY_PACKED', 'DELTA_LENGTH_BYTE_ARRAY', 'BYTE_STREAM_SPLIT'] as const) expect(encodings).toContain(e)
    }
    const codecs = new Set(metadata.row_groups.flatMap(g => g.columns.map(c => c.meta_data?.codec)))
    expect([...codecs]).toEqual([variant.compression.toUpperCase()])
  })

  it('reads every row like DuckDB', async () => {
    whole = await read(pathOf(variant), { rowFormat: 'object' }) as Row[]
    expect(whole).toHaveLength(ROWS)
    const root = schemaTreeOf(decodeFileMetadata(new Uint8Array(readFileSync(pathOf(variant)))))
    expect(compareRows(root, whole, await duckdbRows(pathOf(variant)))).toEqual([])
  })

  it.each([
    [0, 1], [1, 5], [100, 2100], [2047, 2049], [2048, 4096], [3000, 3000], [5000, 5003], [4095, 8193], [9990, 10010], [10000, 10100],
  ])('window %i..%i equals the same rows of the whole read', async (rowStart, rowEnd) => {
    expect(await read(pathOf(variant), { rowStart, rowEnd, rowFormat: 'object' })).toEqual(whole.slice(rowStart, rowEnd))
  })

  it('gives nested and flat columns of a window in the order asked for', async () => {
    const columns = ['mpl', 'id', 'lst', 'missing', 'st']
    const rows = await read(pathOf(variant), { rowStart: 3001, rowEnd: 4500, columns })
    expect(rows).toEqual(whole.slice(3001, 4500).map(row => columns.map(name => row[name])))
  })
})

describe('DuckDB types outside the matrix', () => {
  it('reads JSON as parsed values, and fails on INTERVAL only when that column is read', async () => {
    const path = join(dir, 'json-interval.parquet')
    const con = await duckdb()
    await con.run(`COPY (SELECT i AS id, ('{"a": ' || i || ', "b": [true, null]}')::JSON AS j, to_days(i::INTEGER) AS iv FROM range(5) t(i))
      TO '${path}' (FORMAT parquet)`)
    const rows = await read(path, { columns: ['id', 'j'] })
    expect(rows).toEqual([0, 1, 2, 3, 4].map(i => [BigInt(i), { a: i, b: [true, null] }]))
    await expect(read(path)).rejects.toThrow('parquet interval not supported')
  })
})
