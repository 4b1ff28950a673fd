// Annotated columns written by DuckDB and by Spark, read through the whole
// reader: every converted value must be the one DuckDB reads back, put in this
// reader's terms (date-times as milliseconds truncated toward zero, decimals
// as the unscaled integer, rounded to a double, over 10^scale).
import { DuckDBInstance, type DuckDBConnection } from '@duckdb/node-api'
import { mkdtempSync, readFileSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { readParquetData } from '../decode/read'
import { int96ToNanoseconds } from '../parsers'
import { memoryByteSource } from '../source'
import type { ParquetValue } from '../types'
import { PARQUET_TESTING_DATA } from './parquetTestingDir'

const DATA = PARQUET_TESTING_DATA
const ROWS = 3000

// Column name, DuckDB expression over i, DuckDB expression giving the expected
// value in comparable form, and how that form becomes our value.
type Expect = (duck: unknown) => ParquetValue
const msOfDays: Expect = (days) => new Date(Number(days) * 86400000)
const msOf = (perMs: bigint): Expect => (count) => new Date(Number(BigInt(count as bigint) / perMs))
const decimal = (scale: number): Expect => (text) => {
  const unscaled = BigInt((text as string).replace('.', ''))
  return Number(unscaled) / 10 ** scale
}

const COLUMNS: [string, string, string, Expect][] = [
  ['d', "DATE '1970-01-01' + (i * 37 - 20000)::INTEGER", "d - DATE '1970-01-01'", msOfDays],
  ['dd', "DATE '2000-01-01' + (i % 7)::INTEGER", "dd - DATE '1970-01-01'", msOfDays], // dictionary
  ['ts_us', 'make_timestamp((i * 1234567891 - 900000000000)::BIGINT)', 'epoch_us(ts_us)', msOf(1000n)],
  ['ts_ns', 'make_timestamp_ns((i * 1234567891234 - 900000000000000)::BIGINT)', 'epoch_ns(ts_ns)', msOf(1000000n)],
  ['ts_ms', 'make_timestamp((i * 1234567891 - 900000000000)::BIGINT)::TIMESTAMP_MS', 'epoch_ms(ts_ms)', msOf(1n)],
  ['ts_tz', 'make_timestamp((i * 1234567891 - 900000000000)::BIGINT)::TIMESTAMPTZ', 'epoch_us(ts_tz)', msOf(1000n)],
  ['u64', '(18446744073709551615 - i * 99991)::UBIGINT', 'u64::VARCHAR', (v) => BigInt(v as string)],
  ['u64d', '(18446744073709551615 - i % 10)::UBIGINT', 'u64d::VARCHAR', (v) => BigInt(v as string)], // dictionary
  ['u32', '(4294967295 - i * 7)::UINTEGER', 'u32::BIGINT', Number],
  ['u8', '(i % 200)::UTINYINT', 'u8::INTEGER', Number],
  ['dec4', '(((i % 1999) - 999)::DECIMAL(4,0) / 100)::DECIMAL(4,2)', 'dec4::VARCHAR', decimal(2)],
  ['dec18', '((i * 987654321 - 123456789) / 1000)::DECIMAL(18,3)', 'dec18::VARCHAR', decimal(3)],
  ['dec38', '((i::HUGEINT * 98765432123456789 - 12345678912345678)::DECIMAL(38,0) / 10000000000)::DECIMAL(38,10)',
    'dec38::VARCHAR', decimal(10)],
  ['id', 'uuid()', "replace(id::VARCHAR, '-', '')", (hex) =>
    Uint8Array.from((hex as string).match(/../g)!, (pair) => parseInt(pair, 16))],
  ['s', "'text ' || (i % 50)", 's', String],
  ['b', "('bytes ' || i)::BLOB", 'decode(b)', String],
  ['n', 'CASE WHEN i % 5 = 0 THEN NULL ELSE i - 1500 END', 'n', (v) => BigInt(v as bigint)],
]

let dir: string
let instance: DuckDBInstance
let connection: DuckDBConnection

beforeAll(async () => {
  dir = mkdtempSync(join(tmpdir(), 'convert-duckdb-'))
  instance = await DuckDBInstance.create(':memory:')
  connection = await instance.connect()
})

afterAll(() => {
  connection.closeSync()
  instance.closeSync()
  rmSync(dir, { recursive: true, force: true })
})

async function readRows(path: string): Promise<ParquetValue[][]> {
  const bytes = readFileSync(path)
  let rows: ParquetValue[][] = []
  await readParquetData({ file: memoryByteSource(bytes), onComplete: (r) => (rows = r as ParquetValue[][]) })
  return rows
}

async function duckRows(sql: string): Promise<unknown[][]> {
  return (await connection.runAndReadAll(sql)).getRowsJS() as unknown[][]
}

describe('conversion of files written by other programs', () => {
  it('gives DuckDB values for every annotated column DuckDB writes', async () => {
    const path = join(dir, 'types.parquet')
    const select = COLUMNS.map(([name, sql]) => `${sql} AS ${name}`).join(',\n')
    await connection.run(`COPY (SELECT ${select} FROM range(${ROWS}) t(i)) TO '${path}' (FORMAT parquet)`)

    const ours = await readRows(path)
    const duck = await duckRows(`SELECT ${COLUMNS.map(([, , expected]) => expected).join(', ')} FROM '${path}'`)
    expect(ours).toHaveLength(ROWS)
    COLUMNS.forEach(([name, , , expectOf], c) => {
      const expected = duck.map((row) => (row[c] === null ? null : expectOf(row[c])))
      const actual = ours.map((row) => row[c])
      expect(actual, name).toEqual(expected)
    })
  })

  it('reads Spark INT96 timestamps as DuckDB does, and keeps the one beyond 64 bits exact', async () => {
    const path = join(DATA, 'int96_from_spark.parquet')
    const ours = (await readRows(path)).map((row) => row[0])
    const duck = (await duckRows(`SELECT epoch_us(a) FROM '${path}'`)).map((row) => row[0] as bigint | null)
    // The first five fit in 64-bit nanoseconds (one is null).
    for (let i = 0; i < 5; i++) {
      expect(ours[i]).toEqual(duck[i] === null ? null : new Date(Number(duck[i]! / 1000n)))
    }
    // The last lies some 294,000 years back: DuckDB's 64-bit arithmetic wraps,
    // the exact count is beyond ±8.64e15 ms and so an invalid date-time.
    expect(ours[5]).toBeInstanceOf(Date)
    expect(Number.isNaN((ours[5] as Date).getTime())).toBe(true)
    let raw: ParquetValue[][] = []
    await readParquetData({
      file: memoryByteSource(readFileSync(path)),
      parsers: { timestampFromNanoseconds: (nanos) => nanos },
      onComplete: (rows) => (raw = rows as ParquetValue[][]),
    })
    expect(raw[5]![0] as bigint).toBeLessThan(-(2n ** 63n))
    expect(raw[2]![0]).toBe(253402225200000000000n) // 9999-12-31T03:00, beyond 2^63 too
  })

  it.each([
    ['fixed_length_decimal', 2],
    ['fixed_length_decimal_legacy', 2],
    ['byte_array_decimal', 2],
    ['int32_decimal', 2],
    ['int64_decimal', 2],
  ])('%s gives the scaled DuckDB decimals', async (file, scale) => {
    const path = join(DATA, `${file}.parquet`)
    const ours = (await readRows(path)).map((row) => row[0])
    const duck = (await duckRows(`SELECT value::VARCHAR FROM '${path}'`)).map((row) => decimal(scale)(row[0]))
    expect(ours).toEqual(duck)
  })

  it.each(['float16_nonzeros_and_nans', 'float16_zeros_and_nans'])('%s gives DuckDB half floats', async (file) => {
    const path = join(DATA, `${file}.parquet`)
    const ours = (await readRows(path)).map((row) => row[0])
    const duck = (await duckRows(`SELECT x::DOUBLE FROM '${path}'`)).map((row) => row[0])
    expect(ours).toHaveLength(duck.length)
    ours.forEach((value, i) => expect(Object.is(value, duck[i]), `row ${i}: ${value} vs ${duck[i]}`).toBe(true))
  })

  it('agrees with int96ToNanoseconds on the INT96 column of alltypes_plain', async () => {
    const path = join(DATA, 'alltypes_plain.parquet')
    const ours = (await readRows(path)).map((row) => row[10])
    const duck = (await duckRows(`SELECT epoch_us(timestamp_col) FROM '${path}'`)).map((row) => row[0] as bigint)
    expect(ours).toEqual(duck.map((us) => new Date(Number(us / 1000n))))
    expect(int96ToNanoseconds((2440588n << 64n) | 1n)).toBe(1n)
  })
})
