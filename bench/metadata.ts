// Footer decoding of a wide file: 1,000 columns x 50 row groups (50,000 column
// chunks), written once by DuckDB into build/bench/. Prints the median time of
// decodeFileMetadata beside DuckDB's parquet_metadata on the same file.
//   node bench/run.mjs bench/metadata.ts [runs]

import { DuckDBInstance } from '@duckdb/node-api'
import { existsSync, mkdirSync, readFileSync, statSync } from 'node:fs'
import { resolve } from 'node:path'
import { decodeFileMetadata, readFileMetadata } from '../parquet/metadata'
import { memoryByteSource } from '../parquet/source'

const COLUMNS = 1000
const ROW_GROUPS = 50
// DuckDB does not cut row groups below 2,048 rows (one vector).
const ROWS_PER_GROUP = 2048
const runs = Number(process.argv[3] ?? 9)

const dir = resolve('build/bench')
const path = `${dir}/wide-${COLUMNS}x${ROW_GROUPS}.parquet`

const duckdb = await DuckDBInstance.create(':memory:')
const connection = await duckdb.connect()

if (!existsSync(path)) {
  mkdirSync(dir, { recursive: true })
  // Integers, doubles and texts in turn, so statistics of each kind are
  // converted; few distinct values keep the data pages (and the file) small.
  const columns = Array.from({ length: COLUMNS }, (_, k) => {
    if (k % 3 === 0) return `(i % ${(k % 7) + 2})::INTEGER AS c${k}`
    if (k % 3 === 1) return `((i % 5) / ${k + 1})::DOUBLE AS c${k}`
    return `'v' || (i % ${(k % 5) + 3}) AS c${k}`
  })
  const started = performance.now()
  await connection.run(
    `COPY (SELECT ${columns.join(', ')} FROM range(${ROWS_PER_GROUP * ROW_GROUPS}) t(i))
     TO '${path}' (FORMAT parquet, ROW_GROUP_SIZE ${ROWS_PER_GROUP})`,
  )
  console.log(`wrote ${path} in ${((performance.now() - started) / 1000).toFixed(1)} s`)
}

const file = readFileSync(path)
const bytes = new Uint8Array(file.buffer, file.byteOffset, file.byteLength)
const metadata = decodeFileMetadata(bytes)
const chunks = metadata.row_groups.reduce((n, group) => n + group.columns.length, 0)

function median(times: number[]): number {
  const sorted = [...times].sort((a, b) => a - b)
  return sorted[Math.floor(sorted.length / 2)]!
}

// The four measurements take turns within each run, so that load from other
// processes falls on all of them alike.
async function timedTogether(works: (() => unknown)[]): Promise<number[]> {
  for (const work of works) await work() // warm-up
  const times = works.map((): number[] => [])
  for (let i = 0; i < runs; i++) {
    for (let k = 0; k < works.length; k++) {
      const started = performance.now()
      await works[k]!()
      times[k]!.push(performance.now() - started)
    }
  }
  return times.map(median)
}

const source = memoryByteSource(bytes)
const reads = metadata.metadata_length + 8 > 524288 ? 2 : 1
const [ours, oursRead, duckMetadata, duckFile] = await timedTogether([
  () => decodeFileMetadata(bytes),
  () => readFileMetadata(source),
  () => connection.runAndReadAll(`SELECT count(*) FROM parquet_metadata('${path}')`),
  () => connection.runAndReadAll(`SELECT num_rows FROM parquet_file_metadata('${path}')`),
])

console.log(
  `file ${(statSync(path).size / 1048576).toFixed(1)} MiB, footer ${(metadata.metadata_length / 1048576).toFixed(2)} MiB, ` +
    `${metadata.row_groups.length} row groups, ${metadata.schema.length - 1} columns, ${chunks} column chunks; median of ${runs} runs`,
)
console.table({
  'decodeFileMetadata (footer bytes in memory)': { ms: +ours!.toFixed(1) },
  [`readFileMetadata (memory source, ${reads} read${reads > 1 ? 's' : ''})`]: { ms: +oursRead!.toFixed(1) },
  "DuckDB parquet_metadata (count(*))": { ms: +duckMetadata!.toFixed(1) },
  'DuckDB parquet_file_metadata': { ms: +duckFile!.toFixed(1) },
})

connection.closeSync()
duckdb.closeSync()
