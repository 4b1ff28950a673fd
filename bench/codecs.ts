// Every codec on the 10-million-row benchmark file (bench/fixture.ts), written
// once per codec by DuckDB under build/bench/, read as the viewer reads it
// (the standard codec table, exact values, whole columns with text spans), beside DuckDB reading the same file with one thread.
//   node bench/run.mjs bench/codecs.ts [runs] [codec,...] [measures, e.g. ab]
//
//   (a) open: footer, then the first 500 rows of every column, on a source just opened
//   (b) 500 rows of every column from row 5,000,000, on a source just opened
//   (c) each column whole as the viewer reads it to sort by it (compact forms, text spans), on a source just opened;
//       DuckDB: an aggregate that reads every value of the column. Beside it, the floors under
//       ours: the column's pages decompressed from bytes at hand, and a first write of as many
//       bytes of new memory as the column holds (memory written the first time costs most here)
//   (d) the codec alone: every page of the file decompressed from bytes at
//       hand, best of the runs (MB/s of pages as stored uncompressed)
//
// Goals: every codec within 2x of SNAPPY's figures in the same run; whole
// columns within 3x of DuckDB. DuckDB writes its LZ4 as LZ4_RAW; the LZ4
// codec id (Hadoop frames) has no writer here and is not measured.
import { DuckDBInstance } from '@duckdb/node-api'
import { existsSync, mkdirSync, renameSync, statSync } from 'node:fs'
import { open } from 'node:fs/promises'
import { dirname, resolve } from 'node:path'
import { readyDecompressors, standardDecompressors } from '../parquet/codecs'
import { readFileMetadata } from '../parquet/metadata'
import { decodePageHeader, decompressesPrefix, decompressPageBytes, decompressPagePrefix } from '../parquet/decode/page'
import { readParquetData } from '../parquet/decode/read'
import { readWholeColumns } from '../viewer/access'
import { columnArrayBytes } from '../viewer/memory'
import { largeArray } from '../viewer/memory/largeArrays'
import type { AsyncBuffer, CompressionCodec, FileMetaData } from '../parquet/types'
import { BENCH_ROWS, benchColumns, benchQuery } from './fixture'
import { fileSource } from './fileSource'

const runs = Number(process.argv[3] ?? 3)
const codecs = (process.argv[4] ?? 'SNAPPY,UNCOMPRESSED,GZIP,ZSTD,BROTLI,LZ4_RAW').split(',')
const measures = process.argv[5] ?? 'abcd'
const duckWork: Record<(typeof benchColumns)[number], string> = {
  // Sums rather than max: DuckDB answers max(day) from the chunks' statistics without reading a value.
  id: 'sum(id)', value: 'sum(value)', name: 'sum(length(name))', city: 'sum(length(city))', day: "sum(day - DATE '2000-01-01')", score: 'sum(score)',
  ts: 'sum(epoch_us(ts))', flag: 'count_if(flag)', tags: 'sum(len(tags))',
}

const db = await DuckDBInstance.create(':memory:')
const con = await db.connect()
await con.run('SET threads = 1')
await readyDecompressors()

async function fileFor(codec: string): Promise<string> {
  const path = resolve(import.meta.dirname, `../build/bench/rows-10m-${codec.toLowerCase()}.parquet`)
  if (existsSync(path)) return path
  mkdirSync(dirname(path), { recursive: true })
  const start = performance.now()
  const writer = await (await DuckDBInstance.create(':memory:')).connect()
  await writer.run(`COPY (${benchQuery}) TO '${path}.partial' (FORMAT parquet, COMPRESSION ${codec === 'LZ4_RAW' ? 'lz4_raw' : codec.toLowerCase()})`)
  writer.closeSync()
  renameSync(`${path}.partial`, path)
  console.log(`wrote ${path} in ${((performance.now() - start) / 1000).toFixed(1)} s`)
  return path
}

/** Best wall ms of the runs after a warm-up; `cpu` gets the best CPU ms, which other work on a shared machine stretches less. */
async function best(work: () => Promise<unknown>, times = runs, cpu?: (ms: number) => void): Promise<number> {
  await work()
  let ms = Infinity
  let cpuMs = Infinity
  for (let i = 0; i < times; i++) {
    const cpuBefore = process.cpuUsage()
    const start = performance.now()
    await work()
    ms = Math.min(ms, performance.now() - start)
    const used = process.cpuUsage(cpuBefore)
    cpuMs = Math.min(cpuMs, (used.user + used.system) / 1000)
  }
  cpu?.(cpuMs)
  return ms
}

/** Our figure for one work: best wall ms, with the best CPU ms beside it. */
async function ours(work: () => Promise<unknown>): Promise<{ ours: number; cpu: number }> {
  let cpu = NaN
  const ms = await best(work, runs, used => { cpu = used })
  return { ours: ms, cpu }
}

async function readWindow(file: AsyncBuffer, metadata: FileMetaData, rowStart: number): Promise<void> {
  let count = 0
  await readParquetData({ file, metadata, rowStart, rowEnd: rowStart + 500, compressors: standardDecompressors, exactValues: true, onComplete: rows => { count = rows.length } })
  if (count !== 500) throw new Error(`window from ${rowStart} gave ${count} rows`)
}

/** A whole column as the viewer reads one to sort by it: compact forms where the column has one, text spans, else values; gives the bytes it holds. */
async function readColumn(source: AsyncBuffer, name: string): Promise<number> {
  const column = (await readWholeColumns(source, [name], undefined, true)).get(name)
  if (column?.length !== BENCH_ROWS) throw new Error(`column ${name} gave ${column?.length} values`)
  return columnArrayBytes(column)
}

/** Every page of the named column's chunks, compressed, with its decompressed length. */
async function columnPages(file: AsyncBuffer, metadata: FileMetaData, name: string): Promise<{ body: Uint8Array; length: number; codec: CompressionCodec }[]> {
  const pages: { body: Uint8Array; length: number; codec: CompressionCodec }[] = []
  for (const group of metadata.row_groups) {
    for (const chunk of group.columns) {
      const meta = chunk.meta_data!
      if (meta.path_in_schema[0] !== name) continue
      const start = Number(meta.dictionary_page_offset ?? meta.data_page_offset)
      const buffer = await file.slice(start, start + Number(meta.total_compressed_size))
      const cursor = { view: new DataView(buffer), offset: 0 }
      while (cursor.offset < buffer.byteLength) {
        const header = decodePageHeader(cursor)
        pages.push({ body: new Uint8Array(buffer, cursor.offset, header.compressed_page_size), length: header.uncompressed_page_size, codec: meta.codec ?? 'UNCOMPRESSED' })
        cursor.offset += header.compressed_page_size
      }
    }
  }
  return pages
}

// The reader's shared code is warmed on the first file before anything is
// timed: otherwise the first codec measured pays for the JIT (SNAPPY's (a)
// measured 35 ms first in a run, 4 ms after another codec).
{
  const path = await fileFor(codecs[0]!)
  const handle = await open(path, 'r')
  const { size } = await handle.stat()
  const metadata = await readFileMetadata(fileSource(handle, size))
  for (let i = 0; i < 20; i++) for (const rowStart of [0, 5_000_000]) await readWindow(fileSource(handle, size), metadata, rowStart)
  await handle.close()
}

interface WindowPage {
  body: Uint8Array
  codec: CompressionCodec
  pageLength: number
  /** The page's bytes up to the end of the 500 rows from `rowStart`, in proportion to its rows. */
  startLength: number
}

/** Every page of the row group holding `rowStart`, with its compressed body. */
async function windowPages(file: AsyncBuffer, metadata: FileMetaData, rowStart: number): Promise<WindowPage[]> {
  let groupStart = 0
  const group = metadata.row_groups.find(group => {
    const inside = rowStart < groupStart + Number(group.num_rows)
    if (!inside) groupStart += Number(group.num_rows)
    return inside
  })!
  const share = (rowStart - groupStart + 500) / Number(group.num_rows)
  const pages: WindowPage[] = []
  for (const chunk of group.columns) {
    const meta = chunk.meta_data!
    const start = Number(meta.dictionary_page_offset ?? meta.data_page_offset)
    const buffer = await file.slice(start, start + Number(meta.total_compressed_size))
    const cursor = { view: new DataView(buffer), offset: 0 }
    while (cursor.offset < buffer.byteLength) {
      const header = decodePageHeader(cursor)
      const body = new Uint8Array(buffer, cursor.offset, header.compressed_page_size)
      const length = header.uncompressed_page_size
      pages.push({ body, codec: meta.codec ?? 'UNCOMPRESSED', pageLength: length, startLength: header.type === 'DATA_PAGE' ? Math.min(length, Math.ceil(length * share) + 64) : length })
      cursor.offset += header.compressed_page_size
    }
  }
  return pages
}

type Figures = Record<string, { ours: number; duck: number; cpu?: number }>
const results = new Map<string, Figures>()
for (const codec of codecs) {
  const path = await fileFor(codec)
  const handle = await open(path, 'r')
  const { size } = await handle.stat()
  const fresh = () => fileSource(handle, size)
  const file = fresh()
  const metadata = await readFileMetadata(file)
  const source = `read_parquet('${path}')`
  const figures: Figures = {}
  figures['(a) open + first 500 rows'] = {
    ...await ours(async () => { const opened = fresh(); await readWindow(opened, await readFileMetadata(opened), 0) }),
    duck: await best(() => con.runAndReadAll(`SELECT * FROM ${source} LIMIT 500`)),
  }
  figures['(b) 500 rows from 5,000,000'] = {
    ...await ours(() => readWindow(fresh(), metadata, 5_000_000)),
    duck: await best(() => con.runAndReadAll(`SELECT * FROM ${source} LIMIT 500 OFFSET 5000000`)),
  }
  // The floor under (a) and (b): the data pages of the window's row group
  // decompressed from bytes at hand, whole and (for codecs that can) only up
  // to the window's share of each page (rows spread evenly over a page's bytes).
  for (const [label, rowStart] of [['(a)', 0], ['(b)', 5_000_000]] as const) {
    const pages = await windowPages(file, metadata, rowStart)
    figures[`${label} floor: its pages decompressed whole`] = {
      ...await ours(async () => { for (const page of pages) decompressPageBytes(page.body, page.pageLength, page.codec, standardDecompressors) }),
      duck: NaN,
    }
    if (pages.every(page => decompressesPrefix(page.codec, standardDecompressors))) {
      figures[`${label} floor: their starts up to the window`] = {
        ...await ours(async () => {
          for (const page of pages) decompressPagePrefix(page.body, page.startLength, page.pageLength, page.body.length, page.codec, standardDecompressors)
        }),
        duck: NaN,
      }
    }
  }
  const floors: Record<string, string>[] = []
  for (const name of measures.includes('c') ? benchColumns : []) {
    // CPU time beside wall time: other work on a shared machine stretches only the latter.
    await readColumn(fresh(), name)
    const cpuBefore = process.cpuUsage()
    const start = performance.now()
    const bytes = await readColumn(fresh(), name)
    const wall = performance.now() - start
    const cpu = process.cpuUsage(cpuBefore)
    const work = figures[`(c) whole ${name}`] = {
      ours: wall,
      cpu: (cpu.user + cpu.system) / 1000,
      duck: await best(() => con.runAndReadAll(`SELECT ${duckWork[name]} FROM ${source}`), 1),
    }
    // DuckDB holding the column as well, in a temporary table: the aggregate above reads every value but keeps none.
    const held = await best(() => con.runAndReadAll(`CREATE OR REPLACE TEMP TABLE held AS SELECT ${name} FROM ${source}`), 1)
    await con.run('DROP TABLE IF EXISTS held')
    const pages = await columnPages(file, metadata, name)
    // Into one reused buffer, as the reader's whole-column walk decompresses: the decompression alone, no new memory.
    const reused = new Uint8Array(Math.max(0, ...pages.map((page) => page.length)))
    const into = (length: number) => reused.subarray(0, length)
    const decompressed = await best(async () => { for (const page of pages) decompressPageBytes(page.body, page.length, page.codec, standardDecompressors, into) }, 1)
    // New memory as the column's own arrays get it: a plain array of a few MB may be memory freed a moment ago.
    const written = await best(async () => largeArray(Uint8Array, bytes).fill(1), 1)
    floors.push({
      column: name, 'ours ms': work.ours.toFixed(0), 'DuckDB ms': work.duck.toFixed(0), 'x DuckDB': (work.ours / work.duck).toFixed(2),
      'DuckDB held ms': held.toFixed(0), 'x DuckDB held': (work.ours / held).toFixed(2), 'MB held': (bytes / 1e6).toFixed(1),
      'floor: first write': written.toFixed(0), 'floor: decompression': decompressed.toFixed(0), 'x floors': (work.ours / (written + decompressed)).toFixed(2),
    })
  }
  if (measures.includes('c')) {
    // What this machine charges for memory touched the first time, beside the columns' own sizes.
    figures['(c) floor: first write of 80 MB of new memory'] = { ours: await best(async () => new Float64Array(BENCH_ROWS).fill(1), 1), duck: NaN }
  }
  const chunks = await Promise.all(metadata.row_groups.flatMap(group => group.columns.map(chunk => {
    const meta = chunk.meta_data!
    const start = Number(meta.dictionary_page_offset ?? meta.data_page_offset)
    return file.slice(start, start + Number(meta.total_compressed_size))
  })))
  let pageBytes = 0
  const pagesMs = !measures.includes('d') ? NaN : await best(async () => {
    pageBytes = 0
    for (const buffer of chunks) {
      const cursor = { view: new DataView(buffer), offset: 0 }
      while (cursor.offset < buffer.byteLength) {
        const header = decodePageHeader(cursor)
        decompressPageBytes(new Uint8Array(buffer, cursor.offset, header.compressed_page_size), header.uncompressed_page_size, metadata.row_groups[0]!.columns[0]!.meta_data!.codec, standardDecompressors)
        pageBytes += header.uncompressed_page_size
        cursor.offset += header.compressed_page_size
      }
    }
  })
  if (measures.includes('d')) figures[`(d) pages only decompressed`] = { ours: pagesMs, duck: NaN }
  await handle.close()
  results.set(codec, figures)
  if (measures.includes('d')) console.log(`(d): ${(pageBytes / 1e6).toFixed(0)} MB of pages, ${(pageBytes / pagesMs / 1000).toFixed(0)} MB/s`)
  console.log(`\n${codec}: ${(statSync(path).size / 1e6).toFixed(0)} MB, best of ${runs} for (a) and (b), one run after a warm-up for (c) (CPU ms in parentheses, best of the runs for (a) and (b))`)
  const snappy = results.get('SNAPPY')
  if (floors.length > 0) {
    console.log(`\n${codec} (c): each whole column beside its floors, ms (one run after a warm-up)`)
    console.table(floors)
  }
  console.table(Object.entries(figures).map(([work, { ours, duck, cpu }]) => {
    const versusSnappy = snappy?.[work] ? ours / snappy[work]!.ours : undefined
    const snappyCpu = snappy?.[work]?.cpu
    return {
      work, 'ours ms': `${ours.toFixed(1)}${cpu === undefined ? '' : ` (${cpu.toFixed(cpu < 10 ? 1 : 0)})`}`, 'DuckDB ms': duck.toFixed(1), 'x DuckDB': (ours / duck).toFixed(2),
      'x SNAPPY (ours)': versusSnappy === undefined ? '' : `${versusSnappy.toFixed(2)}${cpu === undefined || snappyCpu === undefined ? '' : ` (${(cpu / snappyCpu).toFixed(2)})`}`,
      goal: `${versusSnappy === undefined || versusSnappy <= 2 ? '' : 'missed 2x Snappy '}${work.startsWith('(c)') && ours / duck > 3 ? 'missed 3x DuckDB' : ''}`.trim() || 'met',
    }
  }))
}
