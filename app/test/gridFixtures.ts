// Parquet files for the grid's browser tests, written by DuckDB into a
// temporary folder and handed to the stand-in host as bytes.

import { mkdtempSync, readFileSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { DuckDBInstance, type DuckDBConnection } from '@duckdb/node-api'

export interface FixtureWriter {
  /** Runs `select` and writes its rows as `name`; gives the file's bytes. */
  write(name: string, select: string, options?: string): Promise<Uint8Array>
  /** The rows of a query, as DuckDB gives them. */
  rows(sql: string): Promise<Record<string, unknown>[]>
  close(): void
}

export async function fixtureWriter(): Promise<FixtureWriter> {
  const dir = mkdtempSync(join(tmpdir(), 'tabrix-grid-'))
  const instance = await DuckDBInstance.create(':memory:', { threads: '2' })
  const connection: DuckDBConnection = await instance.connect()
  return {
    async write(name, select, options = '') {
      const path = join(dir, name)
      await connection.run(`COPY (${select}) TO '${path}' (FORMAT parquet${options ? ', ' + options : ''})`)
      return new Uint8Array(readFileSync(path))
    },
    async rows(sql) {
      const reader = await connection.runAndReadAll(sql)
      return reader.getRowObjectsJS() as Record<string, unknown>[]
    },
    close() {
      connection.closeSync()
      rmSync(dir, { recursive: true, force: true })
    },
  }
}

/**
 * 300 rows of mixed kinds. city repeats Berlin, Lima, Oslo, Quito with a
 * null every seventh row; score runs backwards so that sorting moves rows.
 */
export const PEOPLE_SQL = `
  SELECT
    i::INTEGER AS id,
    'name ' || lpad(i::VARCHAR, 3, '0') AS name,
    CASE WHEN i % 7 = 0 THEN NULL ELSE ['Berlin', 'Lima', 'Oslo', 'Quito'][(i % 4) + 1] END AS city,
    (300 - i) / 4.0 AS score,
    (i * 1000000000000)::BIGINT - 5 AS big,
    i % 2 = 0 AS active,
    TIMESTAMP '2024-01-31 12:00:00' + INTERVAL (i) MINUTE AS created,
    ['t' || i, 'u'] AS tags,
    {'x': i, 'y': (i * 10000000000)::BIGINT} AS point
  FROM range(300) t(i)`
