// Whole columns read in their narrow compact forms hold exactly what DuckDB
// reads from the same file: dictionary codes a byte each while the merged
// dictionary allows it, then widened when row groups bring new entries; null
// rows at the edges of row groups; 64-bit integers in 32 bits while all fit,
// widened at the first that does not, in whichever row group it comes.
import { afterAll, beforeAll, expect, it } from 'vitest'
import { readyDecompressors } from '../../parquet/codecs'
import { memoryByteSource } from '../../parquet/source'
import type { ParquetValue } from '../../parquet/types'
import { pagedToArray, readWholeColumns } from '../access'
import type { ColumnArray } from '../access'
import { duckFiles } from './controllerFixtures'
import type { DuckFiles } from './controllerFixtures'

// DuckDB's row groups come in multiples of 2,048 rows.
const GROUP = 2048
const ROWS = 3 * GROUP
const SELECT = `SELECT
  -- 256 entries in every row group: codes fit a byte; nulls first and last in each group.
  CASE WHEN i % ${GROUP} IN (0, ${GROUP - 1}) THEN NULL ELSE 'f' || (i % 256) END AS few,
  -- 200 entries per row group, new ones in each: 600 in all, codes widened after the first group.
  CASE WHEN i % ${GROUP} = ${GROUP - 1} THEN NULL ELSE 'g' || (i // ${GROUP} * 200 + hash(i) % 200) END AS grow,
  -- 257 entries: one past a byte's codes.
  'h' || (i % 257) AS past,
  -- 64-bit integers: the edges of 32 bits and nulls at row group edges; one past them in the last group; beyond 2^53.
  CASE WHEN i % ${GROUP} IN (0, ${GROUP - 1}) THEN NULL WHEN i % 3 = 0 THEN -2147483648 WHEN i % 3 = 1 THEN 2147483647 ELSE i - 3000 END AS inside,
  CASE WHEN i = ${ROWS - 5} THEN 2147483648 ELSE -i::BIGINT END AS above,
  CASE WHEN i = ${GROUP + 7} THEN -2147483649 WHEN i % 5 = 0 THEN NULL ELSE i::BIGINT END AS below,
  CASE WHEN i % 4 = 0 THEN 9007199254740993 ELSE (i % 4)::BIGINT END AS huge
FROM range(${ROWS}) t(i)`

let duck: DuckFiles
let path = ''
let columns = new Map<string, ColumnArray>()

beforeAll(async () => {
  await readyDecompressors()
  duck = await duckFiles()
  const written = await duck.write('forms', SELECT, GROUP)
  path = written.path
  const { bytes } = written
  columns = await readWholeColumns(memoryByteSource(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength)), ['few', 'grow', 'past', 'inside', 'above', 'below', 'huge'])
})
afterAll(() => duck.close())

async function duckValues(name: string): Promise<ParquetValue[]> {
  const reader = await duck.connection.runAndReadAll(`SELECT ${name} FROM read_parquet('${path}', file_row_number = true) ORDER BY file_row_number`)
  return reader.getRows().map((row) => row[0] as ParquetValue)
}

it.each([
  ['few', 'Uint8Array', 256],
  ['grow', 'Uint32Array', 600],
  ['past', 'Uint32Array', 257],
])('holds column %s as codes in a %s, with %i entries, and DuckDB\'s values', async (name, kind, entries) => {
  const column = columns.get(name) as ColumnArray
  expect(column.codes?.constructor.name).toBe(kind)
  expect(column.dictionary?.length).toBe(entries)
  expect(pagedToArray(column)).toEqual(await duckValues(name))
})

it.each([
  ['inside', 'Int32Array', true],
  ['above', 'BigInt64Array', undefined],
  ['below', 'BigInt64Array', undefined],
  ['huge', 'BigInt64Array', undefined],
])('holds column %s in a %s (bigints %s) with DuckDB\'s values', async (name, kind, bigints) => {
  const column = columns.get(name) as ColumnArray
  expect(column.packed?.constructor.name).toBe(kind)
  expect(column.bigints).toBe(bigints)
  const values = pagedToArray(column)
  expect(values).toEqual(await duckValues(name))
  expect(values.every((value) => value === null || typeof value === 'bigint')).toBe(true)
})
