// Grouping and filters on a column counted from its pages, the column never
// held: against DuckDB's counts and rows, and against the same grouping of the
// column held whole (groups in the same order, the same rows in each). The
// files have several row groups whose dictionaries differ, nulls, 64-bit
// integers past 32 bits, long runs of one value and of nulls, a column whose last chunk alone is stored plainly (too
// many distinct values for a dictionary), one whose chunks are plain in half
// the row groups (read whole), and version-2 pages; and a file whose chunks
// fall back from their dictionary to plain pages part way (see fallbackFile).

import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { createCore } from '../controller/core'
import type { ControllerCore } from '../controller/core'
import { storeOver } from '../controller/store'
import type { TableDataStore } from '../controller'
import { groupInfos } from '../pipeline'
import type { FilterSpec } from '../pipeline'
import { memoryByteSource } from '../../parquet/source'
import { computed, duckFiles, waitForState } from './controllerFixtures'
import type { DuckFiles } from './controllerFixtures'
import { fallbackFile } from './fallbackFile'
import type { FallbackChunk } from './fallbackFile'
import { columnIdsBytes } from '../memory/sizes'

const ROWS = 40000

const SELECT = `SELECT
  CASE WHEN i % 11 = 0 THEN NULL ELSE 'c' || ((i // 5000) * 3 + hash(i) % 6) END AS city,
  CASE WHEN i % 7 = 0 THEN NULL ELSE DATE '2000-01-01' + ((i // 5000) * 10 + hash(i * 3) % 40)::INTEGER END AS day,
  CASE WHEN i % 13 = 0 THEN NULL ELSE ((hash(i) % 50)::BIGINT - 25) * 3000000000 END AS big,
  (hash(i * 5) % 30)::INTEGER AS n,
  CASE WHEN (i // 700) % 5 = 0 THEN NULL ELSE ((i // 1000) % 7)::INTEGER END AS runs,
  ((i // 900) % 6)::INTEGER AS steps,
  (CASE WHEN (i // 5000) % 2 = 0 THEN i % 5 ELSE i END)::INTEGER AS mixed,
  CASE WHEN i % 9 = 0 THEN NULL WHEN i >= ${ROWS - 3000} THEN 'last ' || i ELSE 'early ' || (i % 40) END AS tail
  FROM range(${ROWS}) r(i)`

/** How the viewer keys each column's values in DuckDB's terms (days since 1970 for dates). */
const DUCK_KEY: Record<string, string> = { day: `(day - DATE '1970-01-01')::INTEGER` }
const duckKey = (column: string): string => DUCK_KEY[column] ?? column

let duck: DuckFiles
const files: Record<string, { path: string; bytes: Uint8Array<ArrayBuffer> }> = {}

beforeAll(async () => {
  duck = await duckFiles()
  files.v1 = await duck.write('v1', SELECT, 5000)
  const path = `${duck.dir}/v2.parquet`
  await duck.connection.run(`COPY (${SELECT}) TO '${path}' (FORMAT parquet, ROW_GROUP_SIZE 5000, PARQUET_VERSION v2)`)
  files.v2 = { path, bytes: (await import('node:fs')).readFileSync(path) as Uint8Array<ArrayBuffer> }
  // Chunks that fall back from their dictionary to plain pages part way.
  const texts: FallbackChunk[] = [
    { dictionary: ['a', 'b', 'c'], pages: [
      { rows: ['a', null, 'b', 'c', 'a', 'b', null, 'c', 'a', 'a', 'b'], plain: false },
      { rows: ['z', 'a', null, 'y', 'b', 'z', 'c'], plain: true },
    ] },
    { dictionary: ['c', 'd'], pages: [
      { rows: ['d', 'c', null, 'd', 'd'], plain: false },
      { rows: ['y', 'e', null, 'c', 'e', 'a', 'z', null, 'd'], plain: true },
      { rows: [null, 'b'], plain: true },
    ] },
  ]
  const numberOf: Record<string, number> = { a: 5, b: -3, c: 100, d: 42, e: -7, y: 2147483647, z: -2147483648 }
  const ints = texts.map((chunk) => ({
    dictionary: chunk.dictionary.map((v) => numberOf[v as string] as number),
    pages: chunk.pages.map((page) => ({ ...page, rows: page.rows.map((v) => (v === null ? null : (numberOf[v] as number))) })),
  }))
  const fallback = fallbackFile([{ name: 's', type: 'text', chunks: texts }, { name: 'n', type: 'int32', chunks: ints }])
  const fallbackPath = `${duck.dir}/fallback.parquet`
  ;(await import('node:fs')).writeFileSync(fallbackPath, fallback)
  files.fallback = { path: fallbackPath, bytes: fallback }
}, 60000)

afterAll(() => duck.close())

async function freshStore(bytes: Uint8Array): Promise<{ store: TableDataStore; core: ControllerCore }> {
  const core = createCore()
  const store = storeOver(core)
  store.setInputs({ source: memoryByteSource(bytes) })
  await waitForState(store, computed)
  return { store, core }
}

/** Every place of the grouped order placed, then the order. */
function wholeOrder(store: TableDataStore): number[] {
  const { groups } = store.getState()
  groups.placeRows?.(0, groups.starts[groups.length] as number)
  return Array.from(store.getState().displayOrder ?? [])
}

const KEYED = ['city', 'day', 'big', 'n', 'runs', 'mixed', 'tail']
const cases = [...(['v1', 'v2'] as const).flatMap((version) => KEYED.map((column) => [version, column] as const)), ['fallback', 's'] as const, ['fallback', 'n'] as const]

describe('a grouping counted from the pages', () => {
  it.each(cases)('%s pages, by %s', async (version, column) => {
    const { bytes, path } = files[version] as { bytes: Uint8Array; path: string }
    const paged = await freshStore(bytes)
    paged.store.setGroups([{ column }])
    const state = await waitForState(paged.store, computed)
    // Counted from the pages, the column is never read whole (a column some of whose chunks are plain is).
    expect(paged.core.columnCache.has(column)).toBe(column === 'mixed')
    // The pages it keeps to place rows count against the file's budget while it is shown.
    const pagesKept = paged.core.groupPages.has(column)
    expect(pagesKept).toBe(column !== 'mixed')
    if (pagesKept) expect(paged.core.budget?.used ?? 0).toBeGreaterThanOrEqual(columnIdsBytes(paged.core.groupPages.get(column)!))
    const got = groupInfos(state.groups).map((group) => [group.key, group.count])
    const reader = await duck.connection.runAndReadAll(`SELECT ${duckKey(column)} AS k, count(*)::INTEGER FROM read_parquet('${path}') GROUP BY k`)
    const expected = reader.getRows().map(([key, count]) => [key === null ? null : typeof key === 'string' || typeof key === 'bigint' ? key : Number(key), count])
    const byKey = (a: unknown[], b: unknown[]): number => String(a[0]).localeCompare(String(b[0]))
    expect([...got].sort(byKey)).toEqual([...expected].sort(byKey))
    expect(got[got.length - 1]?.[0] === null).toBe(expected.some(([key]) => key === null))

    // The same grouping of the column held whole: groups, keys and rows alike.
    const held = await freshStore(bytes)
    await held.store.getUniqueValues(column)
    expect(held.core.columnCache.has(column)).toBe(true)
    held.store.setGroups([{ column }])
    const heldState = await waitForState(held.store, computed)
    expect(groupInfos(state.groups).map((group) => [group.key, group.start, group.count])).toEqual(groupInfos(heldState.groups).map((group) => [group.key, group.start, group.count]))
    expect(wholeOrder(paged.store)).toEqual(wholeOrder(held.store))
    paged.store.setGroups([])
    await waitForState(paged.store, computed)
    expect(paged.core.groupPages.size).toBe(0)
    paged.store.dispose()
    held.store.dispose()
  })
})

/** Filters on each column: values from several row groups, one absent, null. */
const FILTERS: [string, FilterSpec, string][] = [
  ['texts of several row groups and null', { column: 'city', operator: 'in', value: ['c0', 'c5', 'c11', 'c22', 'nope', null] }, `city IN ('c0', 'c5', 'c11', 'c22') OR city IS NULL`],
  ['every text but two', { column: 'city', operator: 'none_of', value: ['c3', 'c20'] }, `city IS DISTINCT FROM 'c3' AND city IS DISTINCT FROM 'c20'`],
  ['days, a fraction and a day never met', { column: 'day', operator: 'one_of', value: [10960, 10975, 11000, 11005.5, 0] }, `${duckKey('day')} IN (10960, 10975, 11000)`],
  ['64-bit integers past 32 bits', { column: 'big', operator: 'one_of', value: [-75000000000n, 0n, 72000000000n, null] }, `big IN (-75000000000, 0, 72000000000) OR big IS NULL`],
  ['integers with no null', { column: 'n', operator: 'one_of', value: [1, 29, 30] }, `n IN (1, 29)`],
  ['long runs of values, no null', { column: 'steps', operator: 'one_of', value: [0, 4] }, `steps IN (0, 4)`],
  ['long runs of values and of nulls', { column: 'runs', operator: 'one_of', value: [2, 6, null] }, `runs IN (2, 6) OR runs IS NULL`],
  ['texts of a dictionary and of a plain chunk', { column: 'tail', operator: 'in', value: ['early 3', 'last 39999', 'last 37500'] }, `tail IN ('early 3', 'last 39999', 'last 37500')`],
]

describe('a filter tested on the pages', () => {
  it.each([
    ...(['v1', 'v2'] as const).flatMap((version) => FILTERS.map(([name, filter, where]) => [version, name, filter, where] as const)),
    ['fallback', 'texts of dictionary and plain pages', { column: 's', operator: 'in', value: ['a', 'z', 'd', null] } as FilterSpec, `s IN ('a', 'z', 'd') OR s IS NULL`] as const,
    ['fallback', 'integers of dictionary and plain pages', { column: 'n', operator: 'none_of', value: [5, 2147483647] } as FilterSpec, `n IS DISTINCT FROM 5 AND n IS DISTINCT FROM 2147483647`] as const,
  ])('%s pages, %s', async (version, _, filter, where) => {
    const { bytes, path } = files[version] as { bytes: Uint8Array; path: string }
    const { store, core } = await freshStore(bytes)
    store.setFilter(filter)
    const state = await waitForState(store, computed)
    expect(core.columnCache.has(filter.column)).toBe(false)
    const reader = await duck.connection.runAndReadAll(`SELECT file_row_number::INTEGER FROM read_parquet('${path}', file_row_number = true) WHERE ${where} ORDER BY file_row_number`)
    const expected = reader.getRows().map((row) => row[0])
    expect(expected.length).toBeGreaterThan(0)
    expect(state.filteredRowCount).toBe(expected.length)
    expect(Array.from(state.displayOrder ?? [])).toEqual(expected)
    store.dispose()
  })
})
