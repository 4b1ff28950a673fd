// Files DuckDB writes with every codec it writes, in format versions 1 and 2:
// flat, nullable and nested columns, dictionary and plain pages, several row
// groups. Read with the standard codec table, whole reads equal DuckDB's
// values and windows starting and ending inside pages equal the same rows.
import { mkdtempSync, readFileSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { readParquetData } from '../../decode/read'
import { compareRows, duckdb, duckdbRows } from '../../decode/test/conformanceCompare'
import { decodeFileMetadata } from '../../metadata'
import { schemaTreeOf } from '../../schema'
import { memoryByteSource } from '../../source'
import type { ParquetValue } from '../../types'
import { standardDecompressors } from '..'

const ROWS = 4500
const GROUP_ROWS = 2048

// h drives values and nulls; `word` has few values (dictionary pages), `text`
// one per row (DuckDB falls back to plain pages for it).
const TABLE = `
  SELECT
    i AS id,
    CASE WHEN h % 5 = 0 THEN NULL ELSE (h % 100000)::INTEGER - 50000 END AS n,
    CASE WHEN h % 7 = 0 THEN NULL ELSE ((h % 1000000)::DOUBLE - 500000) / 7 END AS d,
    (['alpha', 'beta', 'gamma', NULL])[(h % 4)::INTEGER + 1] AS word,
    CASE WHEN h % 11 = 0 THEN NULL ELSE 'text-' || i || '-' || repeat('x', (h % 40)::INTEGER) END AS text,
    CASE h % 6 WHEN 0 THEN NULL WHEN 1 THEN [] ELSE [(h % 100)::INTEGER, NULL, i::INTEGER] END::INTEGER[] AS list,
    CASE WHEN h % 9 = 0 THEN NULL ELSE {'a': CASE WHEN h % 3 = 0 THEN NULL ELSE i END, 'b': ['b' || (h % 13), NULL]} END AS rec
  FROM (SELECT i, hash(i) AS h FROM range(${ROWS}) t(i))`

// DuckDB's LZ4 is LZ4_RAW (it writes that codec id); the shared files hold the LZ4 id.
const codecs = ['UNCOMPRESSED', 'SNAPPY', 'GZIP', 'ZSTD', 'BROTLI', 'LZ4_RAW'] as const
const variants = codecs.flatMap(codec => (['v1', 'v2'] as const).map(version => ({ codec, version })))

type Row = Record<string, ParquetValue>
let dir: string
const pathOf = ({ codec, version }: (typeof variants)[number]) => join(dir, `codec-${codec}-${version}.parquet`)

beforeAll(async () => {
  dir = mkdtempSync(join(tmpdir(), 'tabrix-codecs-'))
  const con = await duckdb()
  await con.run(`CREATE TABLE codec_matrix AS ${TABLE}`)
  for (const variant of variants) {
    await con.run(`COPY codec_matrix TO '${pathOf(variant)}'
      (FORMAT parquet, ROW_GROUP_SIZE ${GROUP_ROWS}, PARQUET_VERSION ${variant.version}, COMPRESSION ${variant.codec})`)
  }
})

afterAll(() => {
  if (dir) rmSync(dir, { recursive: true, force: true })
})

async function read(path: string, rowStart?: number, rowEnd?: number): Promise<Row[]> {
  let rows: Row[] = []
  await readParquetData({
    file: memoryByteSource(readFileSync(path)), rowFormat: 'object', compressors: standardDecompressors, rowStart, rowEnd,
    onComplete: r => { rows = r as Row[] },
  })
  return rows
}

describe.each(variants)('DuckDB file, $codec, format $version', variant => {
  let whole: Row[]

  it('holds the codec in every chunk, and dictionary and plain pages', () => {
    const metadata = decodeFileMetadata(new Uint8Array(readFileSync(pathOf(variant))))
    expect(metadata.row_groups.length).toBeGreaterThan(2)
    const chunks = metadata.row_groups.flatMap(g => g.columns.map(c => c.meta_data))
    expect(new Set(chunks.map(c => c?.codec))).toEqual(new Set([variant.codec]))
    const encodings = new Set(chunks.flatMap(c => c?.encodings ?? []))
    expect(encodings.has('RLE_DICTIONARY') || encodings.has('PLAIN_DICTIONARY')).toBe(true)
    expect(encodings.has('PLAIN') || encodings.has('DELTA_LENGTH_BYTE_ARRAY') || encodings.has('DELTA_BINARY_PACKED')).toBe(true)
  })

  it('reads every row like DuckDB', async () => {
    whole = await read(pathOf(variant))
    expect(whole).toHaveLength(ROWS)
    const root = schemaTreeOf(decodeFileMetadata(new Uint8Array(readFileSync(pathOf(variant)))))
    expect(compareRows(root, whole, await duckdbRows(pathOf(variant)))).toEqual([])
  })

  it.each([[0, 1], [1, 7], [1000, 1100], [2040, 2056], [2047, 4097], [4400, 4401], [4490, 4510]])(
    'window %i..%i equals the same rows of the whole read', async (rowStart, rowEnd) => {
      expect(await read(pathOf(variant), rowStart, rowEnd)).toEqual(whole.slice(rowStart, rowEnd))
    })
})
