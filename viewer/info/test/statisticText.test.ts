// Statistics bounds as text: a DuckDB fixture of typed columns read back
// against DuckDB's own texts of the same bounds, and hand-written bytes for
// the edges a writer rarely produces (negatives, far dates, odd widths).

import { mkdtempSync, readFileSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { DuckDBInstance } from '@duckdb/node-api'
import { describe, expect, it } from 'vitest'
import { decodeFileMetadata } from '../../../parquet/metadata'
import type { SchemaElement } from '../../../parquet/types'
import { chunkRowOf, leafElementsOf } from '../chunkModel'
import { rawFooterOf } from '../rawFooter'
import { statisticText } from '../statisticText'

describe('statistics of a typed DuckDB file', () => {
  // How DuckDB's text of a bound reads in ours, per column.
  const cases: [column: string, sql: string, fromDuckDB: (text: string) => string][] = [
    ['i8', '(i - 2)::TINYINT', (t) => t],
    ['u64', '(i + 18446744073709551610)::UBIGINT', (t) => t],
    ['d38', '((i - 2) * 1234567.891)::DECIMAL(38,3)', (t) => t],
    ['d9', '((i - 2) / 100)::DECIMAL(9,2)', (t) => t],
    ['d18', '((i - 2) * 1e9 + 0.5)::DECIMAL(18,1)', (t) => t],
    ['dt', "DATE '1969-12-30' + i::INT", (t) => t],
    ['ts', "TIMESTAMP '1969-12-31 23:59:59.999999' + INTERVAL (i) MINUTE", (t) => t],
    ['tz', "TIMESTAMPTZ '2024-01-31 12:00:00.5+00' + INTERVAL (i) HOUR", (t) => t],
    ['ms', "(TIMESTAMP '2000-01-01 00:00:00.123' + INTERVAL (i) DAY)::TIMESTAMP_MS", (t) => t],
    ['ns', "(TIMESTAMP '2000-01-01 00:00:00.123456' + INTERVAL (i) DAY)::TIMESTAMP_NS", (t) => t],
    ['t', "TIME '01:02:03.25' + INTERVAL (i) SECOND", (t) => t],
    ['u', "('00000000-0000-4000-8000-00000000000' || i)::UUID", (t) => t],
    ['b', "('\\xAA\\x0' || i)::BLOB", (t) => '0x' + t.replaceAll('\\x', '').toUpperCase()],
    ['s', "'grüße ' || i", (t) => t],
    ['f', '(i / 4)::FLOAT', (t) => String(Number(t))],
    ['g', '(i * -1.5)::DOUBLE', (t) => String(Number(t))],
    ['bool', 'i % 2 = 0', (t) => t],
  ]

  it.each(cases.map(([column]) => column))('reads %s as DuckDB does', async (column) => {
    const dir = mkdtempSync(join(tmpdir(), 'tabrix-info-stats-'))
    const path = join(dir, 'typed.parquet')
    const instance = await DuckDBInstance.create(':memory:')
    const connection = await instance.connect()
    try {
      const [, sql, fromDuckDB] = cases.find(([name]) => name === column)!
      await connection.run(`COPY (SELECT ${sql} AS ${column} FROM range(5) t(i)) TO '${path}' (FORMAT parquet)`)
      const bytes = new Uint8Array(readFileSync(path))
      const metadata = decodeFileMetadata(bytes)
      const raw = rawFooterOf(bytes.subarray(bytes.length - metadata.metadata_length - 8))
      const chunk = chunkRowOf(metadata, leafElementsOf(metadata), raw, 0, 0)!
      const reader = await connection.runAndReadAll(
        `SELECT stats_min_value lo, stats_max_value hi FROM parquet_metadata('${path}')`,
      )
      const [duck] = reader.getRowObjectsJS() as { lo: string; hi: string }[]
      expect([chunk.min, chunk.max]).toEqual([fromDuckDB(duck!.lo), fromDuckDB(duck!.hi)])
    } finally {
      connection.closeSync()
      rmSync(dir, { recursive: true, force: true })
    }
  })
})

const le = (...values: number[]) => new Uint8Array(values)
const element = (init: Partial<SchemaElement>): SchemaElement => ({ name: 'c', ...init })

describe('statisticText on hand-written bounds', () => {
  it.each([
    // INT32 -1 as DECIMAL(9,2): 0xffffffff
    ['negative cent', element({ type: 'INT32', converted_type: 'DECIMAL', scale: 2, precision: 9 }), le(0xff, 0xff, 0xff, 0xff), '-0.01'],
    // FIXED_LEN_BYTE_ARRAY big-endian two's complement: 0x80 00 = -32768
    ['big-endian decimal', element({ type: 'FIXED_LEN_BYTE_ARRAY', type_length: 2, logical_type: { type: 'DECIMAL', scale: 4, precision: 5 } }), le(0x80, 0x00), '-3.2768'],
    ['negative scale', element({ type: 'INT32', converted_type: 'DECIMAL', scale: -2, precision: 9 }), le(7, 0, 0, 0), '700'],
    ['UINT_32 high bit', element({ type: 'INT32', converted_type: 'UINT_32' }), le(0xff, 0xff, 0xff, 0xff), '4294967295'],
    ['INTEGER(64, unsigned)', element({ type: 'INT64', logical_type: { type: 'INTEGER', bitWidth: 64, isSigned: false } }), le(255, 255, 255, 255, 255, 255, 255, 255), '18446744073709551615'],
    ['day before the epoch', element({ type: 'INT32', converted_type: 'DATE' }), le(0xff, 0xff, 0xff, 0xff), '1969-12-31'],
    ['legacy TIMESTAMP_MILLIS is UTC', element({ type: 'INT64', converted_type: 'TIMESTAMP_MILLIS' }), le(0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff), '1969-12-31 23:59:59.999+00'],
    // INT96: 0 ns into Julian day 2440589 (0x253d8d) = 1970-01-02
    ['INT96', element({ type: 'INT96' }), le(0, 0, 0, 0, 0, 0, 0, 0, 0x8d, 0x3d, 0x25, 0), '1970-01-02 00:00:00'],
    ['short INT64', element({ type: 'INT64' }), le(1, 2), '0x0102 (2 bytes, expected 8)'],
    ['text cut inside a character', element({ type: 'BYTE_ARRAY', converted_type: 'UTF8' }), le(0x61, 0xc3), '0x61C3'],
    ['FLOAT16 one', element({ type: 'FIXED_LEN_BYTE_ARRAY', type_length: 2, logical_type: { type: 'FLOAT16' } }), le(0x00, 0x3c), '1'],
    ['BOOLEAN', element({ type: 'BOOLEAN' }), le(1), 'true'],
    ['long bytes', element({ type: 'BYTE_ARRAY' }), new Uint8Array(100), `0x${'00'.repeat(64)}… (100 bytes)`],
  ])('%s', (_, column, bytes, expected) => {
    expect(statisticText(column, bytes)).toBe(expected)
  })

})
