// Rows picked out of pages (the rows of a sorted view): the values must be
// those DuckDB reads, and those a window read of each row alone gives, for
// rows at the first and last place of a page, on both sides of a page or row
// group boundary, null or not, in lists, in dictionary and plain pages, in
// version-1 and version-2 pages and in large Snappy pages read by ranges.
import { DuckDBInstance } from '@duckdb/node-api'
import { mkdtempSync, readFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { standardDecompressors } from '../../codecs'
import { readFileMetadata } from '../../metadata'
import { schemaTreeOf } from '../../schema'
import { memoryByteSource } from '../../source'
import { PARQUET_TESTING_DATA } from '../../test/parquetTestingDir'
import type { AsyncBuffer, ParquetValue } from '../../types'
import { attachBudget, createBudget } from '../../memoryBudget'
import { pageCacheFor } from '../pageCache'
import { readParquetData } from '../read'
import { readRowsAt } from '../readRowsAt'
import { compareRows, duckdb } from './conformanceCompare'
import { dataPageV1, dictionaryPage, int32s, parquetFile, rleRun, withLength } from './pageWriter'

function sourceOf(bytes: Uint8Array): AsyncBuffer {
  return memoryByteSource(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer)
}

async function pick(file: AsyncBuffer, rows: number[], exactValues = true): Promise<ParquetValue[][]> {
  const metadata = await readFileMetadata(file)
  return readRowsAt({ file, metadata, rows, compressors: standardDecompressors, exactValues })
}

/** Each row read alone, as a window read of the whole file gives it. */
async function windowRows(file: AsyncBuffer, rows: number[]): Promise<ParquetValue[][]> {
  const out: ParquetValue[][] = []
  for (const row of rows) {
    await readParquetData({ file, rowStart: row, rowEnd: row + 1, compressors: standardDecompressors, exactValues: true, onComplete: r => { out.push(...(r as ParquetValue[][])) } })
  }
  return out
}

async function wholeRows(file: AsyncBuffer): Promise<ParquetValue[][]> {
  let all: ParquetValue[][] = []
  await readParquetData({ file, compressors: standardDecompressors, exactValues: true, onComplete: r => { all = r as ParquetValue[][] } })
  return all
}

async function messageOf(promise: Promise<unknown>): Promise<string> {
  try {
    await promise
  } catch (error) {
    return (error as Error).message
  }
  return 'no failure'
}

describe('rows picked from DuckDB pages', () => {
  const dir = mkdtempSync(join(tmpdir(), 'rows-at-'))
  const rowCount = 50000
  // Two row groups; id, name and half go by ranges (Snappy PLAIN pages over 256 KiB).
  const select = `SELECT
      i AS id, CASE WHEN i % 9 = 0 THEN NULL ELSE i * 0.25 END AS half, 'name-' || i AS name,
      'city-' || (i % 7) AS city, CASE WHEN i % 5 = 0 THEN NULL ELSE (i % 1000)::INTEGER END AS score,
      i % 3 = 0 AS flag, DATE '2001-02-03' + (i % 400)::INTEGER AS day,
      CASE WHEN i % 11 = 0 THEN NULL ELSE [j::INTEGER FOR j IN range(i % 4)] END AS tags,
      {'a': i, 'b': [i, NULL]} AS record
    FROM range(${rowCount}) t(i)`
  const paths: Record<string, string> = {}
  let db: DuckDBInstance
  beforeAll(async () => {
    db = await DuckDBInstance.create(':memory:')
    const con = await db.connect()
    for (const version of ['V1', 'V2']) {
      paths[version] = join(dir, `${version}.parquet`)
      await con.run(`COPY (${select}) TO '${paths[version]}' (FORMAT parquet, COMPRESSION snappy, ROW_GROUP_SIZE 40960, PARQUET_VERSION ${version})`)
    }
    con.closeSync()
  })
  afterAll(() => db.closeSync())

  const rows = [0, 1, 5, 9, 10, 11, 2047, 2048, 33333, 40958, 40959, 40960, 40961, 49998, 49999]
  it.each(['V1', 'V2'])('%s pages', async version => {
    const path = paths[version]!
    const bytes = readFileSync(path)
    const file = sourceOf(bytes)
    const metadata = await readFileMetadata(file)
    const names = schemaTreeOf(metadata).children.map(child => child.element.name)
    const standard = await pick(file, rows, false)
    const con = await duckdb()
    const reader = await con.runAndReadAll(`SELECT * EXCLUDE (file_row_number) FROM read_parquet('${path}', file_row_number = true) WHERE file_row_number IN (${rows.join(', ')}) ORDER BY file_row_number`)
    const records = standard.map(values => Object.fromEntries(names.map((name, i) => [name, values[i]!])))
    expect(compareRows(schemaTreeOf(metadata), records, reader.getRowObjectsJS() as Record<string, unknown>[])).toEqual([])
    // The stored forms the viewer reads, against a read of the whole file; and again from the kept pages.
    const expected = (await wholeRows(file)).filter((_, i) => rows.includes(i))
    expect(await pick(file, rows)).toEqual(expected)
    expect(await pick(file, rows)).toEqual(expected)
    expect(await pick(file, [rows[3]!, rows[9]!])).toEqual([expected[3], expected[9]])
    // Page bodies let go: the stretches the rows need are fetched again.
    const { bulk } = pageCacheFor(file)
    for (const [key, entry] of [...bulk.entries]) {
      if (!key.startsWith('body:')) continue
      bulk.entries.delete(key)
      bulk.bytes -= entry.bytes
    }
    expect(await pick(file, rows)).toEqual(expected)
  })

  it.each(['V1', 'V2'])('%s pages: reads side by side over the same row groups look at each chunk once', async version => {
    const bytes = readFileSync(paths[version]!)
    const plain = sourceOf(bytes)
    const expected = await wholeRows(plain)
    const starts: number[] = []
    const file: AsyncBuffer = { byteLength: plain.byteLength, slice: (start, end) => (starts.push(start), plain.slice(start, end)) }
    const metadata = await readFileMetadata(file)
    starts.length = 0
    const odd = rows.filter((_, i) => i % 2 === 1)
    const even = rows.filter((_, i) => i % 2 === 0)
    const [first, second] = await Promise.all([odd, even].map(set => readRowsAt({ file, metadata, rows: set, compressors: standardDecompressors, exactValues: true })))
    expect(first).toEqual(odd.map(row => expected[row]))
    expect(second).toEqual(even.map(row => expected[row]))
    const chunkStarts = metadata.row_groups.flatMap(group => group.columns.map(column => Number(column.meta_data!.dictionary_page_offset ?? column.meta_data!.data_page_offset)))
    for (const start of chunkStarts) expect(starts.filter(at => at === start)).toHaveLength(1)
  })
})

describe('rows picked from files of small pages', () => {
  it.each([
    'alltypes_tiny_pages.parquet',
    'datapage_v2.snappy.parquet',
    'int32_with_null_pages.parquet',
    'list_columns.parquet',
    'nested_lists.snappy.parquet',
    'nested_structs.rust.parquet',
    'null_list.parquet',
    'repeated_no_annotation.parquet',
  ])('%s: every row, and every third, as a read of the whole file', async name => {
    const file = sourceOf(readFileSync(PARQUET_TESTING_DATA + name))
    const all = await wholeRows(file)
    const every = all.map((_, i) => i)
    expect(await pick(file, every)).toEqual(all)
    const thirds = every.filter(i => i % 3 === 1)
    expect(await pick(file, thirds)).toEqual(thirds.map(i => all[i]))
  })
})

/** A schema of one optional list of required INT32s, `l`. */
const INT_LISTS = [
  [[4, { binary: 'root' }], [5, 1]],
  [[3, 1], [4, { binary: 'l' }], [5, 1], [6, 3]],
  [[3, 2], [4, { binary: 'list' }], [5, 1]],
  [[1, 1], [3, 0], [4, { binary: 'element' }]],
] satisfies Parameters<typeof parquetFile>[0]

describe('rows picked from written pages', () => {
  it('a list row that runs on into the next page', async () => {
    const later = Array.from({ length: 20 }, (_, i) => i + 10)
    const bytes = parquetFile(INT_LISTS, 30, [{
      path: ['l', 'list', 'element'], type: 1, numValues: 31, pages: [
        ...dataPageV1({ numValues: 10, body: [...withLength(rleRun(10, 0)), ...withLength(rleRun(10, 2)), ...int32s(0, 1, 2, 3, 4, 5, 6, 7, 8, 9)] }),
        // its first entry continues row 9
        ...dataPageV1({ numValues: 21, body: [...withLength([...rleRun(1, 1), ...rleRun(20, 0)]), ...withLength(rleRun(21, 2)), ...int32s(100, ...later)] }),
      ],
    }])
    const expected = (row: number): ParquetValue[] => [row === 9 ? [9, 100] : [row]]
    for (const rows of [[9], [8, 9, 10], [0, 29], [9, 29]]) {
      expect(await pick(sourceOf(bytes), rows), `rows ${rows}`).toEqual(rows.map(expected))
    }
  })

  const optional = [[1, 1], [3, 1], [4, { binary: 'd' }]] satisfies Parameters<typeof parquetFile>[0][number]
  const required = [[1, 1], [3, 0], [4, { binary: 'd' }]] satisfies Parameters<typeof parquetFile>[0][number]
  it.each([
    ['a dictionary index out of range', required, [
      ...dictionaryPage(2, int32s(10, 20)),
      // indices of width 3: 25 of 1, 5 of 5
      ...dataPageV1({ numValues: 30, encoding: 'RLE_DICTIONARY', body: [3, ...rleRun(25, 1), ...rleRun(5, 5)] }),
    ], 'parquet dictionary index 5 out of range, dictionary has 2 entries'],
    ['a definition level out of range after the row', optional, [
      ...dataPageV1({ numValues: 30, body: [...withLength([...rleRun(20, 1), ...rleRun(10, 3)]), ...int32s(...Array.from({ length: 20 }, (_, i) => i))] }),
    ], 'parquet level out of range at entry 20: definition 3 (max 1)'],
  ])('%s fails the read with the message a window read gives', async (_, leaf, pages, message) => {
    const bytes = parquetFile([[[4, { binary: 'root' }], [5, 1]], leaf], 30, [{ path: ['d'], type: 1, numValues: 30, pages }])
    const file = sourceOf(bytes)
    expect(await messageOf(pick(file, [2]))).toBe(message)
    expect(await messageOf(windowRows(file, [0, 29]))).toBe(message)
  })
})

describe('rows picked from many row groups, with the kept pages let go', () => {
  const dir = mkdtempSync(join(tmpdir(), 'rows-kept-'))
  const path = join(dir, 'groups.parquet')
  const rowCount = 3 * 40960
  // Random 64-bit numbers don't compress: their pages (over 256 KiB) are Snappy literals alone, read where they lie.
  // The others: a nullable column of them, a dictionary text, a nullable dictionary integer and a list.
  const select = `SELECT
      hash(i) AS noise, CASE WHEN i % 6 = 0 THEN NULL ELSE hash(i + 1) END AS sparse,
      'city-' || (hash(i) % 37) AS city, CASE WHEN i % 4 = 0 THEN NULL ELSE (hash(i) % 900)::INTEGER END AS score,
      CASE WHEN i % 5 = 0 THEN NULL ELSE [j::INTEGER FOR j IN range((hash(i) % 4)::BIGINT)] END AS tags
    FROM range(${rowCount}) t(i)`
  let db: DuckDBInstance
  beforeAll(async () => {
    db = await DuckDBInstance.create(':memory:')
    const con = await db.connect()
    await con.run(`COPY (${select}) TO '${path}' (FORMAT parquet, COMPRESSION snappy, ROW_GROUP_SIZE 40960)`)
    con.closeSync()
  })
  afterAll(() => db.closeSync())

  // First and last rows of pages and groups, neighbours in one page, and rows far apart.
  const rows = [0, 1, 2, 6, 4095, 4096, 20000, 40959, 40960, 40961, 61440, 81919, 81920, 99999, 122878, 122879]

  it.each<[string, number | undefined]>([
    ['a budget that keeps every page', undefined],
    ['a budget of 64 KiB, which keeps next to nothing', 64 * 1024],
  ])('%s: the values DuckDB reads, read again and again as pages are let go', async (_, limit) => {
    const file = sourceOf(readFileSync(path))
    if (limit !== undefined) attachBudget(file, createBudget(limit))
    const metadata = await readFileMetadata(file)
    const names = schemaTreeOf(metadata).children.map(child => child.element.name)
    const con = await duckdb()
    const reader = await con.runAndReadAll(`SELECT * EXCLUDE (file_row_number) FROM read_parquet('${path}', file_row_number = true) WHERE file_row_number IN (${rows.join(', ')}) ORDER BY file_row_number`)
    const standard = await pick(file, rows, false)
    const records = standard.map(values => Object.fromEntries(names.map((name, i) => [name, values[i]!])))
    expect(compareRows(schemaTreeOf(metadata), records, reader.getRowObjectsJS() as Record<string, unknown>[])).toEqual([])
    // Pages of literals alone went their own way (a chance match of 4 bytes makes a page go the other).
    const cache = pageCacheFor(file)
    const literal = [...cache.worked.entries].filter(([key, entry]) => key.startsWith('ranged:') && (entry.value as { literal?: boolean }).literal === true)
    if (limit === undefined) expect(literal.length).toBeGreaterThan(0)
    const expected = (await wholeRows(sourceOf(readFileSync(path)))).filter((_, i) => rows.includes(i))
    expect(await pick(file, rows)).toEqual(expected)
    // Bodies let go: the bytes of each row are fetched again, alone.
    for (const [key, entry] of [...cache.bulk.entries]) {
      if (!key.startsWith('body:')) continue
      cache.bulk.entries.delete(key)
      cache.bulk.bytes -= entry.bytes
    }
    expect(await pick(file, rows)).toEqual(expected)
    // Every third row, then the rest, each pick on what the others left.
    const thirds = rows.filter((_, i) => i % 3 === 0)
    expect(await pick(file, thirds)).toEqual(thirds.map(row => expected[rows.indexOf(row)]))
    expect(await pick(file, rows.filter(row => !thirds.includes(row)))).toEqual(rows.filter(row => !thirds.includes(row)).map(row => expected[rows.indexOf(row)]))
  })
})
