// The benchmark file shared by the read and data-layer benchmarks: 10 million
// rows written by DuckDB (its default Parquet settings: Snappy, row groups of
// 122,880 rows), created once under build/bench/ and reused while present.
//
//   id      BIGINT   0 .. 9,999,999
//   value   DOUBLE   pseudo-random
//   name    VARCHAR  unique per row
//   city    VARCHAR  100 distinct values (dictionary-encoded)
//   day     DATE     cycling over ~27 years
//   score   INTEGER  nullable: every 7th row is null
//   ts      TIMESTAMP pseudo-random microseconds over ~28 years
//   flag    BOOLEAN  a third true
//   tags    INTEGER[] 0 to 3 elements
import { DuckDBInstance } from '@duckdb/node-api'
import { existsSync, mkdirSync, renameSync } from 'node:fs'
import { dirname, resolve } from 'node:path'

export const BENCH_ROWS = 10_000_000
export const benchFilePath = resolve(import.meta.dirname, '../build/bench/rows-10m.parquet')
export const benchColumns = ['id', 'value', 'name', 'city', 'day', 'score', 'ts', 'flag', 'tags'] as const

export const benchQuery = `
  SELECT
    i AS id,
    (hash(i) % 1000000007)::DOUBLE / 1000 AS value,
    'name-' || i || '-' || (hash(i) % 100000) AS name,
    'city-' || (hash(i * 7) % 100) AS city,
    DATE '2000-01-01' + (i % 10000)::INTEGER AS day,
    CASE WHEN i % 7 = 0 THEN NULL ELSE (hash(i * 3) % 1000)::INTEGER END AS score,
    TIMESTAMP '2000-01-01' + to_microseconds((hash(i * 5) % 900000000000000)::BIGINT) AS ts,
    hash(i * 11) % 3 = 0 AS flag,
    [j::INTEGER FOR j IN range((hash(i * 13) % 4)::BIGINT)] AS tags
  FROM range(${BENCH_ROWS}) t(i)`

/** The benchmark file's path, writing the file first when it is missing. */
export async function ensureBenchFile(): Promise<string> {
  if (existsSync(benchFilePath)) return benchFilePath
  mkdirSync(dirname(benchFilePath), { recursive: true })
  const partial = `${benchFilePath}.partial`
  const db = await DuckDBInstance.create(':memory:')
  const con = await db.connect()
  // written aside and renamed, so an interrupted run leaves no half file behind
  await con.run(`COPY (${benchQuery}) TO '${partial}' (FORMAT parquet)`)
  con.closeSync()
  renameSync(partial, benchFilePath)
  return benchFilePath
}
