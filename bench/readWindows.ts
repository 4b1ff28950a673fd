// Row windows and whole columns on a file of large row groups, as the viewer
// reads them, beside DuckDB doing the same work on the same file in the same run.
//   node bench/run.mjs bench/readWindows.ts [runs]
//
// The file: 10 million rows written by DuckDB with Snappy and row groups of
// 1,000,000 rows, so pages are large (DuckDB writes up to ~100k rows a page).
// It is written once to build/bench/read-10m-rg1m.parquet and reused.
//
//   (a) open: footer, then the first 500 rows of every column
//   (b) 500 rows from row 5,000,000, every column
//   (c) each column whole, one read per row group, as column arrays (onChunk);
//       DuckDB with one thread
//       reading the same column (an aggregate that touches every value)
//   (d) peak memory: rss sampled every 5 ms and after every read, heapUsed
// Three rows show what this machine allows before any decoding: the cold
// window's chunks only fetched, their pages only decompressed, and the
// nullable column's lists only built.
//
// Goals: (a) under 50 ms, (b) under 30 ms, (c) numeric columns within 3x of
// DuckDB on one thread. Window figures are the best of `runs` (default 3)
// after a warm-up; whole columns one run after a warm-up of the first group.
import { DuckDBInstance } from '@duckdb/node-api'
import { existsSync, mkdirSync, renameSync } from 'node:fs'
import { open } from 'node:fs/promises'
import { dirname, resolve } from 'node:path'
import { readFileMetadata } from '../parquet/metadata'
import { readParquetData } from '../parquet/decode/read'
import { decodePageHeader, decompressPageBytes } from '../parquet/decode/page'
import { fileSource } from './fileSource'
import type { AsyncBuffer, FileMetaData } from '../parquet/types'

const ROWS = 10_000_000
const path = resolve(import.meta.dirname, '../build/bench/read-10m-rg1m.parquet')
const columns = ['id', 'value', 'city', 'name', 'ts', 'flag', 'score', 'tags'] as const
const numeric = new Set(['id', 'value', 'score'])
/** DuckDB's work for a whole column: an aggregate that reads every value. */
const duckWork: Record<(typeof columns)[number], string> = {
  id: 'sum(id)',
  value: 'sum(value)',
  city: 'max(city)',
  name: 'max(name)',
  ts: 'sum(epoch_us(ts))',
  flag: 'count_if(flag)',
  score: 'sum(score)',
  tags: 'sum(len(tags))',
}

const QUERY = `
  SELECT
    i AS id,
    (hash(i) % 1000000007)::DOUBLE / 1000 AS value,
    'city-' || (hash(i * 7) % 100) AS city,
    'name-' || i || '-' || (hash(i) % 100000) AS name,
    TIMESTAMP '2000-01-01' + to_microseconds((hash(i * 5) % 900000000000000)::BIGINT) AS ts,
    hash(i * 11) % 3 = 0 AS flag,
    CASE WHEN i % 7 = 0 THEN NULL ELSE (hash(i * 3) % 1000)::INTEGER END AS score,
    [j::INTEGER FOR j IN range((hash(i * 13) % 4)::BIGINT)] AS tags
  FROM range(${ROWS}) t(i)`

const db = await DuckDBInstance.create(':memory:')
const con = await db.connect()
if (!existsSync(path)) {
  mkdirSync(dirname(path), { recursive: true })
  const partial = `${path}.partial`
  const start = performance.now()
  await con.run(`COPY (${QUERY}) TO '${partial}' (FORMAT parquet, COMPRESSION snappy, ROW_GROUP_SIZE 1000000)`)
  renameSync(partial, path)
  console.log(`wrote ${path} in ${((performance.now() - start) / 1000).toFixed(1)} s`)
}

const runs = Number(process.argv[3] ?? 3)
const handle = await open(path, 'r')
const { size } = await handle.stat()
/**
 * The file as a byte source. Window reads keep decompressed pages per source
 * object, so a fresh object reads as a file just opened would.
 */
const freshFile = (): AsyncBuffer => fileSource(handle, size)
const file = freshFile()

let peakRss = 0
let peakHeap = 0
function sample(): void {
  const { rss, heapUsed } = process.memoryUsage()
  peakRss = Math.max(peakRss, rss)
  peakHeap = Math.max(peakHeap, heapUsed)
}
const sampler = setInterval(sample, 5)

async function best(work: () => Promise<unknown>, times = runs): Promise<number> {
  await work()
  sample()
  let ms = Infinity
  for (let i = 0; i < times; i++) {
    const start = performance.now()
    await work()
    ms = Math.min(ms, performance.now() - start)
    sample()
  }
  return ms
}

async function readWindow(metadata: FileMetaData, rowStart: number, source = file): Promise<number> {
  let count = 0
  await readParquetData({ file: source, metadata, rowStart, rowEnd: rowStart + 500, onComplete: rows => { count = rows.length } })
  if (count !== 500) throw new Error(`window from ${rowStart} gave ${count} rows`)
  return count
}

const source = `read_parquet('${path}')`
interface Row { case: string; 'ours ms': string; 'DuckDB ms': string; ratio: string; goal: string; 'rows/s (M)': string; 'MB/s': string }
const table: Row[] = []

// (a) open and first rows, each time on a source just opened
const openMs = await best(async () => {
  const opened = freshFile()
  return readWindow(await readFileMetadata(opened), 0, opened)
})
const metadata = await readFileMetadata(file)
const duckOpen = await best(() => con.runAndReadAll(`SELECT * FROM ${source} LIMIT 500`))
table.push({ case: '(a) footer + first 500 rows', 'ours ms': openMs.toFixed(1), 'DuckDB ms': duckOpen.toFixed(1), ratio: (openMs / duckOpen).toFixed(1), goal: openMs < 50 ? 'met (<50)' : 'missed (<50)', 'rows/s (M)': '', 'MB/s': '' })

// (b) a window in the middle: first on a source that has read nothing yet
// (the row lies near the end of a row group's one-page chunks, so nearly
// every page is decompressed), then again on a source that has read it
const middle = ROWS / 2
const middleMs = await best(() => readWindow(metadata, middle, freshFile()))
const warmMs = await best(() => readWindow(metadata, middle))
const duckMiddle = await best(() => con.runAndReadAll(`SELECT * FROM ${source} LIMIT 500 OFFSET ${middle}`))
table.push({ case: `(b) 500 rows from ${middle}, cold`, 'ours ms': middleMs.toFixed(1), 'DuckDB ms': duckMiddle.toFixed(1), ratio: (middleMs / duckMiddle).toFixed(1), goal: middleMs < 30 ? 'met (<30)' : 'missed (<30)', 'rows/s (M)': '', 'MB/s': '' })
table.push({ case: `(b) the same, read before`, 'ours ms': warmMs.toFixed(1), 'DuckDB ms': duckMiddle.toFixed(1), ratio: (warmMs / duckMiddle).toFixed(1), goal: warmMs < 30 ? 'met (<30)' : 'missed (<30)', 'rows/s (M)': '', 'MB/s': '' })

// What the cold window cannot go below on this machine: its row group's
// chunks are one page each and Snappy must be decoded from a page's start,
// so the reader needs their bytes whole before it decodes anything. Here they
// are only fetched (all at once) and each of their memory pages read once.
let middleGroup = 0
for (let first = 0; first + Number(metadata.row_groups[middleGroup]!.num_rows) <= middle; middleGroup++) {
  first += Number(metadata.row_groups[middleGroup]!.num_rows)
}
const middleChunks = metadata.row_groups[middleGroup]!.columns.map((chunk) => {
  const meta = chunk.meta_data!
  const start = Number(meta.dictionary_page_offset ?? meta.data_page_offset)
  return [start, start + Number(meta.total_compressed_size)] as const
})
const middleBytes = middleChunks.reduce((sum, [start, end]) => sum + end - start, 0)
const fetchMs = await best(async () => {
  const opened = freshFile()
  const buffers = await Promise.all(middleChunks.map(([start, end]) => opened.slice(start, end)))
  let touched = 0
  for (const buffer of buffers) {
    const bytes = new Uint8Array(buffer)
    for (let i = 0; i < bytes.length; i += 4096) touched += bytes[i]!
  }
  return touched
})
table.push({ case: `(b) its chunks only fetched (${(middleBytes / 1e6).toFixed(1)} MB)`, 'ours ms': fetchMs.toFixed(1), 'DuckDB ms': '', ratio: '', goal: '', 'rows/s (M)': '', 'MB/s': (middleBytes / fetchMs / 1000).toFixed(0) })
// And their pages only decompressed, whole, from bytes at hand: the window
// needs nearly all of each (its texts' places are known only from the start).
const middleBuffers = await Promise.all(middleChunks.map(([start, end]) => file.slice(start, end)))
let pageBytes = 0
const inflateMs = await best(async () => {
  pageBytes = 0
  for (const buffer of middleBuffers) {
    const cursor = { view: new DataView(buffer), offset: 0 }
    while (cursor.offset < buffer.byteLength) {
      const header = decodePageHeader(cursor)
      const body = new Uint8Array(buffer, cursor.offset, header.compressed_page_size)
      decompressPageBytes(body, header.uncompressed_page_size, 'SNAPPY')
      pageBytes += header.uncompressed_page_size
      cursor.offset += header.compressed_page_size
    }
  }
})
table.push({ case: `(b) its pages only decompressed (${(pageBytes / 1e6).toFixed(1)} MB)`, 'ours ms': inflateMs.toFixed(1), 'DuckDB ms': '', ratio: '', goal: '', 'rows/s (M)': '', 'MB/s': (pageBytes / inflateMs / 1000).toFixed(0) })

// (c) whole columns, one row group per read
await con.run('SET threads = 1')
// The unique texts once more as their page bytes, as the viewer reads a column it sorts by.
for (const [name, textSpans] of [...columns.map((column) => [column, false] as const), ['name', true] as const]) {
  const chunkBytes = metadata.row_groups.reduce((sum, group) => sum + group.columns
    .filter(chunk => chunk.meta_data?.path_in_schema[0] === name)
    .reduce((n, chunk) => n + Number(chunk.meta_data?.total_compressed_size ?? 0), 0), 0)
  // Column arrays as the viewer takes a whole column: through onChunk, kept
  // until the column is complete.
  const readColumn = async (groups: number): Promise<number> => {
    let arrays: { length: number }[] = []
    let groupStart = 0
    for (const group of metadata.row_groups.slice(0, groups)) {
      const groupEnd = groupStart + Number(group.num_rows)
      await readParquetData({
        file, metadata, columns: [name], rowStart: groupStart, rowEnd: groupEnd,
        onChunk: event => { arrays.push(event.columnData) },
        textSpans,
      })
      sample()
      groupStart = groupEnd
    }
    const n = arrays.reduce((sum, array) => sum + array.length, 0)
    arrays = []
    return n
  }
  await readColumn(1) // warm-up
  const start = performance.now()
  const n = await readColumn(metadata.row_groups.length)
  const ms = performance.now() - start
  if (n !== ROWS) throw new Error(`column ${name} gave ${n} rows`)
  const duckMs = await best(() => con.runAndReadAll(`SELECT ${duckWork[name]} FROM ${source}`), 1)
  const ratio = ms / duckMs
  table.push({
    case: `(c) whole ${name}${textSpans ? ' as bytes' : ''}`, 'ours ms': ms.toFixed(0), 'DuckDB ms': duckMs.toFixed(0), ratio: ratio.toFixed(1),
    goal: numeric.has(name) && !textSpans ? (ratio <= 3 ? 'met (<=3x)' : 'missed (<=3x)') : '',
    'rows/s (M)': (ROWS / ms / 1000).toFixed(1), 'MB/s': (chunkBytes / ms / 1000).toFixed(0),
  })
}

// What a nullable numeric column costs before any reading: its arrays must be
// lists of values (numbers and nulls), here built for every row group.
let nullableLists: unknown[][] = []
const listsStart = performance.now()
for (const group of metadata.row_groups) {
  const rows = Number(group.num_rows)
  const list: unknown[] = new Array(rows)
  for (let i = 0; i < rows; i++) list[i] = i % 7 === 0 ? null : i % 1000
  nullableLists.push(list)
}
const listsMs = performance.now() - listsStart
nullableLists = []
const duckScore = table.find((row) => row.case === '(c) whole score')?.['DuckDB ms']
table.push({ case: '(c) score: its lists only built', 'ours ms': listsMs.toFixed(0), 'DuckDB ms': duckScore ?? '', ratio: duckScore ? (listsMs / Number(duckScore)).toFixed(1) : '', goal: '', 'rows/s (M)': (ROWS / listsMs / 1000).toFixed(1), 'MB/s': '' })

clearInterval(sampler)
sample()
console.log(`file ${path}: ${(size / 1e6).toFixed(1)} MB, ${ROWS.toLocaleString('en')} rows, ${metadata.row_groups.length} row groups`)
console.log(`windows: best of ${runs} after a warm-up (DuckDB default threads); whole columns: one run (DuckDB threads=1)`)
console.table(table)
console.log(`(d) peak rss ${(peakRss / 1e6).toFixed(0)} MB, peak heapUsed ${(peakHeap / 1e6).toFixed(0)} MB`)
con.closeSync()
await handle.close()
