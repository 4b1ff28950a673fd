// Windows that end inside one large compressed page decompress only the
// page's start: from the start of the chunk alone (a fetch of its first
// bytes), from a start kept by an earlier window that a later one outgrows,
// and as a page's first window far into it. Their rows equal DuckDB's; a start that a damaged or cut stream
// can't give ends in an Error naming the codec.
import { mkdtempSync, readFileSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { decodePageHeader } from '../../decode/page'
import type { Decompressor, DecompressorTable } from '../../decode/page'
import { readParquetData } from '../../decode/read'
import { compareRows, duckdb } from '../../decode/test/conformanceCompare'
import { decodeFileMetadata } from '../../metadata'
import { schemaTreeOf } from '../../schema'
import { memoryByteSource } from '../../source'
import type { ParquetValue } from '../../types'
import { standardDecompressors } from '..'

type Codec = 'GZIP' | 'ZSTD' | 'BROTLI' | 'LZ4_RAW'

// One row group, so one page per column. With 20,000 rows the chunk of
// `name` exceeds the size below which a chunk is fetched whole, so windows
// start from the chunk's first bytes alone; DuckDB's Brotli (its slowest
// level) would take many seconds for it, so Brotli's file is small, and
// starts from part of a body are checked on the codec directly for all.
const rowsOf = (codec: Codec) => codec === 'BROTLI' ? 3000 : 20000
const table = (rows: number) => `
  SELECT
    i AS id,
    (hash(i) % 1000000007)::DOUBLE / 1000 AS value,
    'name-' || i || '-' || md5(i::VARCHAR) AS name,
    'city-' || (hash(i * 7) % 100) AS city,
    CASE WHEN i % 9 = 0 THEN NULL ELSE 'note ' || md5((i * 3)::VARCHAR) END AS note,
    CASE WHEN i % 7 = 0 THEN NULL ELSE (hash(i * 3) % 1000)::INTEGER END AS score,
    CASE WHEN i % 5 = 0 THEN NULL ELSE (hash(i * 23) % 1000000007)::DOUBLE / 3 END AS measure,
    [j::INTEGER FOR j IN range((hash(i * 13) % 4)::BIGINT)] AS tags,
    -- plain doubles in lists, with null lists, empty lists and null elements
    CASE WHEN i % 11 = 0 THEN NULL ELSE [CASE WHEN j % 3 = 1 THEN NULL ELSE (hash(i * 17 + j) % 1000000007)::DOUBLE / 7 END FOR j IN range((hash(i * 19) % 5)::BIGINT)] END AS samples
  FROM range(${rows}) t(i)`

const codecs = ['GZIP', 'ZSTD', 'BROTLI', 'LZ4_RAW'] as const
type Row = Record<string, ParquetValue>

let dir: string
const pathOf = (codec: Codec) => join(dir, `starts-${codec}.parquet`)

beforeAll(async () => {
  dir = mkdtempSync(join(tmpdir(), 'tabrix-page-starts-'))
  const con = await duckdb()
  for (const codec of codecs) {
    await con.run(`COPY (${table(rowsOf(codec))}) TO '${pathOf(codec)}' (FORMAT parquet, ROW_GROUP_SIZE ${rowsOf(codec)}, COMPRESSION ${codec})`)
  }
}, 60_000)

afterAll(() => {
  if (dir) rmSync(dir, { recursive: true, force: true })
})

/** The standard table with `codec`'s starts counted, and whether one came from part of a body. */
function countingStarts(codec: Codec): { table: DecompressorTable; starts: number; fromPart: number } {
  const counts = { starts: 0, fromPart: 0 }
  const standard = standardDecompressors[codec]!
  const counted: Decompressor = (input, outputLength) => standard(input, outputLength)
  counted.start = (input, length, pageLength, compressedLength, from) => {
    counts.starts++
    if (input.length < compressedLength) counts.fromPart++
    return standard.start!(input, length, pageLength, compressedLength, from)
  }
  if (standard.startWith) {
    counted.startWith = (input, length, pageLength, compressedLength, look) => {
      counts.starts++
      if (input.length < compressedLength) counts.fromPart++
      return standard.startWith!(input, length, pageLength, compressedLength, look)
    }
  }
  // The reader takes a slow codec's windows its own way.
  if (standard.slow) counted.slow = true
  if (standard.startUnit) counted.startUnit = standard.startUnit
  return Object.assign(counts, { table: { ...standardDecompressors, [codec]: counted } })
}

describe.each(codecs)('%s', codec => {
  it('windows ending inside a large page, read one after another on one source, equal DuckDB', async () => {
    const bytes = readFileSync(pathOf(codec))
    const metadata = decodeFileMetadata(new Uint8Array(bytes))
    expect(metadata.row_groups).toHaveLength(1)
    const root = schemaTreeOf(metadata)
    const file = memoryByteSource(bytes)
    const counting = countingStarts(codec)
    const con = await duckdb()
    // Near the start (from the chunk's first bytes), deeper (outgrowing the
    // kept start), back inside it, and far into the page.
    // First, on a source of its own, a page's first window far into it.
    const rows = rowsOf(codec)
    for (const [rowStart, rowEnd, own] of [[Math.round(rows * 0.55), Math.round(rows * 0.55) + 300, true], [0, 500], [rows * 0.15, rows * 0.15 + 500], [100, 101], [rows * 0.7, rows * 0.7 + 500]] as [number, number, boolean?][]) {
      let rows: Row[] = []
      await readParquetData({ file: own ? memoryByteSource(bytes) : file, metadata, rowStart, rowEnd, rowFormat: 'object', compressors: counting.table, onComplete: r => { rows = r as Row[] } })
      const theirs = (await con.runAndReadAll(`SELECT * FROM read_parquet('${pathOf(codec)}') LIMIT ${rowEnd - rowStart} OFFSET ${rowStart}`)).getRowObjectsJS()
      expect(rows).toHaveLength(rowEnd - rowStart)
      expect(compareRows(root, rows, theirs as Record<string, unknown>[]), `rows ${rowStart}..${rowEnd}`).toEqual([])
    }
    expect(counting.starts).toBeGreaterThan(0)
    if (codec !== 'BROTLI') expect(counting.fromPart).toBeGreaterThan(0)
  })

  it('a start that a cut or damaged stream cannot give fails with an Error naming the codec', () => {
    const bytes = new Uint8Array(readFileSync(pathOf(codec)))
    const meta = decodeFileMetadata(bytes).row_groups[0]!.columns.find(c => c.meta_data?.path_in_schema[0] === 'name')!.meta_data!
    const cursor = { view: new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength), offset: Number(meta.data_page_offset) }
    const header = decodePageHeader(cursor)
    const body = bytes.subarray(cursor.offset, cursor.offset + header.compressed_page_size)
    const size = header.uncompressed_page_size
    const start = standardDecompressors[codec]!.start!
    // Compared as buffers: element by element, a megabyte takes seconds.
    const page = Buffer.from(standardDecompressors[codec]!(body, size))
    expect(Buffer.from(start(body, size >> 1, size, body.length)).equals(page.subarray(0, size >> 1))).toBe(true)
    expect(Buffer.from(start(body.subarray(0, body.length >> 1), size >> 3, size, body.length)).equals(page.subarray(0, size >> 3))).toBe(true)
    // Only the bytes from `from` on, from the whole body and from part of it.
    expect(Buffer.from(start(body, size >> 1, size, body.length, size >> 2)).equals(page.subarray(size >> 2, size >> 1))).toBe(true)
    expect(Buffer.from(start(body.subarray(0, body.length >> 1), size >> 3, size, body.length, 1000)).equals(page.subarray(1000, size >> 3))).toBe(true)
    const garbage = body.slice()
    garbage.fill(0xff, 0, 64)
    for (const [kind, input, length] of [
      ['cut short of the wanted bytes', body.subarray(0, body.length >> 2), size >> 1],
      ['damaged from its start', garbage, 1000],
      ['empty', body.subarray(0, 0), 10],
    ] as const) {
      expect(() => start(input, length, size, body.length), kind).toThrow(codec)
    }
  })
})
