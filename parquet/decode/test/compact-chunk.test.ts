// Compact chunks hold exactly the values a whole read gives (exact values),
// on files of other writers and on DuckDB files of every form, format
// versions 1 and 2; columns without a compact form say so. Flat chunks read
// into a whole column's arrays (a target) land there, each at its rows.
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { readyDecompressors, standardDecompressors } from '../../codecs'
import { readFileMetadata } from '../../metadata'
import { schemaTreeOf } from '../../schema'
import { memoryByteSource } from '../../source'
import type { AsyncBuffer, ParquetValue } from '../../types'
import { PARQUET_TESTING_DATA } from '../../test/parquetTestingDir'
import { readCompactChunk } from '../compactChunk'
import type { CompactChunk, CompactNumbers, CompactTarget } from '../compactChunk'
import { readParquetData } from '../read'
import { duckdb } from './conformanceCompare'

function expand(chunk: CompactChunk): ParquetValue[] {
  if (chunk.form === 'list') {
    const elements = expand(chunk.elements)
    return Array.from({ length: chunk.offsets.length - 1 }, (_, i) =>
      chunk.nulls?.[i] === 1 ? null : elements.slice(chunk.offsets[i], chunk.offsets[i + 1]))
  }
  const n = chunk.form === 'codes' ? chunk.codes.length : chunk.values.length
  return Array.from({ length: n }, (_, i) => {
    if (chunk.nulls?.[i] === 1) return null
    if (chunk.form === 'codes') return chunk.dictionary[chunk.codes[i] as number] as ParquetValue
    if (chunk.form === 'booleans') return chunk.values[i] === 1
    return chunk.values[i] as ParquetValue
  })
}

/** A whole column's arrays as a caller of the target option keeps them; numbers widen as the viewer's columns do (32-bit integers keep their kind). */
interface TargetColumn {
  numbers?: CompactNumbers
  booleans?: Uint8Array
  codes?: Uint32Array
  /** Set while `numbers` holds 64-bit integers in an Int32Array. */
  bigints?: boolean
  /** Every dictionary entry met, each chunk's appended; the first UNWRITTEN + 1 stand for no entry. */
  entries: ParquetValue[]
  nulls?: Uint8Array
}

const UNWRITTEN = 0x5a

function targetOf(column: TargetColumn, rows: number, at: number): CompactTarget {
  // Arrays start with a mark no decoder writes by chance, so that a row written outside its group shows.
  return {
    at,
    numbers: (like) => {
      // 64-bit integers held in 32 bits, as the viewer's columns hold them, until one does not fit.
      if (column.numbers === undefined && like instanceof BigInt64Array) column.bigints = true
      const Kind = like instanceof BigInt64Array ? (column.bigints === true ? Int32Array : BigInt64Array)
        : like instanceof BigUint64Array ? BigUint64Array : like instanceof Int32Array ? Int32Array : Float64Array
      column.numbers ??= Kind === Float64Array ? new Float64Array(rows).fill(UNWRITTEN + 0.5)
        : Kind === Int32Array ? new Int32Array(rows).fill(-UNWRITTEN * 0x1010101)
          : new Kind(rows).fill(BigInt(UNWRITTEN) as never)
      return column.numbers.constructor === Kind ? column.numbers : null
    },
    // Every row kept, not only those before the page under way: row groups are read here last first.
    widened: () => {
      column.bigints = false
      column.numbers = BigInt64Array.from(column.numbers as Int32Array, (value) => BigInt(value))
      return column.numbers
    },
    booleans: () => (column.booleans ??= new Uint8Array(rows).fill(UNWRITTEN)),
    codes: (dictionary) => {
      column.codes ??= new Uint32Array(rows).fill(UNWRITTEN)
      if (column.entries.length === 0) column.entries.push(...new Array<ParquetValue>(UNWRITTEN + 1).fill('unwritten'))
      const map = new Uint32Array(dictionary.length)
      for (let e = 0; e < dictionary.length; e++) map[e] = column.entries.push(dictionary[e] as ParquetValue) - 1
      return { codes: column.codes, map }
    },
    nulls: () => (column.nulls ??= new Uint8Array(rows)),
  }
}

/** The rows of a target column: null rows, the entries their codes name, or numbers and booleans as read. */
function targetValues(column: TargetColumn, rows: number): ParquetValue[] {
  return Array.from({ length: rows }, (_, i) => {
    if (column.nulls?.[i] === 1) return null
    if (column.codes !== undefined) return column.entries[column.codes[i] as number] ?? `code ${column.codes[i]}`
    if (column.booleans !== undefined) return column.booleans[i] === UNWRITTEN ? 'unwritten' : column.booleans[i] === 1
    if (column.bigints === true) return BigInt((column.numbers as Int32Array)[i] as number)
    return (column.numbers?.[i] ?? 'none') as ParquetValue
  })
}

const same = (a: ParquetValue, b: ParquetValue): boolean => Object.is(a, b) || (a instanceof Uint8Array && String(a) === String(b)) ||
  (Array.isArray(a) && Array.isArray(b) && a.length === b.length && a.every((item, k) => same(item, (b[k] ?? null) as ParquetValue)))

/**
 * Every row group and top-level column: the compact form (when there is one)
 * against the whole read; the forms met. Flat columns are also read into
 * target arrays, last row group first, and must then hold every row of the file.
 */
async function compareFile(file: AsyncBuffer): Promise<{ forms: string[]; mismatches: string[]; targets: Map<string, string> }> {
  const metadata = await readFileMetadata(file)
  const names = schemaTreeOf(metadata).children.map((child) => child.element.name)
  const forms: string[] = []
  const mismatches: string[] = []
  /** Each target column's kind of numbers at the end. */
  const targets = new Map<string, string>()
  const wholeColumns = new Map<string, ParquetValue[]>()
  const groupStarts: number[] = []
  let groupStart = 0
  for (const [rowGroup, group] of metadata.row_groups.entries()) {
    groupStarts.push(groupStart)
    const groupEnd = groupStart + Number(group.num_rows)
    for (const column of names) {
      const compact = await readCompactChunk({ file, metadata, column, rowGroup, compressors: standardDecompressors })
      forms.push(`${column}:${compact?.form ?? 'none'}`)
      if (compact === null) continue
      const expected: ParquetValue[] = []
      await readParquetData({
        file, metadata, columns: [column], rowStart: groupStart, rowEnd: groupEnd, compressors: standardDecompressors, exactValues: true,
        onChunk: (event) => {
          const values = event.columnData as ArrayLike<ParquetValue>
          for (let i = 0; i < values.length; i++) expected.push(values[i] ?? null)
        },
      })
      const got = expand(compact)
      if (got.length !== expected.length) mismatches.push(`${column} group ${rowGroup}: ${got.length} rows, expected ${expected.length}`)
      else {
        const at = got.findIndex((value, i) => !same(value, expected[i] as ParquetValue))
        if (at >= 0) mismatches.push(`${column} group ${rowGroup} row ${at}: ${String(got[at])}, expected ${String(expected[at])}`)
      }
      if (compact.form !== 'list') {
        const whole = wholeColumns.get(column) ?? new Array<ParquetValue>(groupStart).fill('no compact form')
        if (whole.length === groupStart) whole.push(...expected)
        wholeColumns.set(column, whole)
      }
    }
    groupStart = groupEnd
  }
  for (const [column, expected] of wholeColumns) {
    if (expected.length !== groupStart) continue // a row group without a compact form
    const target: TargetColumn = { entries: [] }
    for (let rowGroup = metadata.row_groups.length - 1; rowGroup >= 0; rowGroup--) {
      const chunk = await readCompactChunk({
        file, metadata, column, rowGroup, compressors: standardDecompressors, target: targetOf(target, groupStart, groupStarts[rowGroup] as number),
      })
      if (chunk === null) mismatches.push(`${column} group ${rowGroup}: no chunk read into a target`)
      else if (chunk.form === 'codes' && chunk.columnCodes !== true) mismatches.push(`${column} group ${rowGroup}: codes read into a target not marked as the target's`)
    }
    if (target.numbers !== undefined) targets.set(column, target.numbers.constructor.name)
    const got = targetValues(target, groupStart)
    const at = got.findIndex((value, i) => !same(value, expected[i] as ParquetValue))
    if (at >= 0) mismatches.push(`${column} read into a target, row ${at}: ${String(got[at])}, expected ${String(expected[at])}`)
  }
  return { forms, mismatches, targets }
}

beforeAll(() => readyDecompressors())

it('equals the whole read on every file of other writers that reads', async () => {
  let compact = 0
  for (const name of readdirSync(PARQUET_TESTING_DATA).filter((f) => f.endsWith('.parquet'))) {
    const bytes = readFileSync(PARQUET_TESTING_DATA + name)
    const file = memoryByteSource(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength))
    let result
    try {
      result = await compareFile(file)
    } catch {
      continue // files the reader refuses are covered by the conformance test
    }
    expect(result.mismatches, name).toEqual([])
    compact += result.forms.filter((form) => !form.endsWith(':none')).length
  }
  expect(compact).toBeGreaterThan(100)
})

describe.each([1, 2])('DuckDB file, format version %i', (version) => {
  let dir: string
  let file: AsyncBuffer
  beforeAll(async () => {
    dir = mkdtempSync(join(tmpdir(), 'compact-'))
    const con = await duckdb()
    await con.run(`COPY (SELECT
        CASE WHEN i % 7 = 0 THEN NULL ELSE (hash(i) % 1000)::INTEGER - 500 END AS n,
        -- Few values with nulls: dictionary pages with levels.
        CASE WHEN i % 7 = 3 THEN NULL ELSE (hash(i * 7) % 50)::INTEGER - 25 END AS few,
        CASE WHEN i % 6 = 1 THEN NULL ELSE (hash(i * 9) % 20)::DOUBLE / 4 END AS fewd,
        CASE WHEN i % 5 = 0 THEN NULL ELSE i % 3 = 0 END AS b,
        CASE WHEN i % 11 = 0 THEN NULL ELSE 'city-' || (hash(i) % (5 + i // 1000)) END AS city,
        DATE '1960-01-01' + (hash(i * 3) % 400)::INTEGER AS day,
        TIMESTAMP '2000-01-01' + to_microseconds((hash(i * 5) % 900000000000)::BIGINT) AS ts,
        CASE WHEN i % 3 = 0 THEN NULL ELSE ((hash(i) % 100000000)::DECIMAL(18, 0) / 1000)::DECIMAL(18, 3) END AS dec,
        CASE i % 4 WHEN 0 THEN 'NaN'::DOUBLE WHEN 1 THEN -0.0 ELSE (hash(i) % 1000)::DOUBLE / 7 END AS d,
        hash(i) AS u64,
        -- 64-bit integers within 32 bits, their extremes among them, and others just past them from a later row group on.
        CASE i % 5 WHEN 0 THEN -2147483648 WHEN 1 THEN 2147483647 WHEN 2 THEN NULL ELSE (hash(i) % 1000)::BIGINT - 500 END AS fits,
        CASE WHEN i = 4500 THEN 2147483648 ELSE i::BIGINT END AS high,
        CASE WHEN i = 4999 THEN -2147483649 WHEN i % 3 = 0 THEN NULL ELSE -i::BIGINT END AS low,
        -- Dictionaries of 64-bit integers: within 32 bits in the first row group, beyond 2^53 in the last.
        CASE WHEN i < 4096 THEN (hash(i) % 10)::BIGINT - 5 ELSE 9007199254740993 + (hash(i) % 10)::BIGINT END AS dict,
        NULL::INTEGER AS nothing,
        md5(i::VARCHAR) AS unique_text,
        [i, i + 1] AS list,
        CASE WHEN i % 9 = 0 THEN NULL WHEN i % 9 = 1 THEN [] ELSE [i % 5, NULL, -i] END AS ints,
        [i % 2 = 0, NULL] AS flags,
        [md5(i::VARCHAR)] AS texts,
        [[i]] AS nested
      FROM range(5000) t(i)) TO '${dir}/f.parquet' (FORMAT parquet, ROW_GROUP_SIZE 2048, PARQUET_VERSION V${version})`)
    const bytes = readFileSync(`${dir}/f.parquet`)
    file = memoryByteSource(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength))
  })
  afterAll(() => rmSync(dir, { recursive: true, force: true }))

  it('gives each column its form and the whole read\'s values', async () => {
    const { forms, mismatches, targets } = await compareFile(file)
    expect(mismatches).toEqual([])
    expect(['fits', 'high', 'low', 'dict', 'u64'].map((column) => targets.get(column))).toEqual(['Int32Array', 'BigInt64Array', 'BigInt64Array', 'BigInt64Array', 'BigUint64Array'])
    const formOf = (column: string) => [...new Set(forms.filter((f) => f.startsWith(`${column}:`)))]
    expect(formOf('n')).toEqual(['n:numbers'])
    expect(formOf('few')).toEqual(['few:numbers'])
    expect(formOf('fewd')).toEqual(['fewd:numbers'])
    expect(formOf('b')).toEqual(['b:booleans'])
    expect(formOf('city')).toEqual(['city:codes'])
    expect(formOf('day')).toEqual(['day:numbers'])
    expect(formOf('ts')).toEqual(['ts:numbers'])
    expect(formOf('dec')).toEqual(['dec:numbers'])
    expect(formOf('nothing')).toEqual(['nothing:numbers'])
    expect(formOf('unique_text')).toEqual(['unique_text:none'])
    expect(formOf('list')).toEqual(['list:list'])
    expect(formOf('ints')).toEqual(['ints:list'])
    expect(formOf('flags')).toEqual(['flags:list'])
    expect(formOf('texts')).toEqual(['texts:none'])
    expect(formOf('nested')).toEqual(['nested:none'])
  })
})
