// A read that delivers rows only through onComplete leaves page rows outside
// the window undecoded; its rows must match a read that decodes whole pages
// (an onPage listener sees whole pages, so it turns the cutting off).
import { DuckDBInstance } from '@duckdb/node-api'
import { mkdtempSync, readFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { describe, expect, it } from 'vitest'
import { readFileMetadata } from '../../metadata'
import { memoryByteSource } from '../../source'
import { PARQUET_TESTING_DATA } from '../../test/parquetTestingDir'
import { pageCacheFor } from '../pageCache'
import { readParquetData } from '../read'
import type { ParquetRow } from '../read'
import type { ParquetValue } from '../../types'
import { dataPageV1, dictionaryPage, int32s, parquetFile, rleRun, withLength } from './pageWriter'

async function rowsOf(bytes: Uint8Array, rowStart: number, rowEnd: number, wholePages: boolean): Promise<ParquetRow[] | string> {
  const file = memoryByteSource(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer)
  let rows: ParquetRow[] = []
  try {
    await readParquetData({ file, rowStart, rowEnd, onPage: wholePages ? () => {} : undefined, onComplete: r => { rows = r } })
  } catch (error) {
    return (error as Error).message
  }
  return rows
}

async function expectSameWindows(bytes: Uint8Array): Promise<void> {
  const file = memoryByteSource(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer)
  const n = Number((await readFileMetadata(file)).num_rows)
  const third = Math.floor(n / 3)
  const windows = [[0, 1], [0, Math.min(n, 500)], [third, third + 37], [Math.max(n - 5, 0), n], [third + 1, third + 1], [n - 1, n + 10]]
  for (const [start, end] of windows) {
    expect(await rowsOf(bytes, start!, end!, false), `rows ${start} to ${end}`).toEqual(await rowsOf(bytes, start!, end!, true))
  }
}

describe('window reads match whole-page reads', () => {
  it.each([
    'alltypes_tiny_pages.parquet',
    'alltypes_tiny_pages_plain.parquet',
    'datapage_v2.snappy.parquet',
    'int32_with_null_pages.parquet',
    'list_columns.parquet',
    'nested_lists.snappy.parquet',
    'nested_maps.snappy.parquet',
    'nested_structs.rust.parquet',
    'nullable.impala.parquet',
    'null_list.parquet',
    'repeated_no_annotation.parquet',
    'repeated_primitive_no_list.parquet',
    'old_list_structure.parquet',
  ])('%s', async name => {
    await expectSameWindows(readFileSync(PARQUET_TESTING_DATA + name))
  })

  // DuckDB writes a row group's column as one large page: windows cut it at
  // the front and back, in flat, optional, text, boolean and list columns.
  it('a DuckDB file of single-page chunks', async () => {
    const path = join(mkdtempSync(join(tmpdir(), 'window-cut-')), 'rows.parquet')
    const db = await DuckDBInstance.create(':memory:')
    const con = await db.connect()
    await con.run(`COPY (SELECT
        i AS id, i * 0.5 AS value, 'city-' || (i % 7) AS city, 'name-' || i AS name,
        TIMESTAMP '2001-02-03' + to_seconds(i) AS ts, i % 3 = 0 AS flag,
        CASE WHEN i % 5 = 0 THEN NULL ELSE i::INTEGER END AS score,
        CASE WHEN i % 11 = 0 THEN NULL ELSE [j::INTEGER FOR j IN range(i % 4)] END AS tags,
        {'a': i, 'b': [i, i + 1]} AS record
      FROM range(3000) t(i)) TO '${path}' (FORMAT parquet, COMPRESSION snappy, ROW_GROUP_SIZE 2048)`)
    con.closeSync()
    await expectSameWindows(readFileSync(path))
    const bytes = readFileSync(path)
    for (const [start, end] of [[2040, 2060], [1, 2], [2047, 2049], [2999, 3000]]) {
      expect(await rowsOf(bytes, start!, end!, false)).toEqual(await rowsOf(bytes, start!, end!, true))
    }
  })
})

// Large chunks are read from their start: a window near the start fetches a
// small part of the file, and any window gives the rows (or the error) that a
// read of whole chunks gives.
describe('reads of a chunk start', () => {
  async function bigFile(): Promise<Uint8Array> {
    const path = join(mkdtempSync(join(tmpdir(), 'chunk-start-')), 'rows.parquet')
    const db = await DuckDBInstance.create(':memory:')
    const con = await db.connect()
    await con.run(`COPY (SELECT
        i AS id, (hash(i) % 100000 * 0.25)::DOUBLE AS value, (hash(i) % 100000 * 0.25) AS amount, 'city-' || (hash(i) % 50) AS city,
        'name-' || hash(i) AS name, CASE WHEN i % 7 = 0 THEN NULL ELSE (hash(i) % 1000)::INTEGER END AS score,
        i % 3 = 0 AS flag, CASE WHEN i % 5 = 0 THEN NULL ELSE hash(i * 3) END AS maybe,
        CASE WHEN i % 11 = 0 THEN NULL ELSE 'note-' || hash(i * 5) || CASE WHEN i % 3 = 0 THEN ' é' ELSE '' END END AS note
      FROM range(200000) t(i)) TO '${path}' (FORMAT parquet, COMPRESSION snappy, ROW_GROUP_SIZE 200000)`)
    con.closeSync()
    return readFileSync(path)
  }

  function countingSource(bytes: Uint8Array) {
    const inner = memoryByteSource(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer)
    const counter = { fetched: 0 }
    return {
      counter,
      file: { byteLength: inner.byteLength, slice: (start: number, end?: number) => {
        counter.fetched += (end ?? inner.byteLength) - start
        return inner.slice(start, end)
      } },
    }
  }

  it('fetches a small start for a first window and matches whole-page reads anywhere', async () => {
    const bytes = await bigFile()
    const { file, counter } = countingSource(bytes)
    const metadata = await readFileMetadata(file)
    const chunkSizes = metadata.row_groups[0]!.columns.map(c => Number(c.meta_data!.total_compressed_size))
    expect(chunkSizes.filter(size => size >= 256 * 1024).length).toBeGreaterThanOrEqual(3)
    counter.fetched = 0
    let rows: ParquetRow[] = []
    await readParquetData({ file, metadata, rowStart: 0, rowEnd: 500, onComplete: r => { rows = r } })
    expect(rows).toHaveLength(500)
    expect(counter.fetched).toBeLessThan(bytes.length / 10)
    for (const [start, end] of [[0, 500], [1000, 1500], [99_000, 100_000], [199_500, 200_000], [150_000, 150_001]]) {
      expect(await rowsOf(bytes, start!, end!, false), `rows ${start} to ${end}`).toEqual(await rowsOf(bytes, start!, end!, true))
    }
  })

  it('keeps decompressed pages between windows of one file: later windows fetch little and read the same rows', async () => {
    const bytes = await bigFile()
    const { file, counter } = countingSource(bytes)
    const metadata = await readFileMetadata(file)
    const windowOf = async (start: number) => {
      let rows: ParquetRow[] = []
      await readParquetData({ file, metadata, rowStart: start, rowEnd: start + 300, onComplete: r => { rows = r } })
      return rows
    }
    counter.fetched = 0
    await windowOf(199_000)
    const first = counter.fetched
    for (const start of [199_000, 150_000, 0, 199_700, 99_999, 150_000]) {
      counter.fetched = 0
      expect(await windowOf(start), `rows from ${start}`).toEqual(await rowsOf(bytes, start, start + 300, true))
      expect(counter.fetched).toBeLessThan(first / 4)
    }
    // Coming back to kept pages, a window walks their kept headers: only the
    // small chunks, always read whole, are fetched again.
    const small = metadata.row_groups[0]!.columns
      .map(c => Number(c.meta_data!.total_compressed_size))
      .filter(size => size < 256 * 1024)
      .reduce((sum, size) => sum + size, 0)
    counter.fetched = 0
    expect(await windowOf(199_000)).toEqual(await rowsOf(bytes, 199_000, 199_300, true))
    expect(counter.fetched).toBeLessThanOrEqual(small)
    // Without the kept page bytes, what was worked out of the pages still
    // leads a window to the stretches of compressed bytes it needs.
    const cache = pageCacheFor(file)
    expect(cache.worked.entries.size).toBeGreaterThan(0)
    cache.bulk.entries.clear()
    cache.bulk.bytes = 0
    for (const start of [120_000, 5, 199_699]) {
      counter.fetched = 0
      expect(await windowOf(start), `rows from ${start} without page bytes`).toEqual(await rowsOf(bytes, start, start + 300, true))
      expect(counter.fetched).toBeLessThan(first / 4)
    }
  })

  it('reads the scattered rows of a sorted view with one fetch of each large chunk', async () => {
    const bytes = await bigFile()
    const inner = memoryByteSource(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer)
    const fetches: number[] = []
    const file = { byteLength: inner.byteLength, slice: (start: number, end?: number) => {
      fetches.push(start)
      return inner.slice(start, end)
    } }
    const metadata = await readFileMetadata(file)
    const large = metadata.row_groups[0]!.columns
      .map(c => c.meta_data!)
      .filter(meta => Number(meta.total_compressed_size) >= 256 * 1024)
      .map(meta => {
        const start = Number(meta.dictionary_page_offset ?? meta.data_page_offset)
        return { start, end: start + Number(meta.total_compressed_size) }
      })
    expect(large.length).toBeGreaterThanOrEqual(3)
    fetches.length = 0
    for (const row of [7, 150_000, 199_999, 150_001, 64_000]) {
      let rows: ParquetRow[] = []
      await readParquetData({ file, metadata, rowStart: row, rowEnd: row + 1, onComplete: r => { rows = r } })
      expect(rows, `row ${row}`).toEqual(await rowsOf(bytes, row, row + 1, true))
    }
    // Any fetch from inside a large chunk (a start, a stretch of a page) is one too many.
    for (const { start, end } of large) {
      expect(fetches.filter(at => at >= start && at < end), `fetches in the chunk at ${start}`).toEqual([start])
    }
  })

  it('cuts windows out of large list pages of plain and dictionary values alike', async () => {
    const path = join(mkdtempSync(join(tmpdir(), 'list-pages-')), 'lists.parquet')
    const db = await DuckDBInstance.create(':memory:')
    const con = await db.connect()
    await con.run(`COPY (SELECT
        CASE WHEN i % 9 = 0 THEN NULL ELSE [(hash(i * 31 + j) % 1000000007)::DOUBLE FOR j IN range(i % 5)] END AS spread,
        [(j % 3)::INTEGER FOR j IN range(i % 4)] AS few,
        -- blocks of 100 one-entry rows (their repetition levels one run of 0s), then of 100 two-entry rows
        CASE WHEN (i // 100) % 2 = 0 THEN [i::INTEGER] ELSE [i::INTEGER, (i + 1)::INTEGER] END AS blocks
      FROM range(60000) t(i)) TO '${path}' (FORMAT parquet, COMPRESSION snappy, ROW_GROUP_SIZE 60000)`)
    con.closeSync()
    const bytes = readFileSync(path)
    const windows = [[0, 300], [1, 2], [20_000, 20_300], [20_050, 20_060], [20_090, 20_130], [20_150, 20_210], [59_700, 60_000], [59_999, 60_000]]
    for (const [start, end] of windows) {
      expect(await rowsOf(bytes, start!, end!, false), `rows ${start} to ${end}`).toEqual(await rowsOf(bytes, start!, end!, true))
    }
    // One source, so later windows are cut from pages decoded and kept by earlier ones.
    const file = memoryByteSource(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer)
    for (const [start, end] of [[40_000, 40_010], ...windows, [45_000, 45_500]]) {
      let rows: ParquetRow[] = []
      await readParquetData({ file, rowStart: start, rowEnd: end, onComplete: r => { rows = r } })
      expect(rows, `kept rows ${start} to ${end}`).toEqual(await rowsOf(bytes, start!, end!, true))
    }
  })

  it('converts kept dictionaries again for a read with other parsers', async () => {
    const path = join(mkdtempSync(join(tmpdir(), 'kept-dictionary-')), 'days.parquet')
    const db = await DuckDBInstance.create(':memory:')
    const con = await db.connect()
    await con.run(`COPY (SELECT DATE '2020-01-01' + (i % 30)::INTEGER AS day FROM range(1000) t(i)) TO '${path}' (FORMAT parquet)`)
    con.closeSync()
    const bytes = readFileSync(path)
    const file = memoryByteSource(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length) as ArrayBuffer)
    const read = async (parsers?: { dateFromDays: (days: number) => ParquetValue }) => {
      let rows: ParquetRow[] = []
      await readParquetData({ file, rowStart: 40, rowEnd: 42, parsers, onComplete: r => { rows = r } })
      return rows
    }
    expect(await read()).toEqual([[new Date('2020-01-11')], [new Date('2020-01-12')]])
    expect(await read({ dateFromDays: days => `day ${days}` })).toEqual([['day 18272'], ['day 18273']])
    expect(await read()).toEqual([[new Date('2020-01-11')], [new Date('2020-01-12')]])
  })

  it('fails like a whole-chunk read when the chunk is damaged before the window', async () => {
    const bytes = await bigFile()
    const metadata = await readFileMetadata(memoryByteSource(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer))
    const id = metadata.row_groups[0]!.columns[0]!.meta_data!
    const damaged = bytes.slice()
    const middle = Number(id.data_page_offset) + Math.floor(Number(id.total_compressed_size) / 2)
    damaged.fill(0xff, middle, middle + 64)
    const windowRead = await rowsOf(damaged, 199_000, 199_010, false)
    expect(typeof windowRead).toBe('string')
    expect(windowRead).toEqual(await rowsOf(damaged, 199_000, 199_010, true))
  })

  it('reads seeded damage in large pages, window by window on one source, as whole-page reads do', async () => {
    const bytes = await bigFile()
    const metadata = await readFileMetadata(memoryByteSource(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer))
    const chunks = metadata.row_groups[0]!.columns.map(chunk => chunk.meta_data!).filter(meta => Number(meta.total_compressed_size) >= 256 * 1024)
    let seed = 7
    const random = () => ((seed = (seed * 1103515245 + 12345) >>> 0) / 2 ** 32)
    const outcomes = { same: 0, failed: 0 }
    for (let n = 0; n < 30; n++) {
      const meta = chunks[Math.floor(random() * chunks.length)]!
      const columns = [meta.path_in_schema[0]!]
      const damaged = bytes.slice()
      // A few bytes of one chunk's page body (past its header) changed, or a run of them.
      const at = Number(meta.data_page_offset) + 64 + Math.floor(random() * (Number(meta.total_compressed_size) - 128))
      if (random() < 0.5) damaged[at] = Math.floor(random() * 256)
      else damaged.fill(Math.floor(random() * 256), at, at + 1 + Math.floor(random() * 40))
      const file = memoryByteSource(damaged.buffer.slice(0) as ArrayBuffer)
      for (const start of [150_000, 10, 199_990, 60_000]) {
        let windowRows: ParquetRow[] | string = []
        try {
          await readParquetData({ file, columns, rowStart: start, rowEnd: start + 10, onComplete: r => { windowRows = r } })
        } catch (error) {
          expect(error, `case ${n}, rows from ${start}`).toBeInstanceOf(Error)
          windowRows = (error as Error).message
        }
        let whole: ParquetRow[] | string = []
        try {
          await readParquetData({ file: memoryByteSource(damaged.buffer.slice(0) as ArrayBuffer), columns, rowStart: start, rowEnd: start + 10, onPage: () => {}, onComplete: r => { whole = r } })
        } catch (error) {
          whole = (error as Error).message
        }
        // Damage after the window may fail a whole-page read alone; otherwise both agree.
        if (typeof whole !== 'string' || typeof windowRows === 'string') {
          expect(windowRows, `case ${n}, rows from ${start}`).toEqual(whole)
          outcomes[typeof whole === 'string' ? 'failed' : 'same']++
        }
      }
    }
    expect(outcomes.failed).toBeGreaterThan(10)
    expect(outcomes.same).toBeGreaterThan(10)
  })
})

/** A schema of one optional list of required INT32s, `l`. */
const INT_LISTS = [
  [[4, { binary: 'root' }], [5, 1]],
  [[3, 1], [4, { binary: 'l' }], [5, 1], [6, 3]],
  [[3, 2], [4, { binary: 'list' }], [5, 1]],
  [[1, 1], [3, 0], [4, { binary: 'element' }]],
] satisfies Parameters<typeof parquetFile>[0]

/** Rows rowStart … rowEnd of a file in memory, read as a window. */
async function read(bytes: Uint8Array, rowStart: number, rowEnd: number): Promise<ParquetRow[]> {
  let rows: ParquetRow[] = []
  await readParquetData({ file: memoryByteSource(bytes.slice().buffer as ArrayBuffer), rowStart, rowEnd, onComplete: r => { rows = r } })
  return rows
}

// Windows decode only their own rows' levels and values, but a level out of
// range before the window's end would shift the rows: the page is then
// decoded whole, and fails as any read of it does.
describe('a level out of range before a window', () => {
  const values = Array.from({ length: 30 }, (_, i) => i)
  const flat = parquetFile([
    [[4, { binary: 'root' }], [5, 1]],
    [[1, 1], [3, 1], [4, { binary: 'd' }]],
  ], 30, [{
    path: ['d'], type: 1, numValues: 30, pages: [
      ...dictionaryPage(3, int32s(10, 20, 30)),
      // definition levels: 10 present, 5 of the out-of-range level 3, 15 present; then indices of width 2
      ...dataPageV1({ numValues: 30, encoding: 'RLE_DICTIONARY', body: [...withLength([...rleRun(10, 1), ...rleRun(5, 3), ...rleRun(15, 1)]), 2, ...rleRun(25, 1)] }),
    ],
  }])
  const nested = parquetFile(INT_LISTS, 30, [{
    path: ['l', 'list', 'element'], type: 1, numValues: 30, pages: [
      // one element a row; entry 10's repetition level is 3 (max 1)
      ...dataPageV1({ numValues: 30, body: [...withLength([...rleRun(10, 0), ...rleRun(1, 3), ...rleRun(19, 0)]), ...withLength(rleRun(30, 2)), ...int32s(...values)] }),
    ],
  }])
  it('fails a window past it with the whole page\'s message', async () => {
    await expect(read(flat, 20, 22)).rejects.toThrow('parquet level out of range at entry 10: definition 3 (max 1)')
    await expect(read(nested, 20, 22)).rejects.toThrow('parquet level out of range at entry 10: repetition 3 (max 1)')
  })

  it('reads a window before it', async () => {
    expect(await read(flat, 2, 4)).toEqual([[20], [20]])
  })
})

// A list page may begin with the rest of the previous page's last row: a
// window over that row must keep those entries.
describe('a page whose first entry continues a row', () => {
  // Rows 0-29 hold [row], but row 9 holds [9, 100]: 100 opens the second page.
  const later = Array.from({ length: 20 }, (_, i) => 10 + i)
  const file = (continuation: number[]) => parquetFile(INT_LISTS, 30, [{
    path: ['l', 'list', 'element'], type: 1, numValues: 31, pages: [
      ...dataPageV1({ numValues: 10, body: [...withLength(rleRun(10, 0)), ...withLength(rleRun(10, 2)), ...int32s(0, 1, 2, 3, 4, 5, 6, 7, 8, 9)] }),
      ...dataPageV1({ numValues: 21, body: [...withLength(continuation), ...withLength(rleRun(21, 2)), ...int32s(100, ...later)] }),
    ],
  }])
  const expected = Array.from({ length: 30 }, (_, row) => [row === 9 ? [9, 100] : [row]])
  it.each([
    ['an RLE run', [...rleRun(1, 1), ...rleRun(20, 0)]],
    // three groups of 8 at width 1: a 1, then 0s
    ['a bit-packed run', [0x07, 0x01, 0x00, 0x00]],
  ])('keeps them when the continuing level opens %s', async (_, continuation) => {
    const bytes = file(continuation)
    // Windows over the continued row, and windows inside the second page after it.
    for (const [rowStart, rowEnd] of [[9, 19], [8, 20], [9, 10], [12, 14], [15, 25], [0, 30]]) {
      expect(await read(bytes, rowStart!, rowEnd!), `rows ${rowStart}-${rowEnd}`).toEqual(expected.slice(rowStart!, rowEnd))
    }
  })
})
