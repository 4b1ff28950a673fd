// Read driver timings on the 10-million-row benchmark file, beside DuckDB
// doing the equivalent work in the same run.
//   node bench/run.mjs bench/read.ts [runs]
//
// The file is read through an asynchronous file source (positioned reads on
// one open handle), as the viewer reads a file through the host. Row windows
// are read as the viewer's chunk loader does (one call, array rows); whole
// columns as its whole-column reads do (one call per row group, appending
// each row's value). Each figure is the best of `runs` runs (default 3) after
// one warm-up; the operating system's file cache is warm.
import { DuckDBInstance } from '@duckdb/node-api'
import { open } from 'node:fs/promises'
import { readFileMetadata } from '../parquet/metadata'
import { readParquetData } from '../parquet/decode/read'
import type { AsyncBuffer, FileMetaData, ParquetValue } from '../parquet/types'
import { BENCH_ROWS, benchColumns, ensureBenchFile } from './fixture'

const runs = Number(process.argv[3] ?? 3)
const path = await ensureBenchFile()
const handle = await open(path, 'r')
const { size } = await handle.stat()
let bytesRead = 0

const file: AsyncBuffer = {
  byteLength: size,
  async slice(start, end = size) {
    const buffer = new Uint8Array(end - start)
    const { bytesRead: n } = await handle.read(buffer, 0, buffer.length, start)
    bytesRead += n
    return buffer.buffer.slice(0, n)
  },
}

async function best<T>(work: () => Promise<T>): Promise<{ ms: number; result: T }> {
  let result = await work()
  let ms = Infinity
  for (let i = 0; i < runs; i++) {
    const start = performance.now()
    result = await work()
    ms = Math.min(ms, performance.now() - start)
  }
  return { ms, result }
}

const metadataRead = await best(() => readFileMetadata(file))
const metadata: FileMetaData = metadataRead.result

async function readWindow(rowStart: number, rowEnd: number): Promise<number> {
  let count = 0
  await readParquetData({ file, metadata, rowStart, rowEnd, onComplete: rows => { count = rows.length } })
  return count
}

/** One column over all rows, one read per row group. */
async function readWholeColumn(name: string): Promise<number> {
  const values: ParquetValue[] = []
  let groupStart = 0
  for (const group of metadata.row_groups) {
    const groupEnd = groupStart + Number(group.num_rows)
    await readParquetData({
      file, metadata, columns: [name], rowStart: groupStart, rowEnd: groupEnd,
      onComplete: rows => { for (const row of rows) values.push((row as ParquetValue[])[0]) },
    })
    groupStart = groupEnd
  }
  return values.length
}

const db = await DuckDBInstance.create(':memory:')
const con = await db.connect()
const threads = (await con.runAndReadAll(`SELECT current_setting('threads')`)).getRows()[0]![0]
const source = `read_parquet('${path}')`

/** DuckDB: the query's result materialised, then converted to JavaScript values. */
async function duck(sql: string): Promise<{ native: number; js: number }> {
  const a = await best(() => con.runAndReadAll(sql))
  const b = await best(async () => (await con.runAndReadAll(sql)).getColumnsJS().length)
  return { native: a.ms, js: b.ms }
}

const middle = Math.floor(BENCH_ROWS / 2)
interface Figure { case: string; rows: number; 'ours ms': string; 'DuckDB ms': string; 'DuckDB + JS values ms': string; 'read MB': string }
const figures: Figure[] = []
async function figure(name: string, ours: () => Promise<number>, sql: string): Promise<void> {
  bytesRead = 0
  const { ms, result } = await best(ours)
  const mb = bytesRead / (runs + 1) / 1e6
  const d = await duck(sql)
  figures.push({ case: name, rows: result, 'ours ms': ms.toFixed(1), 'DuckDB ms': d.native.toFixed(1), 'DuckDB + JS values ms': d.js.toFixed(1), 'read MB': mb.toFixed(1) })
}

await figure('first 500 rows, all columns', () => readWindow(0, 500), `SELECT * FROM ${source} LIMIT 500`)
await figure(`500 rows from row ${middle}, all columns`, () => readWindow(middle, middle + 500), `SELECT * FROM ${source} LIMIT 500 OFFSET ${middle}`)
for (const name of benchColumns) {
  await figure(`whole column ${name}`, () => readWholeColumn(name), `SELECT ${name} FROM ${source}`)
}

console.log(`file ${path}: ${(size / 1e6).toFixed(1)} MB, ${BENCH_ROWS.toLocaleString('en')} rows, ${metadata.row_groups.length} row groups`)
console.log(`metadata read: ${metadataRead.ms.toFixed(1)} ms (footer ${metadata.metadata_length} bytes)`)
console.log(`best of ${runs} runs after a warm-up; DuckDB threads: ${threads}; ours: one thread`)
console.table(figures)
await handle.close()
