// The viewer's reads of a file: its summary, row ranges as records, whole
// columns, and the per-source memo that makes every read share one footer read.

import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { createHash } from 'node:crypto'
import { readFileSync } from 'node:fs'
import { memoryByteSource } from '../../parquet/source'
import type { FileMetaData } from '../../parquet/types'
import { loadTableMetadata, metadataFor, pagedToArray, readRowRange, readWholeColumns, summarizeMetadata } from '../access'
import type { ColumnArray } from '../access'
import { textsOfSpans } from '../access/spanTexts'
import { countingSource, duckFiles } from './controllerFixtures'
import type { DuckFiles } from './controllerFixtures'

let duck: DuckFiles
let small: Uint8Array // 5,000 rows in row groups of 2048, 2048 and 904
let nested: Uint8Array
let large: Uint8Array // over 512 KiB, so the caching wrapper reads ranges
let paged: Uint8Array // more rows than one page of a whole column, nulls only after the first row group

beforeAll(async () => {
  duck = await duckFiles()
  small = (await duck.write('small', `SELECT i AS id, (i * 0.5)::DOUBLE AS half, CASE WHEN i % 4 = 0 THEN NULL ELSE 'r' || i END AS label,
    CASE WHEN i % 3 = 0 THEN NULL ELSE i END AS maybe FROM range(5000) r(i)`, 2048)).bytes
  nested = (await duck.write('nested', `SELECT i AS id, {'lat': (i * 1.5)::DOUBLE, 'lon': (-i)::DOUBLE} AS location FROM range(10) r(i)`)).bytes
  large = (await duck.write('large', `SELECT md5(i::VARCHAR) AS h FROM range(100000) r(i)`)).bytes
  paged = (await duck.write('paged', `SELECT CASE WHEN i > 70000 AND i % 5 = 0 THEN NULL ELSE i END AS late,
    CASE WHEN i > 3000 AND i % 7 = 0 THEN 'x' ELSE (i * 0.5)::DOUBLE::VARCHAR END AS label FROM range(140000) r(i)`, 65536)).bytes
})

afterAll(() => duck.close())

describe('summarizeMetadata', () => {
  it('lists the top-level columns with their types and sums row groups into offsets', () => {
    const metadata = {
      schema: [
        { name: 'root', num_children: 3 },
        { name: 'id', type: 'INT64', repetition_type: 'REQUIRED' },
        { name: 'location', repetition_type: 'OPTIONAL', num_children: 2 },
        { name: 'lat', type: 'DOUBLE', repetition_type: 'OPTIONAL' },
        { name: 'lon', type: 'DOUBLE' },
        { name: 'tag', type: 'BYTE_ARRAY', repetition_type: 'REPEATED' },
      ],
      num_rows: 150n,
      row_groups: [{ num_rows: 100n }, { num_rows: 50n }, { num_rows: 0n }],
      metadata_length: 0,
    } as unknown as FileMetaData
    expect(summarizeMetadata(metadata)).toEqual({
      rowCount: 150,
      columns: [
        { name: 'id', type: 'INT64', valueType: { kind: 'integer', label: 'INT64' }, nullable: false },
        {
          name: 'location',
          type: 'STRUCT<lat: DOUBLE, lon: DOUBLE>',
          valueType: { kind: 'struct', fields: [
            { name: 'lat', type: { kind: 'float64', label: 'DOUBLE' } },
            { name: 'lon', type: { kind: 'float64', label: 'DOUBLE' } },
          ] },
          nullable: true,
        },
        { name: 'tag', type: 'LIST<BYTE_ARRAY>', valueType: { kind: 'list', element: { kind: 'text', label: 'BYTE_ARRAY' } }, nullable: true },
      ],
      rowGroups: 3,
      rowGroupOffsets: [0, 100, 150, 150],
    })
    expect(summarizeMetadata({ ...metadata, created_by: 'x 1.0' }).createdBy).toBe('x 1.0')
  })

  it('keeps a group column whole, in records and in the summary', async () => {
    const source = memoryByteSource(nested)
    const metadata = await loadTableMetadata(source)
    expect(metadata.columns.map((c) => [c.name, c.type])).toEqual([['id', 'INT64'], ['location', 'STRUCT<lat: DOUBLE, lon: DOUBLE>']])
    const { rows } = await readRowRange(source, { offset: 2, limit: 1 })
    expect(rows).toEqual([{ id: 2n, location: { lat: 3, lon: -2 } }])
  })
})

describe('readRowRange', () => {
  it.each([
    ['a range past the end yields the rows that exist', { offset: 4800, limit: 500 }, 4800, 200],
    ['a range starting past the end yields none', { offset: 5500, limit: 500 }, 5500, 0],
    ['no offset or limit reads the whole file', {}, 0, 5000],
    ['a range across row groups', { offset: 2000, limit: 100 }, 2000, 100],
    ['an offset alone reads to the end', { offset: 4999 }, 4999, 1],
  ])('%s', async (_, options, first, count) => {
    const { rows, metadata } = await readRowRange(memoryByteSource(small), options)
    expect(metadata.rowCount).toBe(5000)
    expect(rows.map((row) => row.id)).toEqual(Array.from({ length: count }, (_, i) => BigInt(first + i)))
  })

  it('keys records by the requested columns in their order, a missing name as absent', async () => {
    const { rows } = await readRowRange(memoryByteSource(small), { columns: ['label', 'id', 'nope'], offset: 3, limit: 2 })
    expect(rows).toEqual([{ label: 'r3', id: 3n, nope: undefined }, { label: null, id: 4n, nope: undefined }])
    expect(Object.keys(rows[0] ?? {})).toEqual(['label', 'id', 'nope'])
  })
})

describe('readWholeColumns', () => {
  it('gives one value per row in file order, as DuckDB reads them', async () => {
    const columns = await readWholeColumns(memoryByteSource(small), ['maybe', 'half', 'label', 'location'])
    const reader = await duck.connection.runAndReadAll(`SELECT maybe, half, label FROM read_parquet('${duck.dir}/small.parquet') ORDER BY id`)
    const expected = reader.getRows()
    const rowsOf = (name: string) => pagedToArray(columns.get(name) as ColumnArray)
    expect(rowsOf('maybe')).toEqual(expected.map((row) => row[0]))
    expect(rowsOf('half')).toEqual(expected.map((row) => row[1]))
    expect(rowsOf('label')).toEqual(expected.map((row) => row[2]))
    // Not a top-level column: absent values, one per row.
    expect(rowsOf('location')).toEqual(new Array(5000).fill(undefined))
  })

  it('keeps values across pages and across a switch from packed to boxed values', async () => {
    const columns = await readWholeColumns(memoryByteSource(paged), ['late', 'label'])
    const reader = await duck.connection.runAndReadAll(`SELECT late, label FROM read_parquet('${duck.dir}/paged.parquet')`)
    const expected = reader.getRows()
    expect(pagedToArray(columns.get('late') as ColumnArray)).toEqual(expected.map((row) => row[0]))
    expect(pagedToArray(columns.get('label') as ColumnArray)).toEqual(expected.map((row) => row[1]))
    expect(columns.get('late')?.pages.length).toBe(3)
  })

  it('keeps ASCII texts as bytes when asked, with the same values as texts, whatever mix of pages', async () => {
    // Row groups of 3,000: "h" is ASCII throughout; "mix" turns non-ASCII in the
    // second group, "turn" is non-ASCII first and ASCII later; "few" repeats
    // a few texts (dictionary pages). Nulls throughout, empty texts too.
    const select = `SELECT CASE WHEN i % 10 = 0 THEN NULL WHEN i % 10 = 1 THEN '' ELSE md5(i::VARCHAR) END AS h,
      CASE WHEN i % 6 = 0 THEN NULL WHEN i > 3500 AND i % 5 = 0 THEN 'é' || i ELSE 'm' || i END AS mix,
      CASE WHEN i < 2000 AND i % 3 = 0 THEN 'ü' || i ELSE 'plain-' || i END AS turn,
      ['one', 'two', NULL][i % 3 + 1] AS few FROM range(10000) r(i)`
    const names = ['h', 'mix', 'turn', 'few']
    for (const version of ['V1', 'V2']) {
      const path = `${duck.dir}/spans-${version}.parquet`
      await duck.connection.run(`COPY (${select}) TO '${path}' (FORMAT parquet, ROW_GROUP_SIZE 3000, PARQUET_VERSION ${version})`)
      const bytes = new Uint8Array(readFileSync(path))
      const asTexts = await readWholeColumns(memoryByteSource(bytes), names)
      const asSpans = await readWholeColumns(memoryByteSource(bytes), names, undefined, true)
      const expected = (await duck.connection.runAndReadAll(`SELECT ${names.join(', ')} FROM read_parquet('${path}')`)).getRows()
      for (const [k, name] of names.entries()) {
        const spans = asSpans.get(name) as ColumnArray
        expect(pagedToArray(asTexts.get(name) as ColumnArray), `${version} ${name}`).toEqual(expected.map((row) => row[k]))
        expect(pagedToArray(spans), `${version} ${name} from spans`).toEqual(expected.map((row) => row[k]))
      }
      // One store per row group's page; DuckDB's version 2 pages hold texts in delta encodings, read as texts.
      const groups = (await metadataFor(memoryByteSource(bytes))).row_groups.length
      expect(asSpans.get('h')?.spans?.stores.length).toBe(version === 'V1' ? groups : undefined)
      expect(asSpans.get('few')?.spans).toBeUndefined()
      // Once a run of texts comes, the column is texts throughout.
      expect(asSpans.get('mix')?.spans).toBeUndefined()
      expect(asSpans.get('turn')?.spans).toBeUndefined()
      expect(asTexts.get('h')?.spans).toBeUndefined()
    }
  })

  it('reads a text column of nulls only, whose page holds no text at an odd offset', async () => {
    const { bytes } = await duck.write('nulls', 'SELECT i::INTEGER AS a, NULL::VARCHAR AS s FROM range(5) r(i)')
    const columns = await readWholeColumns(memoryByteSource(bytes), ['a', 's'], undefined, true)
    expect(pagedToArray(columns.get('s') as ColumnArray)).toEqual([null, null, null, null, null])
    expect(pagedToArray(columns.get('a') as ColumnArray)).toEqual([0, 1, 2, 3, 4])
  })

  it('makes the texts of a span column in slices, once', async () => {
    const columns = await readWholeColumns(memoryByteSource(large), ['h'], undefined, true)
    const column = columns.get('h') as ColumnArray
    expect(column.spans).toBeDefined()
    await textsOfSpans(column, async () => {})
    const texts = column.pages
    expect(texts).toBe(column.pages)
    expect(pagedToArray(column)).toEqual(Array.from({ length: 100000 }, (_, i) => createHash('md5').update(String(i)).digest('hex')))
  })

  it('stops between row groups when cancelled, returning what it has', async () => {
    let groupsStarted = 0
    const source = memoryByteSource(small)
    const columns = await readWholeColumns(source, ['id', 'label'], () => groupsStarted++ >= 1)
    expect(pagedToArray(columns.get('id') as ColumnArray)).toEqual(Array.from({ length: 2048 }, (_, i) => BigInt(i)))
    expect(pagedToArray(columns.get('label') as ColumnArray)).toEqual(Array.from({ length: 2048 }, (_, i) => (i % 4 === 0 ? null : `r${i}`)))
  })
})

describe('per-source memo', () => {
  it.each([
    ['a file under 512 KiB', () => small],
    ['a file over 512 KiB', () => large],
  ])('two simultaneous loads of %s read the footer once', async (_, bytes) => {
    const source = countingSource(bytes())
    const [a, b] = await Promise.all([loadTableMetadata(source), loadTableMetadata(source)])
    expect(a).toEqual(b)
    expect(source.slices).toBe(1)
    // Later reads of the same source share the same decoded footer.
    expect(metadataFor(source)).toBe(metadataFor(source))
    await readRowRange(source, { limit: 1 })
    expect(await metadataFor(source)).toBe(await metadataFor(source))
  })

  it('remembers a failed read: the second request fails alike without reading', async () => {
    const source = countingSource(new Uint8Array(64))
    await expect(loadTableMetadata(source)).rejects.toThrow('parquet file invalid (footer != PAR1)')
    const slices = source.slices
    await expect(readRowRange(source, {})).rejects.toThrow('parquet file invalid (footer != PAR1)')
    expect(source.slices).toBe(slices)
  })
})
