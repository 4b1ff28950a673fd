import { mkdtempSync, readFileSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { gunzipSync } from 'node:zlib'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { decodeFileMetadata } from '../../metadata'
import { memoryByteSource } from '../../source'
import type { AsyncBuffer, FileMetaData, ParquetValue } from '../../types'
import type { PageEvent } from '../column'
import { readParquetData } from '../read'
import type { ChunkEvent, ParquetRow, ReadOptions } from '../read'
import { duckdb, duckdbRows } from './conformanceCompare'
import { dataPageV1, dataPageV2, int32s, parquetFile, rleRun } from './pageWriter'
import { PARQUET_TESTING_DATA } from '../../test/parquetTestingDir'

const ROWS = 6000 // row groups of 2048, 2048 and 1904 rows
let dir: string
let bytes: Uint8Array
let metadata: FileMetaData

beforeAll(async () => {
  dir = mkdtempSync(join(tmpdir(), 'tabrix-read-'))
  const path = join(dir, 'read.parquet')
  const con = await duckdb()
  await con.run(`COPY (
    SELECT i::INTEGER AS a, 'b' || i AS b,
      CASE WHEN i % 4 = 0 THEN NULL ELSE {'x': i::INTEGER, 'y': ['y' || i]} END AS c,
      DATE '2000-01-01' + i::INTEGER AS d, ('e' || i)::BLOB AS e
    FROM range(${ROWS}) t(i)) TO '${path}' (FORMAT parquet, ROW_GROUP_SIZE 2048)`)
  bytes = new Uint8Array(readFileSync(path))
  metadata = decodeFileMetadata(bytes)
})

afterAll(() => {
  if (dir) rmSync(dir, { recursive: true, force: true })
})

/** The value of each column in row i, as the reader gives it. */
function expected(i: number): Record<string, ParquetValue> {
  return {
    a: i, b: `b${i}`, c: i % 4 === 0 ? undefined : { x: i, y: [`y${i}`] },
    d: new Date(Date.UTC(2000, 0, 1 + i)), e: `e${i}`,
  }
}

async function read(options: Partial<ReadOptions> = {}): Promise<ParquetRow[]> {
  let rows: ParquetRow[] | undefined
  await readParquetData({ file: memoryByteSource(bytes), metadata, ...options, onComplete: r => { rows = r } })
  return rows!
}

/** Records every slice asked of the source, in order. */
function recording(source: AsyncBuffer): { file: AsyncBuffer; calls: [number, number | undefined][] } {
  const calls: [number, number | undefined][] = []
  return { calls, file: { byteLength: source.byteLength, slice: (start, end) => { calls.push([start, end]); return source.slice(start, end) } } }
}

const range = (start: number, end: number) => Array.from({ length: Math.max(end - start, 0) }, (_, k) => start + k)
const arrays = (start: number, end: number, columns = ['a', 'b', 'c', 'd', 'e']) =>
  range(start, end).map(i => columns.map(name => expected(i)[name]))

describe('readParquetData windows', () => {
  it.each([
    ['the whole file', undefined, undefined, 0, ROWS],
    ['a window inside one row group', 10, 20, 10, 20],
    ['a window across a row group seam', 2040, 2060, 2040, 2060],
    ['a window across all row groups', 2047, 4097, 2047, 4097],
    ['an absent end', 5990, undefined, 5990, ROWS],
    ['an end past the file', 5990, 7000, 5990, ROWS],
    ['a start at the last row', ROWS - 1, undefined, ROWS - 1, ROWS],
    ['a start past the last row', ROWS, undefined, 0, 0],
    ['an empty window inside a row group', 3000, 3000, 0, 0],
  ])('%s', async (_, rowStart, rowEnd, from, to) => {
    expect(await read({ rowStart, rowEnd })).toEqual(arrays(from, to))
  })

  it('still reads the chunks of an empty window inside a row group', async () => {
    const events: ChunkEvent[] = []
    expect(await read({ rowStart: 3000, rowEnd: 3000, onChunk: e => events.push(e) })).toEqual([])
    expect(new Set(events.map(e => e.columnName))).toEqual(new Set(['a', 'b', 'c', 'd', 'e']))
  })

  it('gives a row group seam no gap and no overlap', async () => {
    const rows = await read({ rowStart: 2000, rowEnd: 2100, columns: ['a'] })
    expect(rows.map(r => (r as ParquetValue[])[0])).toEqual(range(2000, 2100))
  })
})

describe('readParquetData columns and row forms', () => {
  it.each([
    ['columns in the order asked for', ['c', 'a'], arrays(5, 8, ['c', 'a'])],
    ['a name the file lacks stays absent', ['a', 'nope'], range(5, 8).map(i => [i, undefined])],
    ['no columns give empty rows, one per row of the window', [], [[], [], []]],
  ])('%s', async (_, columns, rows) => {
    expect(await read({ rowStart: 5, rowEnd: 8, columns })).toEqual(rows)
  })

  it('keys records in schema order whatever the order of columns', async () => {
    const rows = await read({ rowStart: 1, rowEnd: 3, columns: ['d', 'a'], rowFormat: 'object' })
    expect(rows).toEqual([1, 2].map(i => ({ a: i, d: expected(i).d })))
    expect(Object.keys(rows[0]!)).toEqual(['a', 'd'])
  })

  it('makes rows arrays for any row form but "object"', async () => {
    expect(await read({ rowStart: 1, rowEnd: 2, columns: ['a'], rowFormat: 'array' })).toEqual([[1]])
    expect(await read({ rowStart: 1, rowEnd: 2, columns: ['a'], rowFormat: 'Object' })).toEqual([[1]])
  })

  it('reads the metadata itself when not given', async () => {
    let rows: ParquetRow[] = []
    const { file, calls } = recording(memoryByteSource(bytes))
    await readParquetData({ file, rowStart: 4, rowEnd: 5, onComplete: r => { rows = r } })
    expect(rows).toEqual(arrays(4, 5))
    expect(calls[0]).toEqual([0, bytes.length]) // one footer read: the file is under 512 KiB
  })

  it('keeps unannotated byte arrays as bytes when utf8 is false', async () => {
    const rows = await read({ rowStart: 7, rowEnd: 8, columns: ['e', 'b'], utf8: false })
    expect(rows).toEqual([[new TextEncoder().encode('e7'), 'b7']])
  })

  it('lays caller parsers over the standard ones', async () => {
    const rows = await read({ rowStart: 7, rowEnd: 8, columns: ['d', 'b'], parsers: { dateFromDays: days => days } })
    expect(rows).toEqual([[10957 + 7, 'b7']])
  })
})

describe('readParquetData filters', () => {
  it('reads filter columns it was not asked for, and drops them from the records', async () => {
    const rows = await read({ columns: ['b'], rowFormat: 'object', filter: { a: { $gte: 10, $lt: 13 } } })
    expect(rows).toEqual([{ b: 'b10' }, { b: 'b11' }, { b: 'b12' }])
  })

  it('takes a dotted name as a condition on its top-level column', async () => {
    const rows = await read({ rowStart: 0, rowEnd: 20, columns: ['a'], rowFormat: 'object', filter: { 'c.x': { $in: [3, 4, 5] } } })
    expect(rows).toEqual([{ a: 3 }, { a: 5 }]) // c is null in row 4
  })

  it('compares loosely when filterStrict is false', async () => {
    expect(await read({ rowFormat: 'object', columns: ['a'], filter: { a: '17' } })).toEqual([])
    expect(await read({ rowFormat: 'object', columns: ['a'], filter: { a: '17' }, filterStrict: false })).toEqual([{ a: 17 }])
  })

  it('skips row groups whose statistics rule out the filter', async () => {
    const { file, calls } = recording(memoryByteSource(bytes))
    let rows: ParquetRow[] = []
    await readParquetData({ file, metadata, rowFormat: 'object', columns: ['a'], filter: { a: { $gte: 4096 } }, onComplete: r => { rows = r } })
    expect(rows).toHaveLength(ROWS - 4096)
    expect(calls).toHaveLength(1) // only the last row group's chunk
  })

  it.each<[string, Partial<ReadOptions>, string]>([
    ['array rows', { filter: { a: 1 } }, 'parquet filter requires rowFormat: "object"'],
    ['unknown filter columns', { rowFormat: 'object', filter: { $or: [{ 'zz.q': 1 }, { a: 1 }, { yy: 2 }] } }, 'parquet filter columns not found: zz, yy'],
  ])('fails before fetching anything on %s', async (_, options, message) => {
    const { file, calls } = recording(memoryByteSource(bytes))
    await expect(readParquetData({ file, metadata, ...options, onComplete: () => {} })).rejects.toThrow(message)
    expect(calls).toEqual([])
  })

  it('refuses a filter on array rows before reading the footer', async () => {
    const { file, calls } = recording(memoryByteSource(bytes))
    await expect(readParquetData({ file, filter: { a: 1 } })).rejects.toThrow('parquet filter requires rowFormat: "object"')
    expect(calls).toEqual([])
  })
})

describe('readParquetData events and completion', () => {
  it('reports pages before chunks of each column, and all chunks before the rows', async () => {
    const order: string[] = []
    const chunks: ChunkEvent[] = []
    const pages: PageEvent[] = []
    await readParquetData({
      file: memoryByteSource(bytes), metadata, rowStart: 2000, rowEnd: 2100,
      onPage: e => { pages.push(e); order.push(`page ${e.pathInSchema.join('.')}`) },
      onChunk: e => { chunks.push(e); order.push(`chunk ${e.columnName}`) },
      onComplete: () => order.push('complete'),
    })
    expect(order[order.length - 1]).toBe('complete')
    for (const name of ['a', 'c']) {
      const path = name === 'c' ? 'c.x' : name
      expect(order.lastIndexOf(`page ${path}`)).toBeLessThan(order.indexOf(`chunk ${name}`))
    }
    // one whole page per column chunk: rows 0..2048 and 2048..4096 of the file
    expect(chunks.filter(e => e.columnName === 'a').map(e => [e.rowStart, e.rowEnd, e.columnData.length]).sort((x, y) => x[0]! - y[0]!))
      .toEqual([[0, 2048, 2048], [2048, 4096, 2048]])
    const c = chunks.find(e => e.columnName === 'c' && e.rowStart === 2048)!
    expect(Array.from(c.columnData as ArrayLike<ParquetValue>).slice(0, 2)).toEqual([undefined, { x: 2049, y: ['y2049'] }])
    expect(pages.filter(e => e.pathInSchema.join('.') === 'c.y.list.element')).toHaveLength(2)
  })

  it('completes after decoding when given neither onChunk nor onComplete', async () => {
    const { file, calls } = recording(memoryByteSource(bytes))
    await readParquetData({ file, metadata, rowStart: 0, rowEnd: 10 })
    expect(calls.length).toBeGreaterThan(0)
  })

  it('requests every planned range before any chunk is decoded', async () => {
    const { file, calls } = recording(memoryByteSource(bytes))
    const pending = readParquetData({ file, metadata, columns: ['a', 'b'], onComplete: () => {} })
    expect(calls).toHaveLength(6) // two columns, three row groups, all asked for at once
    await pending
  })

  it('fails with the first error met and does not complete', async () => {
    let completed = false
    const file: AsyncBuffer = {
      byteLength: bytes.length,
      slice: (start, end) => start === Number(metadata.row_groups[2]!.columns[1]!.meta_data!.data_page_offset)
        ? Promise.reject(new Error('disk on fire')) : memoryByteSource(bytes).slice(start, end),
    }
    await expect(readParquetData({ file, metadata, columns: ['a', 'b'], onComplete: () => { completed = true } })).rejects.toThrow('disk on fire')
    expect(completed).toBe(false)
  })

  // Column a of the first group fails once its bytes arrive; column b of a
  // later group cannot even start. The first used to be left unheard.
  it.each([
    ['rows', { onComplete: () => {} }],
    ['rows through the offset index', { onComplete: () => {}, useOffsetIndex: true, rowStart: 10, rowEnd: 4000 }],
    ['chunks', { onChunk: () => {} }],
    ['neither', {}],
  ])('leaves no failure unhandled when one chunk fails late and a later one at once (%s)', async (_, options) => {
    const damaged = structuredClone(metadata)
    damaged.row_groups[0]!.columns[0]!.meta_data!.codec = 'ZSTD'
    damaged.row_groups[1]!.columns[1]!.meta_data!.type = 'INT32'
    const unhandled: unknown[] = []
    const listener = (reason: unknown) => unhandled.push(reason)
    process.on('unhandledRejection', listener)
    try {
      await expect(readParquetData({ file: memoryByteSource(bytes), metadata: damaged, columns: ['a', 'b'], ...options }))
        .rejects.toThrow(/^parquet (column b: chunk type INT32 does not match schema type BYTE_ARRAY|unsupported compression codec: ZSTD)$/)
      await new Promise(resolve => setTimeout(resolve, 20))
    } finally {
      process.off('unhandledRejection', listener)
    }
    expect(unhandled).toEqual([])
  })
})

describe('readParquetData options for other files', () => {
  const DATA = PARQUET_TESTING_DATA

  it('decompresses with caller decompressors', async () => {
    const name = 'concatenated_gzip_members.parquet'
    let rows: ParquetRow[] = []
    await readParquetData({
      file: memoryByteSource(readFileSync(DATA + name)), rowFormat: 'object',
      compressors: { GZIP: input => gunzipSync(input) }, onComplete: r => { rows = r },
    })
    expect(rows).toEqual(await duckdbRows(DATA + name))
  })

  it('fetches only the pages of the window through the offset index', async () => {
    const source = memoryByteSource(readFileSync(DATA + 'alltypes_tiny_pages_plain.parquet'))
    const whole = recording(source)
    const indexed = recording(source)
    let plain: ParquetRow[] = []
    let viaIndex: ParquetRow[] = []
    await readParquetData({ file: whole.file, rowStart: 3000, rowEnd: 3010, onComplete: r => { plain = r } })
    await readParquetData({ file: indexed.file, rowStart: 3000, rowEnd: 3010, useOffsetIndex: true, onComplete: r => { viaIndex = r } })
    expect(viaIndex).toEqual(plain)
    const fetched = (calls: [number, number | undefined][]) => calls.slice(1).reduce((sum, [s, e]) => sum + (e! - s), 0)
    expect(fetched(indexed.calls)).toBeLessThan(fetched(whole.calls) / 10)
  })
})

describe('readParquetData row alignment across page boundaries', () => {
  // id: required INT32 in version-1 pages of 7 rows; l: optional list of
  // optional INT32 in version-2 pages of 3 rows. Page bounds differ, so
  // windows skip different leading pages in the two columns.
  const ROW_COUNT = 40
  const listOf = (r: number): (number | null)[] | undefined =>
    r % 5 === 0 ? undefined : r % 5 === 1 ? [] : Array.from({ length: (r % 4) + 1 }, (_, k) => (r + k) % 6 === 0 ? null : r * 10 + k)

  function pagesOf<T>(rows: number, size: number, page: (rows: number[]) => T): T[] {
    const pages: T[] = []
    for (let start = 0; start < rows; start += size) pages.push(page(range(start, Math.min(start + size, rows))))
    return pages
  }

  const idPages = pagesOf(ROW_COUNT, 7, rows => dataPageV1({ numValues: rows.length, body: int32s(...rows) }))
  const listPages = pagesOf(ROW_COUNT, 3, rows => {
    const levels = rows.flatMap(r => {
      const list = listOf(r)
      if (!list) return [[0, 0]]
      if (!list.length) return [[0, 1]]
      return list.map((v, k) => [k ? 1 : 0, v === null ? 2 : 3])
    })
    const values = rows.flatMap(r => listOf(r) ?? []).filter(v => v !== null) as number[]
    return dataPageV2({
      numValues: levels.length, numNulls: levels.length - values.length, numRows: rows.length,
      repetition: levels.flatMap(([rep]) => rleRun(1, rep!)), definition: levels.flatMap(([, def]) => rleRun(1, def!)),
      values: int32s(...values),
    })
  })
  const listValues = range(0, ROW_COUNT).reduce((n, r) => n + Math.max(listOf(r)?.length ?? 1, 1), 0)
  const file = parquetFile([
    [[4, { binary: 'root' }], [5, 2]],
    [[1, 1], [3, 0], [4, { binary: 'id' }]],
    [[3, 1], [4, { binary: 'l' }], [5, 1], [6, 3]],
    [[3, 2], [4, { binary: 'list' }], [5, 1]],
    [[1, 1], [3, 1], [4, { binary: 'element' }]],
  ], ROW_COUNT, [
    { path: ['id'], type: 1, numValues: ROW_COUNT, pages: idPages.flat() },
    { path: ['l', 'list', 'element'], type: 1, numValues: listValues, pages: listPages.flat() },
  ])

  it.each([[0, 40], [1, 2], [6, 8], [7, 14], [13, 29], [20, 21], [26, 27], [38, 40], [39, 45]])('window %i..%i', async (rowStart, rowEnd) => {
    let rows: ParquetRow[] = []
    await readParquetData({ file: memoryByteSource(file), rowStart, rowEnd, onComplete: r => { rows = r } })
    expect(rows).toEqual(range(rowStart, Math.min(rowEnd, ROW_COUNT)).map(r => [r, listOf(r)]))
  })
})
