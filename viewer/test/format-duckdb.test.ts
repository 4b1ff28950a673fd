// Every type DuckDB writes, read as the grid reads it and written by the
// formatter: each expected text is DuckDB's own rendering of the value
// (checked against DuckDB in the same test where the two forms agree), or,
// where the grid writes a form of its own (bytes, nested values), that form
// spelled out.

import { readFileSync } from 'node:fs'
import { join } from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { readParquetData } from '../../parquet/decode/read'
import { readFileMetadata } from '../../parquet/metadata'
import { memoryByteSource } from '../../parquet/source'
import type { FileMetaData, ParquetValue } from '../../parquet/types'
import { readRowRange, summarizeMetadata } from '../access'
import { createTableDataStore } from '../controller'
import { formatValue } from '../format'
import { PARQUET_TESTING_DATA } from '../../parquet/test/parquetTestingDir'
import { computed, duckFiles, waitForState, type DuckFiles } from './controllerFixtures'

/** Column, DuckDB expression, the grid's text, and whether DuckDB writes the same text. */
const CASES: [string, string, string, boolean][] = [
  ['dec4', '123.4::DECIMAL(4,1)', '123.4', true],
  ['dec9', '-1.5::DECIMAL(9,3)', '-1.500', true],
  ['dec18', '123456789012.345678::DECIMAL(18,6)', '123456789012.345678', true],
  ['dec38', '12345678901234567890.12::DECIMAL(38,2)', '12345678901234567890.12', true],
  ['dec25', '1::DECIMAL(25,2)', '1.00', true],
  ['dec38neg', '-0.0000000001::DECIMAL(38,10)', '-0.0000000001', true],
  ['f32', '1.1::FLOAT', '1.1', true],
  ['f32max', '3.4028235e38::FLOAT', '3.4028235e+38', true],
  ['f64', '0.1::DOUBLE', '0.1', true],
  ['hugeint', '170141183460469231731687303715884105727::HUGEINT', '1.7014118346046923e+38', true],
  ['ubig', '18446744073709551615::UBIGINT', '18446744073709551615', true],
  ['uint', '4294967295::UINTEGER', '4294967295', true],
  ['big', '(-9223372036854775808)::BIGINT', '-9223372036854775808', true],
  ['bool', 'true', 'true', true],
  ['date', "DATE '2024-02-29'", '2024-02-29', true],
  ['date_bc', "DATE '-0044-03-15'", '0045-03-15 (BC)', true],
  ['date_inf', "'infinity'::DATE", 'infinity', true],
  ['time', "TIME '13:45:30.5'", '13:45:30.5', true],
  ['timetz', "'13:45:30.5+00'::TIMETZ", '13:45:30.5+00', true],
  ['ts_s', "TIMESTAMP_S '2024-02-29 13:45:30'", '2024-02-29 13:45:30', true],
  ['ts_ms', "TIMESTAMP_MS '2024-02-29 13:45:30.12'", '2024-02-29 13:45:30.12', true],
  ['ts_us', "TIMESTAMP '2024-02-29 13:45:30.123456'", '2024-02-29 13:45:30.123456', true],
  ['ts_ns', "TIMESTAMP_NS '2024-02-29 13:45:30.123456789'", '2024-02-29 13:45:30.123456789', true],
  ['ts_tz', "TIMESTAMPTZ '2024-02-29 13:45:30.5+00'", '2024-02-29 13:45:30.5+00', true],
  ['ts_old', "TIMESTAMP '1969-12-31 23:59:59.999999'", '1969-12-31 23:59:59.999999', true],
  ['uuid', "UUID 'f6210000-0000-4000-8000-000000000001'", 'f6210000-0000-4000-8000-000000000001', true],
  ['interval', "INTERVAL '1 year 2 months 3 days 04:05:06.007'", '1 year 2 months 3 days 04:05:06.007', true],
  ['text', "'héllo 🌍'", 'héllo 🌍', true],
  ['json', `'{"a": [1, 2]}'::JSON`, '{"a": [1, 2]}', true],
  ['blob', "'\\xF6\\x21ab'::BLOB", '0xF6216162', false],
  ['blob_text', "'abc'::BLOB", 'abc', true],
  ['blob_controls', "'\\x00\\x01ab'::BLOB", '0x00016162', false],
  ['list', '[1, 2, NULL]', '[1, 2, null]', false],
  ['list_dec', '[1.5, NULL]::DECIMAL(9,2)[]', '[1.50, null]', false],
  ['list_date', "[DATE '2024-02-29']", '[2024-02-29]', false],
  ['list_ts', "[TIMESTAMP_NS '2024-02-29 13:45:30.000000001']", '[2024-02-29 13:45:30.000000001]', false],
  ['struct', "{'a': 1, 'b': 'x'}", '{a: 1, b: "x"}', false],
  ['struct_nested', "{'when': DATE '2024-02-29', 'xs': [{'d': 2.50::DECIMAL(5,2)}], 'n': NULL::INTEGER}", '{when: 2024-02-29, xs: [{d: 2.50}], n: null}', false],
  ['map', "MAP {'k': 1}", '{"k": 1}', false],
  ['map_date', "MAP {DATE '2024-01-01': 1.25::DECIMAL(4,2)}", '{2024-01-01: 1.25}', false],
  ['list_empty', '[]::INTEGER[]', '[]', false],
  ['list_null_struct', "[NULL, {'a': 1}]", '[null, {a: 1}]', false],
]

let duck: DuckFiles
let bytes: Uint8Array<ArrayBuffer>
let duckTexts: Record<string, string | null>

beforeAll(async () => {
  duck = await duckFiles()
  const select = CASES.map(([name, sql]) => `${sql} AS ${name}`).join(', ')
  const nulls = CASES.map(([name]) => `NULL AS ${name}`).join(', ')
  const written = await duck.write('types', `SELECT ${select} UNION ALL SELECT ${nulls}`)
  bytes = written.bytes
  const casts = CASES.map(([name]) => `CAST(${name} AS VARCHAR) AS ${name}`).join(', ')
  const reader = await duck.connection.runAndReadAll(`SELECT ${casts} FROM '${written.path}' LIMIT 1`)
  duckTexts = reader.getRowObjectsJS()[0] as Record<string, string | null>
})

afterAll(() => duck?.close())

describe('cell texts of every type DuckDB writes', () => {
  it('lists one column per top-level column, whatever it nests', async () => {
    const { metadata } = await readRowRange(memoryByteSource(bytes), { limit: 0 })
    expect(metadata.columns.map((column) => column.name)).toEqual(CASES.map(([name]) => name))
    const types = Object.fromEntries(metadata.columns.map((column) => [column.name, column.type]))
    expect(types).toMatchObject({
      dec38: 'DECIMAL(38,2)', ts_tz: 'TIMESTAMP(us, UTC)', ts_ns: 'TIMESTAMP(ns)', list: 'LIST<INT32>', time: 'TIME(us)',
      map_date: 'MAP<DATE, DECIMAL(4,2)>', uuid: 'UUID',
    })
  })

  it('writes each value as expected, and nulls as ∅', async () => {
    const { metadata, rows } = await readRowRange(memoryByteSource(bytes))
    const shown: Record<string, string> = {}
    const nulls: Record<string, string> = {}
    for (const column of metadata.columns) {
      shown[column.name] = formatValue(rows[0]![column.name], column.valueType)
      nulls[column.name] = formatValue(rows[1]![column.name], column.valueType)
    }
    expect(shown).toEqual(Object.fromEntries(CASES.map(([name, , text]) => [name, text])))
    expect(Object.values(nulls).every((text) => text === '∅')).toBe(true)
  })

  it('agrees with DuckDB wherever both write the same form', () => {
    const same = CASES.filter(([, , , agrees]) => agrees)
    expect(Object.fromEntries(same.map(([name]) => [name, duckTexts[name]]))).toEqual(
      Object.fromEntries(same.map(([name, , text]) => [name, text])),
    )
  })

  it('reads the same with only logical types, as newer writers store them', async () => {
    const source = memoryByteSource(bytes)
    const metadata: FileMetaData = await readFileMetadata(source)
    const logicalOnly: FileMetaData = {
      ...metadata,
      // DuckDB marks dates with the converted type alone.
      schema: metadata.schema.map((element) =>
        element.converted_type === 'DATE' ? { ...element, converted_type: undefined, logical_type: { type: 'DATE' } }
        : element.logical_type?.type !== undefined ? { ...element, converted_type: undefined } : element),
    }
    const summary = summarizeMetadata(logicalOnly)
    let rows: ParquetValue[][] = []
    await readParquetData({ file: source, metadata: logicalOnly, exactValues: true, rowEnd: 1, onComplete: (r) => { rows = r as ParquetValue[][] } })
    const logical = ['dec9', 'dec38', 'date', 'time', 'ts_ns', 'ts_tz', 'uuid', 'list_dec', 'map_date']
    const texts = Object.fromEntries(logical.map((name) => {
      const index = summary.columns.findIndex((column) => column.name === name)
      return [name, formatValue(rows[0]![index], summary.columns[index]!.valueType)]
    }))
    expect(texts).toEqual(Object.fromEntries(CASES.filter(([name]) => logical.includes(name)).map(([name, , text]) => [name, text])))
  })
})

describe('exact order', () => {
  // Values a double or a Date cannot tell apart: 38-digit decimals a cent apart, timestamps a microsecond and a nanosecond apart.
  const SELECT = `SELECT
      CASE WHEN i % 17 = 0 THEN NULL ELSE (12345678901234567890.12::DECIMAL(38,2) + ((hash(i) % 2000)::DECIMAL(38,2) - 1000) / 100) END AS dec,
      CASE WHEN i % 13 = 0 THEN NULL ELSE TIMESTAMP '2024-02-29 13:45:30' + ((hash(i * 7) % 1000)::BIGINT - 500) * INTERVAL '1 microsecond' END AS ts,
      CASE WHEN i % 11 = 0 THEN NULL ELSE make_timestamp_ns(1709214330000000000 + (hash(i * 3) % 1000)::BIGINT) END AS ns
    FROM range(3000) t(i)`

  it.each(['dec', 'ts', 'ns'])('sorts %s as DuckDB does, both ways', async (column) => {
    const { path, bytes: file } = await duck.write(`order-${column}`, SELECT, 1000)
    const store = createTableDataStore({ data: file })
    try {
      await waitForState(store, computed)
      for (const direction of ['asc', 'desc'] as const) {
        store.setSort([{ column, direction }])
        const state = await waitForState(store, (s) => computed(s) && s.pipeline.sorts[0]?.direction === direction)
        const nulls = direction === 'asc' ? 'NULLS LAST' : 'NULLS FIRST'
        const reader = await duck.connection.runAndReadAll(
          `SELECT file_row_number::INTEGER FROM read_parquet('${path}', file_row_number = true) ORDER BY ${column} ${direction} ${nulls}, file_row_number`)
        expect(Array.from(state.displayOrder ?? [])).toEqual(reader.getRows().map((row) => row[0]))
      }
    } finally {
      store.dispose()
    }
  })
})

describe('cell texts of files from other writers', () => {
  it.each([
    'int96_from_spark.parquet',
    'fixed_length_decimal.parquet',
    'fixed_length_decimal_legacy.parquet',
    'byte_array_decimal.parquet',
    'int32_decimal.parquet',
    'int64_decimal.parquet',
  ])('%s reads as DuckDB writes it', async (name) => {
    const path = join(PARQUET_TESTING_DATA, name)
    const { metadata, rows } = await readRowRange(memoryByteSource(new Uint8Array(readFileSync(path))))
    const ours = rows.map((row) => metadata.columns.map((column) => formatValue(row[column.name], column.valueType)))
    const casts = metadata.columns.map((column) => `coalesce(CAST("${column.name}" AS VARCHAR), '∅')`).join(', ')
    const reader = await duck.connection.runAndReadAll(`SELECT ${casts} FROM '${path}'`)
    const expected = reader.getRows()
    if (name.startsWith('int96')) {
      // Its last value lies some 294,000 years before our era, past the microseconds
      // DuckDB counts in 64 bits, which wrap to 226414 BC; the grid marks it instead.
      expect(expected[5]).toEqual(['226414-01-07 (BC) 22:21:39.416064'])
      expected[5] = ['⚠ out of range: INT96 0x0060B9C76EE2FFFFA8ABB0F9']
    }
    expect(ours).toEqual(expected)
  })
})

describe('texts that are not UTF-8', () => {
  it.each([
    ['dictionary pages', `SELECT CASE WHEN i % 2 = 0 THEN '\\xC3\\x28'::BLOB ELSE encode('ok é') END AS b FROM range(100) t(i)`],
    ['plain pages', `SELECT CASE WHEN i % 2 = 0 THEN '\\xC3\\x28'::BLOB || i::VARCHAR::BLOB ELSE encode('ok é' || i) END AS b FROM range(100) t(i)`],
  ])('stay bytes in %s, and valid ones become texts', async (name, select) => {
    const { bytes: file } = await duck.write(`utf8-${name.replace(' ', '-')}`, select)
    const { metadata, rows } = await readRowRange(memoryByteSource(file), { limit: 2 })
    const type = metadata.columns[0]!.valueType
    expect(rows[0]!.b).toBeInstanceOf(Uint8Array)
    expect(formatValue(rows[0]!.b, type)).toMatch(/^0xC328/)
    expect(formatValue(rows[1]!.b, type)).toMatch(/^ok é/)
  })
})
