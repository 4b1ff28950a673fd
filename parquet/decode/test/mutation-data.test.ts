// Seeded mutations of real files: flipped bytes in pages and footers, forged
// 32-bit sizes, truncated files. Every read must either return or fail with
// an Error; never hang, never throw something that isn't an Error, never
// fail from a huge allocation sized by a forged number, and never let a
// flat column come out with a hole (an out-of-bounds read gone silent).
import { DuckDBInstance } from '@duckdb/node-api'
import { mkdtempSync, readFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { describe, expect, it } from 'vitest'
import { decodeFileMetadata } from '../../metadata'
import { schemaTreeOf } from '../../schema'
import { memoryByteSource } from '../../source'
import type { FileMetaData, ParquetValue } from '../../types'
import { readParquetData } from '../read'
import { PARQUET_TESTING_DATA } from '../../test/parquetTestingDir'

const DATA = PARQUET_TESTING_DATA
const FILES = [
  'alltypes_plain.parquet', 'alltypes_plain.snappy.parquet', 'alltypes_dictionary.parquet', 'alltypes_tiny_pages.parquet',
  'binary.parquet', 'byte_array_decimal.parquet', 'datapage_v1-snappy-compressed-checksum.parquet', 'datapage_v2.snappy.parquet',
  'delta_binary_packed.parquet', 'delta_byte_array.parquet', 'delta_encoding_optional_column.parquet',
  'dict-page-offset-zero.parquet', 'fixed_length_decimal.parquet', 'float16_nonzeros_and_nans.parquet',
  'int32_with_null_pages.parquet', 'int96_from_spark.parquet', 'list_columns.parquet', 'nested_lists.snappy.parquet',
  'nested_maps.snappy.parquet', 'nonnullable.impala.parquet', 'nullable.impala.parquet', 'nulls.snappy.parquet',
  'old_list_structure.parquet', 'repeated_no_annotation.parquet', 'rle-dict-snappy-checksum.parquet', 'single_nan.parquet',
]
const CASES = 4000
const SEED = 20261215

/** mulberry32: small, seeded, good enough to spread mutations. */
function random(seed: number): () => number {
  let a = seed >>> 0
  return () => {
    a = (a + 0x6d2b79f5) >>> 0
    let t = a
    t = Math.imul(t ^ (t >>> 15), t | 1)
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61)
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296
  }
}

interface Original { name: string; bytes: Uint8Array; metadata: FileMetaData; footerStart: number }

function load(name: string): Original {
  const bytes = new Uint8Array(readFileSync(DATA + name))
  const metadata = decodeFileMetadata(bytes)
  return { name, bytes, metadata, footerStart: bytes.length - 8 - metadata.metadata_length }
}

// Allocation failures, deep recursion and bad DataView offsets are faults of
// the reader, whatever the input.
const FAULT = /allocation failed|Invalid typed array length|Invalid array length|Maximum call stack|outside the bounds of the DataView/

describe('mutated files', () => {
  it(`${CASES} seeded mutations each return or fail with an Error`, async () => {
    const originals = FILES.map(load)
    const next = random(SEED)
    const pick = (n: number) => Math.floor(next() * n)
    const outcomes = new Map<string, number>()
    const faults: string[] = []
    const count = (key: string) => outcomes.set(key, (outcomes.get(key) ?? 0) + 1)

    for (let c = 0; c < CASES; c++) {
      const original = originals[pick(originals.length)]!
      const bytes = original.bytes.slice()
      const dataEnd = original.footerStart
      let metadata: FileMetaData | undefined = original.metadata
      let file = bytes
      const kind = ['flip', 'forge', 'truncate', 'footer'][pick(4)]!
      if (kind === 'flip') {
        for (let k = 1 + pick(3); k > 0; k--) bytes[4 + pick(dataEnd - 4)]! ^= 1 + pick(255)
      } else if (kind === 'forge') {
        const at = 4 + pick(dataEnd - 8)
        new DataView(bytes.buffer).setInt32(at, [0x7fffffff, -1, 0x40000000, pick(1 << 20)][pick(4)]!, true)
      } else if (kind === 'truncate') {
        file = bytes.subarray(0, 4 + pick(dataEnd - 4))
      } else {
        for (let k = 1 + pick(2); k > 0; k--) bytes[dataEnd + pick(bytes.length - 8 - dataEnd)]! ^= 1 + pick(255)
        metadata = undefined // decoded from the mutated footer
      }
      const window = pick(3) === 0 ? { rowStart: pick(50), rowEnd: pick(200) } : {}
      let rows: Record<string, ParquetValue>[] | undefined
      try {
        await readParquetData({
          file: memoryByteSource(file), metadata, rowFormat: 'object', useOffsetIndex: pick(2) === 0, ...window,
          onComplete: r => { rows = r as Record<string, ParquetValue>[] },
        })
      } catch (error) {
        if (!(error instanceof Error)) {
          faults.push(`${original.name} ${kind} case ${c}: threw a non-Error ${String(error)}`)
        } else if (FAULT.test(error.message) || error instanceof RangeError) {
          faults.push(`${original.name} ${kind} case ${c}: ${error.name} ${error.message}`)
        }
        count(`${kind}: error`)
        continue
      }
      count(`${kind}: read`)
      if (metadata) {
        // a flat column's entry is a value or null, never absent
        const flat = schemaTreeOf(metadata).children.filter(n => !n.children.length && n.element.repetition_type !== 'REPEATED')
        for (const [r, row] of rows!.entries()) {
          for (const node of flat) {
            if (row[node.element.name] === undefined) faults.push(`${original.name} ${kind} case ${c}: row ${r} ${node.element.name} absent`)
          }
        }
      }
    }
    console.log(Object.fromEntries([...outcomes].sort()))
    expect(faults.slice(0, 20)).toEqual([])
  }, 120_000)
})

// DuckDB writes a row group's column as one large page, which windows read
// by their own rows alone: a window deep inside a mutated page must still
// return or fail with an Error.
describe('mutated large pages, read by windows', () => {
  it('each window returns or fails with an Error, flat columns without holes', async () => {
    const dir = mkdtempSync(join(tmpdir(), 'mutated-windows-'))
    const db = await DuckDBInstance.create(':memory:')
    const con = await db.connect()
    const originals: Original[] = []
    for (const codec of ['uncompressed', 'snappy']) {
      const path = join(dir, `${codec}.parquet`)
      await con.run(`COPY (SELECT CASE WHEN i % 7 = 0 THEN NULL ELSE (hash(i) % 50)::INTEGER END AS score,
          'c' || (hash(i * 3) % 30) AS city, (hash(i) % 1000000)::DOUBLE AS v,
          CASE WHEN i % 11 = 0 THEN NULL ELSE [j::INTEGER FOR j IN range(i % 4)] END AS tags,
          CASE WHEN i % 5 = 0 THEN NULL ELSE [CASE WHEN j = 1 THEN NULL ELSE j * 0.5 END FOR j IN range(i % 3)] END AS halves
        FROM range(20000) t(i)) TO '${path}' (FORMAT parquet, COMPRESSION ${codec}, ROW_GROUP_SIZE 20000)`)
      const bytes = new Uint8Array(readFileSync(path))
      const metadata = decodeFileMetadata(bytes)
      originals.push({ name: codec, bytes, metadata, footerStart: bytes.length - 8 - metadata.metadata_length })
    }
    con.closeSync()
    const next = random(SEED + 1)
    const pick = (n: number) => Math.floor(next() * n)
    const outcomes = new Map<string, number>()
    const faults: string[] = []
    for (let c = 0; c < 2000; c++) {
      const original = originals[c % 2]!
      const bytes = original.bytes.slice()
      for (let k = 1 + pick(3); k > 0; k--) bytes[4 + pick(original.footerStart - 4)]! ^= 1 + pick(255)
      const rowStart = 5000 + pick(14_000)
      let rows: Record<string, ParquetValue>[] = []
      try {
        await readParquetData({
          file: memoryByteSource(bytes), metadata: original.metadata, rowStart, rowEnd: rowStart + 1 + pick(40), rowFormat: 'object',
          onComplete: r => { rows = r as Record<string, ParquetValue>[] },
        })
      } catch (error) {
        if (!(error instanceof Error) || FAULT.test(error.message) || error instanceof RangeError || error instanceof TypeError) {
          faults.push(`${original.name} case ${c}: ${String(error)}`)
        }
        outcomes.set(`${original.name}: error`, (outcomes.get(`${original.name}: error`) ?? 0) + 1)
        continue
      }
      outcomes.set(`${original.name}: read`, (outcomes.get(`${original.name}: read`) ?? 0) + 1)
      for (const [r, row] of rows.entries()) {
        for (const name of ['score', 'city', 'v']) if (row[name] === undefined) faults.push(`${original.name} case ${c}: row ${r} ${name} absent`)
      }
    }
    console.log(Object.fromEntries([...outcomes].sort()))
    expect(faults.slice(0, 20)).toEqual([])
  }, 120_000)
})
