// Pages of Snappy-compressed files written by DuckDB, decompressed and decoded
// here, must give the values DuckDB reads back from the same file. Format v1
// gives PLAIN and dictionary pages; v2 gives delta and byte-stream-split ones.

import { DuckDBInstance } from '@duckdb/node-api'
import { mkdtempSync, readFileSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { decodeThriftStruct } from '../../thrift'
import type { ByteCursor, ParquetType, ThriftRecord } from '../../types'
import { decodeByteStreamSplit } from '../byteStreamSplit'
import { decodeDeltaBinaryPacked } from '../deltaBinaryPacked'
import { decodeDeltaByteArray, decodeDeltaLengthByteArray } from '../deltaByteArray'
import { decodeHybridRuns } from '../hybrid'
import { decodePlain } from '../plain'
import { snappyDecompress } from '../snappy'

const ROWS = 30000

// Column name, SQL over i in 0..ROWS, physical type.
const COLUMNS: [string, string, ParquetType, number?][] = [
  ['b', 'CASE WHEN i % 11 = 0 THEN NULL ELSE i % 3 = 0 END', 'BOOLEAN'],
  // Alternating extremes: every delta wraps around 64 bits.
  ['i', 'CASE WHEN i % 2 = 0 THEN 9223372036854775807 - i ELSE -9223372036854775808 + i * 7 END', 'INT64'],
  ['j', 'CASE WHEN i % 13 = 0 THEN NULL ELSE ((hash(i) % 4294967296)::BIGINT - 2147483648)::INTEGER END', 'INT32'],
  ['k', '(i // 3)::BIGINT', 'INT64'],
  ['s', "'v' || (i % 1000)", 'BYTE_ARRAY'],
  ['u', "CASE WHEN i % 17 = 0 THEN NULL ELSE repeat('x', i % 40) || i END", 'BYTE_ARRAY'],
  ['d', '(i * 0.5 - 1000.25)::DOUBLE', 'DOUBLE'],
  ['f', '(i * 0.25)::FLOAT', 'FLOAT'],
  ['id', 'uuid()', 'FIXED_LEN_BYTE_ARRAY', 16],
]

const ENCODINGS = ['PLAIN', 'GROUP_VAR_INT', 'PLAIN_DICTIONARY', 'RLE', 'BIT_PACKED', 'DELTA_BINARY_PACKED',
  'DELTA_LENGTH_BYTE_ARRAY', 'DELTA_BYTE_ARRAY', 'RLE_DICTIONARY', 'BYTE_STREAM_SPLIT']

let dir: string
let instance: DuckDBInstance

beforeAll(async () => {
  dir = mkdtempSync(join(tmpdir(), 'decode-duckdb-'))
  instance = await DuckDBInstance.create(':memory:')
})

afterAll(() => {
  instance.closeSync()
  rmSync(dir, { recursive: true, force: true })
})

interface Page {
  type: number
  header: ThriftRecord
  body: Uint8Array
}

/** Every page from the first byte up to the footer, decompressed. */
function readPages(file: Uint8Array): Page[] {
  const view = new DataView(file.buffer, file.byteOffset, file.byteLength)
  const footerStart = file.length - 8 - view.getUint32(file.length - 8, true)
  const cursor: ByteCursor = { view, offset: 4 }
  const pages: Page[] = []
  while (cursor.offset < footerStart) {
    const header = decodeThriftStruct(cursor)
    const type = header.field_1
    const compressed = header.field_3
    const uncompressed = header.field_2
    if (typeof type !== 'number' || typeof compressed !== 'number' || typeof uncompressed !== 'number') break
    const body = new Uint8Array(uncompressed)
    snappyDecompress(file.subarray(cursor.offset, cursor.offset + compressed), body)
    pages.push({ type, header, body })
    cursor.offset += compressed
  }
  return pages
}

type Cell = null | boolean | number | bigint | string

function cellOf(value: unknown, type: ParquetType): Cell {
  if (value instanceof Uint8Array) {
    return type === 'FIXED_LEN_BYTE_ARRAY'
      ? Array.from(value, (b) => b.toString(16).padStart(2, '0')).join('')
      : new TextDecoder().decode(value)
  }
  return value as Cell
}

/** Decodes the values of one v1 data page of an optional flat column. */
function decodeDataPage(page: Page, type: ParquetType, typeLength: number | undefined, dictionary: Cell[]): Cell[] {
  const pageHeader = page.header.field_5 as ThriftRecord
  const count = pageHeader.field_1 as number
  const encoding = ENCODINGS[pageHeader.field_2 as number]
  const cursor: ByteCursor = { view: new DataView(page.body.buffer), offset: 0 }
  const levels = new Uint8Array(count)
  decodeHybridRuns(cursor, 1, levels)
  const present = levels.reduce((sum, level) => sum + level, 0)

  let values: ArrayLike<unknown>
  switch (encoding) {
    case 'PLAIN':
      values = decodePlain(cursor, type, present, typeLength)
      break
    case 'PLAIN_DICTIONARY':
    case 'RLE_DICTIONARY': {
      const width = page.body[cursor.offset++]!
      const indices = new Uint32Array(present)
      decodeHybridRuns(cursor, width, indices, page.body.length - cursor.offset)
      values = Array.from(indices, (index) => dictionary[index])
      break
    }
    case 'DELTA_BINARY_PACKED': {
      const output = type === 'INT32' ? new Int32Array(present) : new BigInt64Array(present)
      decodeDeltaBinaryPacked(cursor, present, output)
      values = output
      break
    }
    case 'DELTA_LENGTH_BYTE_ARRAY':
    case 'DELTA_BYTE_ARRAY': {
      const output: Uint8Array[] = []
      if (encoding === 'DELTA_BYTE_ARRAY') decodeDeltaByteArray(cursor, present, output)
      else decodeDeltaLengthByteArray(cursor, present, output)
      values = output
      break
    }
    case 'BYTE_STREAM_SPLIT':
      values = decodeByteStreamSplit(cursor, present, type, typeLength)
      break
    default:
      throw new Error(`no decoder in this test for ${encoding}`)
  }
  expect(cursor.offset).toBe(page.body.length)
  const cells: Cell[] = []
  let next = 0
  for (const level of levels) cells.push(level === 1 ? cellOf(values[next++], type) : null)
  return cells
}

describe.each(['v1', 'v2'])('DuckDB Snappy file, format %s', (version) => {
  it('decodes every column to the values DuckDB reads', async () => {
    const connection = await instance.connect()
    const path = join(dir, `${version}.parquet`)
    const select = COLUMNS.map(([name, sql]) => `${sql} AS ${name}`).join(', ')
    await connection.run(
      `COPY (SELECT ${select} FROM range(${ROWS}) t(i)) TO '${path}' (FORMAT parquet, COMPRESSION snappy, PARQUET_VERSION ${version})`,
    )
    const expected = (await connection.runAndReadAll(`SELECT * FROM '${path}'`)).getColumnsJS()
    connection.closeSync()

    const pages = readPages(new Uint8Array(readFileSync(path)))
    const seen = new Set<string>()
    let p = 0
    for (const [c, [name, , type, typeLength]] of COLUMNS.entries()) {
      let dictionary: Cell[] = []
      const cells: Cell[] = []
      while (cells.length < ROWS) {
        const page = pages[p++]!
        if (page.type === 2) {
          const count = (page.header.field_7 as ThriftRecord).field_1 as number
          const cursor: ByteCursor = { view: new DataView(page.body.buffer), offset: 0 }
          dictionary = Array.from(decodePlain(cursor, type, count, typeLength), (v) => cellOf(v, type))
          seen.add('dictionary')
          continue
        }
        expect(page.type).toBe(0)
        seen.add(ENCODINGS[(page.header.field_5 as ThriftRecord).field_2 as number]!)
        cells.push(...decodeDataPage(page, type, typeLength, dictionary))
      }
      const want = expected[c]!.map((v): Cell => {
        if (type === 'FIXED_LEN_BYTE_ARRAY') return (v as string).replaceAll('-', '')
        if (type === 'FLOAT') return Math.fround(v as number)
        return v as Cell
      })
      expect(cells, name).toEqual(want)
    }
    // The file exercised the decoders this test is about.
    const wanted = version === 'v1'
      ? ['PLAIN', 'PLAIN_DICTIONARY', 'dictionary']
      : ['PLAIN', 'DELTA_BINARY_PACKED', 'DELTA_LENGTH_BYTE_ARRAY', 'BYTE_STREAM_SPLIT', 'RLE_DICTIONARY']
    for (const encoding of wanted) expect(seen).toContain(encoding)
  })
})
