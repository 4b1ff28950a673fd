// The data controller driven and observed without a DOM: source choice and
// metadata loading, pipeline computations with their generation checks, and
// the actions of its interface. Slow sources hold reads back so that changes
// land in the middle of a load or a computation.

import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest'
import { memoryByteSource } from '../../parquet/source'
import type { AsyncBuffer } from '../../parquet/types'
import { loadTableMetadata } from '../access'
import { createTableDataStore } from '../controller'
import { readFirstRowsAhead } from '../loading'
import type { TableDataState, TableDataStore } from '../controller'
import { groupAt, groupCount, groupInfos, NO_GROUPS, valueCountLists, valueCounts } from '../pipeline'
import type { FilterSpec, SortSpec } from '../pipeline'
import type { ParquetValue } from '../../parquet/types'
import { computed, countingSource, duckFiles, gatedSource, ready, settle, waitForState } from './controllerFixtures'
import type { DuckFiles } from './controllerFixtures'

let duck: DuckFiles
// 3,000 rows: id, cat (7 values and nulls), n, and a text that makes the file
// larger than the 512 KiB the caching source would read whole at once.
let rowsFile: Uint8Array<ArrayBuffer>
let otherFile: Uint8Array<ArrayBuffer> // 40 rows of one column
let emptyFile: Uint8Array
const stores: TableDataStore[] = []

beforeAll(async () => {
  duck = await duckFiles()
  rowsFile = (await duck.write('rows', `SELECT i AS id, CASE WHEN i % 9 = 0 THEN NULL ELSE 'c' || (i * 7 % 13 % 7) END AS cat,
    (i * 37 % 101)::INTEGER AS n, concat_ws('', ${Array.from({ length: 12 }, (_, k) => `md5((i * 12 + ${k})::VARCHAR)`).join(', ')}) AS pad
    FROM range(3000) r(i)`, 2048)).bytes
  otherFile = (await duck.write('other', 'SELECT i AS x FROM range(40) r(i)')).bytes
  emptyFile = (await duck.write('empty', 'SELECT i AS id FROM range(10) r(i) WHERE false')).bytes
})

afterAll(() => duck.close())

afterEach(() => {
  for (const store of stores.splice(0)) store.dispose()
  vi.unstubAllGlobals()
})

function storeWith(inputs: Parameters<typeof createTableDataStore>[0]): TableDataStore {
  const store = createTableDataStore(inputs)
  stores.push(store)
  return store
}

/** Every state the store goes through, from now on. */
function recordStates(store: TableDataStore): TableDataState[] {
  const states: TableDataState[] = []
  store.subscribe(() => states.push(store.getState()))
  return states
}

function stubFetch(bytes: Uint8Array): void {
  vi.stubGlobal('fetch', async (_url: string, init?: RequestInit) => {
    const range = new Headers(init?.headers).get('Range')
    if (init?.method === 'HEAD') return new Response(null, { status: 200, headers: { 'Content-Length': String(bytes.length) } })
    const [, from, to] = /bytes=(\d+)-(\d*)/.exec(range ?? '') ?? []
    const start = Number(from ?? 0)
    const end = to ? Number(to) + 1 : bytes.length
    return new Response(bytes.slice(start, end), { status: 206, headers: { 'Content-Range': `bytes ${start}-${end - 1}/${bytes.length}` } })
  })
}

describe('source choice and metadata', () => {
  it('without a source is neither loading nor failed', () => {
    expect(storeWith({}).getState()).toMatchObject({ loading: false, error: null, metadata: null, totalRows: 0, filteredRowCount: 0 })
  })

  it.each<[string, () => Parameters<typeof createTableDataStore>[0], number]>([
    ['a ready source beats a file', () => ({ source: memoryByteSource(otherFile), file: new Blob([rowsFile]) }), 40],
    ['bytes beat a file', () => ({ data: otherFile, file: new Blob([rowsFile]), url: 'http://x/rows.parquet' }), 40],
    ['a file beats a URL', () => ({ file: new Blob([otherFile]), url: 'http://x/rows.parquet' }), 40],
    ['a URL alone is read by range requests', () => ({ url: 'http://x/other.parquet' }), 40],
  ])('%s', async (_, inputs, rows) => {
    stubFetch(rowsFile.length === rows ? rowsFile : otherFile)
    const store = storeWith(inputs())
    expect(store.getState().loading).toBe(true)
    const state = await waitForState(store, (s) => !s.loading)
    expect(state).toMatchObject({ error: null, totalRows: rows, filteredRowCount: rows })
    expect(state.metadata?.columns.map((c) => c.name)).toEqual(['x'])
    expect(state.source).not.toBeNull()
  })

  it.each<[string, AsyncBuffer, string]>([
    ['a file that is not Parquet', memoryByteSource(new Uint8Array(100)), 'parquet file invalid (footer != PAR1)'],
    ['a failure without a message', { byteLength: 100, slice: () => Promise.reject('gone') }, 'Failed to load file'],
  ])('shows the message of %s', async (_, source, message) => {
    const state = await waitForState(storeWith({ source }), (s) => !s.loading)
    expect(state).toMatchObject({ error: message, metadata: null, source: null, totalRows: 0 })
  })

  it('takes the first rows read ahead of it (footer and rows read before the store existed), reading nothing again', async () => {
    const source = countingSource(rowsFile)
    await loadTableMetadata(source)
    readFirstRowsAhead(source)
    const plain = createTableDataStore()
    plain.setInputs({ data: rowsFile })
    stores.push(plain)
    await waitForState(plain, ready)
    plain.ensureRange(0, 30)
    await waitForState(plain, (state) => state.renderTick > 0 && plain.getRow(29) !== undefined)
    // Let the read ahead finish before the store asks.
    await vi.waitFor(() => expect(source.pending).toBe(0))
    const slices = source.slices
    const store = storeWith({ source })
    await waitForState(store, ready)
    store.ensureRange(0, 30)
    await waitForState(store, (state) => state.renderTick > 0 && store.getRow(29) !== undefined)
    expect(source.slices).toBe(slices)
    for (let row = 0; row < 30; row++) expect(store.getRow(row)).toEqual(plain.getRow(row))
  })

  it('a zero-row file loads, and no computation or row read follows', async () => {
    const source = countingSource(emptyFile)
    const store = storeWith({ source })
    await waitForState(store, ready)
    const slices = source.slices
    store.toggleSort('id')
    store.ensureRange(0, 30)
    await settle()
    expect(store.getState()).toMatchObject({ totalRows: 0, computing: false, displayOrder: null, groups: NO_GROUPS, groupedFrom: null })
    expect(source.slices).toBe(slices)
  })

  it('a source change during a metadata load wins; the old load changes nothing', async () => {
    const slow = gatedSource(rowsFile)
    const store = storeWith({ source: slow })
    await vi.waitFor(() => expect(slow.waiting).toBeGreaterThan(0))
    store.setInputs({ data: otherFile })
    await waitForState(store, ready)
    slow.open = true
    slow.release()
    await settle()
    expect(store.getState()).toMatchObject({ totalRows: 40, loading: false, error: null })
  })

  it('a change of columns alone is no source change', async () => {
    const store = storeWith({ data: rowsFile })
    const { metadata } = await waitForState(store, ready)
    store.setInputs({ data: rowsFile, columns: ['id'] })
    expect(store.getState()).toMatchObject({ loading: false, metadata })
  })
})

describe('pipeline computation', () => {
  it('only groups: all rows group after group, each in file order, groups collapsed and counted', async () => {
    const store = storeWith({ data: rowsFile })
    await waitForState(store, ready)
    store.toggleGroup('cat')
    const grouped = await waitForState(store, computed)
    expect(groupInfos(grouped.groups).every((g) => !g.expanded)).toBe(true)
    // A group's rows are placed as it opens: every group opened, last first, the whole order is there.
    for (let g = grouped.groups.length - 1; g >= 0; g--) store.toggleGroupExpanded(g)
    const state = store.getState()
    const order = Array.from(state.displayOrder ?? [])
    expect([...order].sort((a, b) => a - b)).toEqual(Array.from({ length: 3000 }, (_, i) => i))
    // Rows are numbered by their places in file order: their file rows.
    expect(Array.from(state.groupedFrom ?? [])).toEqual(order)
    const groups = groupInfos(state.groups)
    for (const group of groups) {
      const rows = order.slice(group.start, group.start + group.count)
      expect(rows).toEqual([...rows].sort((a, b) => a - b))
    }
    expect(groups.map((g) => g.key)).toEqual(['c0', 'c1', 'c2', 'c3', 'c4', 'c5', 'c6', null])
    expect(groups.reduce((sum, g) => sum + g.count, 0)).toBe(3000)
    expect(groups.every((g) => g.expanded)).toBe(true)
  })

  it('two quick changes: the first never publishes, computing holds until the second does', async () => {
    const source = gatedSource(rowsFile)
    source.open = true
    const store = storeWith({ source })
    await waitForState(store, ready)
    source.open = false
    const states = recordStates(store)
    store.toggleSort('n')
    await vi.waitFor(() => expect(source.waiting).toBeGreaterThan(0))
    store.toggleSort('id') // sorts: n asc, then id asc
    store.toggleSort('n') // n desc
    source.open = true
    source.release()
    const final = await waitForState(store, computed)
    const published = states.filter((s) => s.displayOrder !== null)
    expect(new Set(published.map((s) => s.displayOrder)).size).toBe(1)
    expect(states.slice(0, states.indexOf(published[0] as TableDataState)).every((s) => s.computing)).toBe(true)
    expect(final.pipeline.sorts).toEqual([{ column: 'n', direction: 'desc' }, { column: 'id', direction: 'asc' }])
    const order = Array.from(final.displayOrder ?? [])
    const n = (row: number) => (row * 37) % 101
    expect(order).toEqual(Array.from({ length: 3000 }, (_, i) => i).sort((a, b) => n(b) - n(a) || a - b))
  })

  it('a source change during a whole-column read leaves no order, groups or rows of the old source', async () => {
    const source = gatedSource(rowsFile)
    source.open = true
    const store = storeWith({ source })
    await waitForState(store, ready)
    source.open = false
    store.toggleGroup('cat')
    await vi.waitFor(() => expect(source.waiting).toBeGreaterThan(0))
    store.setInputs({ data: otherFile })
    await waitForState(store, ready)
    await settle()
    const state = store.getState()
    source.open = true
    source.release()
    await settle(20)
    expect(store.getState()).toBe(state)
    expect(state).toMatchObject({ totalRows: 40, computing: false, displayOrder: null, groups: NO_GROUPS, groupedFrom: null, pipeline: { sorts: [], filters: [], groups: [] } })
    store.ensureRange(0, 40)
    await vi.waitFor(() => expect(store.getRow(39)).toEqual({ x: 39n }))
  })

  it.each([
    ['plain', false],
    ['ordered', true],
  ])('a source change during a %s chunk read stores none of the old rows', async (_, ordered) => {
    const source = gatedSource(rowsFile)
    source.open = true
    const store = storeWith({ source, columns: ['id'] })
    await waitForState(store, ready)
    if (ordered) {
      store.toggleSort('n')
      await waitForState(store, computed)
    }
    source.open = false
    store.ensureRange(0, 30)
    await vi.waitFor(() => expect(source.waiting).toBeGreaterThan(0))
    store.setInputs({ data: otherFile, columns: ['x'] })
    await waitForState(store, ready)
    source.open = true
    source.release()
    await settle(20)
    expect(store.getRow(0)).toBeUndefined()
    store.ensureRange(0, 30)
    await vi.waitFor(() => expect(store.getRow(0)).toEqual({ x: 0n }))
  })

  it('a computation failure ends computing with its message; the previous order stays until the next one succeeds', async () => {
    const source = gatedSource(rowsFile)
    source.open = true
    const store = storeWith({ source })
    await waitForState(store, ready)
    store.toggleSort('n')
    const sorted = await waitForState(store, computed)
    expect(sorted.computeError).toBeNull()
    source.failing = true
    store.toggleSort('cat')
    const after = await waitForState(store, computed)
    expect(after.displayOrder).toBe(sorted.displayOrder)
    expect(after.computeError).toBe('read failed')
    // The value list of a column that cannot be read fails with the same message.
    await expect(store.getUniqueValues('pad')).rejects.toThrow('read failed')
    source.failing = false
    store.clearSort()
    store.toggleSort('id')
    const again = await waitForState(store, computed)
    expect(again.computeError).toBeNull()
    expect(again.displayOrder).not.toBe(sorted.displayOrder)
  })

  it('returning to an empty pipeline empties the row caches only when an order existed', async () => {
    const store = storeWith({ data: rowsFile })
    await waitForState(store, ready)
    store.ensureRange(0, 10)
    await vi.waitFor(() => expect(store.getRow(5)).toBeDefined())
    store.clearSort() // already empty: no order existed
    expect(store.getRow(5)).toMatchObject({ id: 5n, cat: 'c2', n: 84 })
    store.toggleSort('n')
    await waitForState(store, computed)
    expect(store.getRow(0)).toBeUndefined()
    store.ensureRange(0, 10)
    await vi.waitFor(() => expect(store.getRow(0)).toMatchObject({ id: 0n, cat: null, n: 0 }))
    const tick = store.getState().renderTick
    store.clearSort()
    expect(store.getRow(0)).toBeUndefined()
    expect(store.getState()).toMatchObject({ displayOrder: null, computing: false, filteredRowCount: 3000 })
    expect(store.getState().renderTick).toBeGreaterThan(tick)
  })
})

describe('actions', () => {
  it('edits in one event compose; the getters read the latest pipeline', async () => {
    const store = storeWith({ data: rowsFile })
    await waitForState(store, ready)
    store.toggleSort('cat')
    store.toggleSort('n')
    store.toggleSort('cat')
    store.setFilter({ column: 'cat', operator: 'in', value: ['c1'] })
    store.setFilter({ column: 'cat', operator: 'in', value: ['c2', 'c3'] })
    expect(store.getSortDirection('cat')).toBe('desc')
    expect(store.getSortPriority('n')).toBe(2)
    expect(store.getSortPriority('id')).toBeNull()
    expect(store.getFilter('cat')?.value).toEqual(['c2', 'c3'])
    const state = await waitForState(store, computed)
    expect(state.filteredRowCount).toBe(state.displayOrder?.length)
    expect(state.filteredRowCount).toBeLessThan(3000)
    const before = state.renderTick
    store.removeFilter('cat')
    store.clearSort()
    expect(store.getState().pipeline).toEqual({ sorts: [], filters: [], groups: [] })
    expect(store.getState().renderTick).toBeGreaterThan(before)
  })

  it('toggleGroupExpanded flips one group without recomputing', async () => {
    const store = storeWith({ data: rowsFile })
    await waitForState(store, ready)
    store.setGroups([{ column: 'cat' }])
    const state = await waitForState(store, computed)
    store.toggleGroupExpanded(2)
    const after = store.getState()
    expect(groupInfos(after.groups).map((g) => g.expanded)).toEqual([false, false, true, false, false, false, false, false])
    expect(after).toMatchObject({ computing: false, displayOrder: state.displayOrder, pipeline: state.pipeline })
    store.toggleGroupExpanded(2)
    expect(groupAt(store.getState().groups, 2)?.expanded).toBe(false)
  })

  // A group's rows are placed in the display order only when it opens or its places are read.
  it.each<[string, SortSpec[], FilterSpec[], string, string]>([
    ['every row', [], [], '', 'id'],
    ['rows sorted by n, descending', [{ column: 'n', direction: 'desc' }], [], '', 'n DESC, id'],
    ['rows filtered by n, then sorted by id descending', [{ column: 'id', direction: 'desc' }], [{ column: 'n', operator: 'lt', value: 40 }], 'WHERE n < 40', 'id DESC'],
  ])('groups opened, closed, opened again or never opened read their own rows in the order they had: %s', async (_, sorts, filters, where, orderBy) => {
    const store = storeWith({ data: rowsFile })
    await waitForState(store, ready)
    for (const filter of filters) store.setFilter(filter)
    store.setSort(sorts)
    store.setGroups([{ column: 'cat' }])
    const { groups, groupedFrom } = await waitForState(store, computed)
    const file = `read_parquet('${duck.dir}/rows.parquet')`
    const ordered = (await duck.connection.runAndReadAll(`SELECT id::INTEGER, cat FROM ${file} ${where} ORDER BY ${orderBy}`)).getRows()
    const expectedIds = (key: ParquetValue) => ordered.filter((row) => row[1] === key).map((row) => row[0])
    const read = async (g: number) => {
      const start = groups.starts[g] as number
      const rows = await store.readRows(Array.from({ length: groupCount(groups, g) }, (_, k) => start + k))
      return rows.map((row) => Number(row.id))
    }
    const last = groups.length - 1
    expect(groups.keyAt(last)).toBeNull()
    // Copied while closed and never opened: its places are placed for the read.
    expect(await read(3)).toEqual(expectedIds(groups.keyAt(3)))
    store.toggleGroupExpanded(last)
    expect(await read(last)).toEqual(expectedIds(null))
    store.toggleGroupExpanded(last)
    store.toggleGroupExpanded(0)
    store.toggleGroupExpanded(last)
    expect(await read(last)).toEqual(expectedIds(null))
    expect(await read(0)).toEqual(expectedIds(groups.keyAt(0)))
    // Row numbers: each row's place in the order before grouping; an opened group's are there unread.
    store.toggleGroupExpanded(1)
    const places = ordered.map((row) => row[0])
    for (const g of [0, 1, 3, last]) {
      const start = groups.starts[g] as number
      const from = Array.from((groupedFrom as Uint32Array).subarray(start, start + groupCount(groups, g)))
      expect(from.map((place) => places[place])).toEqual(expectedIds(groups.keyAt(g)))
    }
  })

  it('getUniqueValues reads a column once and answers from the cache after', async () => {
    const store = storeWith({ data: rowsFile })
    await waitForState(store, ready)
    const values = await store.getUniqueValues('cat')
    const reader = await duck.connection.runAndReadAll(`SELECT cat FROM read_parquet('${duck.dir}/rows.parquet') ORDER BY id`)
    expect(valueCountLists(values)).toEqual(valueCounts(reader.getRows().map((row) => row[0] as string | null)))
    expect(await store.getUniqueValues('cat')).toBe(values)
  })

  it('getUniqueValues answers a read that outlives its source but caches nothing for the next', async () => {
    const source = gatedSource(rowsFile)
    source.open = true
    const store = storeWith({ source })
    await waitForState(store, ready)
    source.open = false
    const pending = store.getUniqueValues('cat')
    await vi.waitFor(() => expect(source.waiting).toBeGreaterThan(0))
    store.setInputs({ data: otherFile })
    await waitForState(store, ready)
    source.open = true
    source.release()
    expect((await pending).size).toBe(8)
    expect(valueCountLists(await store.getUniqueValues('cat'))).toEqual({ values: [undefined], keys: [null], counts: [expect.any(Number)] })
  })

  it('resetAll empties the pipeline, the order, the groups and the caches', async () => {
    const store = storeWith({ data: rowsFile })
    await waitForState(store, ready)
    const values = await store.getUniqueValues('cat')
    store.setGroups([{ column: 'cat' }])
    store.toggleSort('n')
    await waitForState(store, computed)
    store.ensureRange(0, 10)
    await vi.waitFor(() => expect(store.getRow(0)).toBeDefined())
    const tick = store.getState().renderTick
    store.resetAll()
    expect(store.getState()).toMatchObject({ pipeline: { sorts: [], filters: [], groups: [] }, displayOrder: null, groups: NO_GROUPS, groupedFrom: null, computing: false })
    expect(store.getState().renderTick).toBeGreaterThan(tick)
    expect(store.getRow(0)).toBeUndefined()
    const again = await store.getUniqueValues('cat')
    expect(valueCountLists(again)).toEqual(valueCountLists(values))
    expect(again).not.toBe(values)
  })

  it('a disposed controller stores nothing more', async () => {
    const source = gatedSource(rowsFile)
    const store = storeWith({ source })
    const states = recordStates(store)
    store.dispose()
    source.open = true
    source.release()
    await settle(10)
    expect(states).toEqual([])
    expect(store.getState().loading).toBe(true)
  })
})
