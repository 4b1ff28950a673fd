// The data controller on the 10-million-row benchmark file, beside DuckDB
// doing the equivalent work in the same run (one thread, then its default).
//   NODE_OPTIONS=--max-old-space-size=8192 node bench/run.mjs bench/controller.ts [task name part]
//
// For a column of each type (BIGINT, DOUBLE, DATE, TIMESTAMP, BOOLEAN,
// nullable INTEGER, dictionary text, unique text, INT list) it sorts, filters
// by the values of ten rows ("in", as ticking them in the value list) and
// groups; then a few tasks of the value list and the text filters.
// Each task runs on a fresh controller, so a column is read from the file
// (through a positioned-read file source, as the host serves files) and then
// sorted, filtered or grouped: "total" is from the pipeline change to the
// publication. "compute" is the same task with the column already read.
// "again" is the same sort in the other direction right after (the column,
// its ranks and the sort's buffers are then at hand).
// Figures are wall-clock milliseconds with the process's CPU milliseconds in
// brackets (the machine may be shared; DuckDB's CPU time sums its threads).
// "longest step" is the longest time the event loop was kept from running
// (a zero-delay timer probe), over the whole task. After each task that
// makes a display order, the grid's scrolling is imitated (14 windows of 40
// rows over the order, each loading its chunk of 500 rows) to watch the chunk
// and row caches stay within 10 chunks and 5,000 rows: "scroll" gives the
// first window's time, the median of the others and the longest step while
// scrolling. After a sort the rows of one chunk lie all over the file, so the
// first window looks over every row group's pages once.
import { DuckDBInstance } from '@duckdb/node-api'
import { open } from 'node:fs/promises'
import { getHeapStatistics } from 'node:v8'
import type { AsyncBuffer } from '../parquet/types'
import { readWholeColumns } from '../viewer/access'
import { createCore } from '../viewer/controller/core'
import type { ControllerCore } from '../viewer/controller/core'
import { storeOver } from '../viewer/controller/store'
import { valueCountsOnClock } from '../viewer/controller/valueCounts'
import { ALL_SELECTED, applySelection, initialSelection, selectionWith, toggledSelection } from '../viewer/menu/selection'
import { workClock } from '../viewer/controller/workClock'
import type { TableDataStore } from '../viewer/controller'
import type { ParquetValue } from '../parquet/types'
import { readRowRange } from '../viewer/access'
import type { FilterSpec, SortSpec } from '../viewer/pipeline'
import { filterKeyOf, sameKey } from '../viewer/pipeline/filterKey'
import type { FilterKey } from '../viewer/pipeline/filterKey'
import { fileSource } from './fileSource'
import { until } from './storeState'
import { ensureBenchFile } from './fixture'

const path = await ensureBenchFile()
const heapGiB = getHeapStatistics().heap_size_limit / 2 ** 30
if (heapGiB < 6) console.log(`heap limit ${heapGiB.toFixed(1)} GiB: run with NODE_OPTIONS=--max-old-space-size=8192`)
const handle = await open(path, 'r')
const { size } = await handle.stat()

/** A new file source each time, so nothing is shared through the per-source caches. */
const newSource = (): AsyncBuffer => fileSource(handle, size)

/** The longest stretch the event loop could not run a zero-delay timer. */
function stepProbe(): () => number {
  let last = performance.now()
  let longest = 0
  let running = true
  const tick = (): void => {
    const now = performance.now()
    longest = Math.max(longest, now - last)
    last = now
    if (running) setTimeout(tick, 0)
  }
  setTimeout(tick, 0)
  return () => {
    running = false
    return longest
  }
}

async function freshController(): Promise<{ store: TableDataStore; core: ControllerCore }> {
  const core = createCore()
  const store = storeOver(core)
  store.setInputs({ source: newSource() })
  await until(store, (s) => s.metadata !== null)
  return { store, core }
}

const maxCaches = { chunks: 0, rows: 0 }

/** Scrolls through the display order in 40-row windows, loading rows as the grid would. */
async function scroll(store: TableDataStore, core: ControllerCore, count: number): Promise<string> {
  const watch = (): void => {
    maxCaches.chunks = Math.max(maxCaches.chunks, core.chunks.size)
    maxCaches.rows = Math.max(maxCaches.rows, core.rowCache.size)
  }
  const unsubscribe = store.subscribe(watch)
  const done = stepProbe()
  const times: number[] = []
  for (let w = 0; w < 14; w++) {
    const start = Math.floor(((w * 7919) % 1000) / 1000 * Math.max(0, count - 40))
    const began = performance.now()
    store.ensureRange(start, start + 40)
    // The in-flight mark goes after the chunk's notification, so this is polled.
    while (core.chunksInFlight.size > 0) await new Promise((resolve) => setTimeout(resolve, 1))
    if (store.getRow(start) === undefined) throw new Error(`no row at display position ${start} after scrolling`)
    times.push(performance.now() - began)
    watch()
  }
  const longest = done()
  unsubscribe()
  const rest = times.slice(1).sort((a, b) => a - b)
  return `${times[0]!.toFixed(0)} / ${rest[rest.length >> 1]!.toFixed(0)} / ${longest.toFixed(0)}`
}

interface Task {
  name: string
  columns: string[]
  run: (store: TableDataStore) => void | Promise<unknown>
  duck: string
  scroll?: boolean
  again?: (store: TableDataStore) => void
}

const cities = Array.from({ length: 10 }, (_, i) => `city-${i * 9}`)
const sort = (column: string, direction: 'asc' | 'desc' = 'asc'): SortSpec[] => [{ column, direction }]
const inCities: FilterSpec = { column: 'city', operator: 'in', value: cities }
const noneOfOneName: FilterSpec = { column: 'name', operator: 'none_of', value: ['name-5-0'] }
const inOneName: FilterSpec = { column: 'name', operator: 'in', value: ['name-5-0'] }

async function millionUnchecked(store: TableDataStore, column: string): Promise<void> {
  const list = await store.getUniqueValues(column)
  const found = Uint32Array.from({ length: Math.ceil(list.size / 10) }, (_, k) => 10 * k)
  const applied = await applySelection(column, list, selectionWith(ALL_SELECTED, list, found, false))
  if (applied.kind !== 'set') throw new Error('expected a filter')
  store.setFilter(applied.filter)
  await until(store, (s) => !s.computing)
  const reopened = await initialSelection(applied.filter)
  const again = await applySelection(column, list, toggledSelection(reopened, list.keyAt(0), 0))
  if (again.kind !== 'set') throw new Error('expected a filter')
  store.setFilter(again.filter)
  await until(store, (s) => !s.computing)
}

async function valueListByTable(column: string): Promise<void> {
  const read = await readWholeColumns(newSource(), [column], undefined, true)
  const values = read.get(column)
  if (values !== undefined) await valueCountsOnClock(values, workClock(), () => false, Infinity)
}
const parquet = `read_parquet('${path}', file_row_number = true)`

/** The column of each type the goals name, by its label. */
const typedColumns: [string, string][] = [
  ['BIGINT', 'id'], ['DOUBLE', 'value'], ['DATE', 'day'], ['TIMESTAMP', 'ts'], ['BOOLEAN', 'flag'],
  ['nullable INTEGER', 'score'], ['dictionary text', 'city'], ['unique text', 'name'], ['INT list', 'tags'],
]
// An "in" filter checks the values of ten rows spread over the file, as ticking
// them in the value list would; DuckDB keeps the rows whose value is one of those rows' values.
const pickedRows = Array.from({ length: 10 }, (_, k) => k * 999_983)
const picked = new Map<string, FilterKey[]>()
{
  const source = newSource()
  for (const [, column] of typedColumns) {
    const keys: FilterKey[] = []
    for (const row of pickedRows) {
      const { rows } = await readRowRange(source, { columns: [column], offset: row, limit: 1 })
      const key = filterKeyOf(rows[0]![column]!)
      if (!keys.some((k) => sameKey(k, key))) keys.push(key)
    }
    picked.set(column, keys)
  }
}
const pickedSql = `(SELECT file_row_number FROM ${parquet} WHERE file_row_number IN (${pickedRows.join(', ')}))`

const tasks: Task[] = [
  ...typedColumns.flatMap(([type, column]): Task[] => [
    { name: `sort ${type} ${column}`, columns: [column], run: (s) => s.setSort(sort(column)), scroll: true, again: (s) => s.setSort(sort(column, 'desc')),
      duck: `SELECT file_row_number FROM ${parquet} ORDER BY ${column} NULLS LAST, file_row_number` },
    { name: `"in" filter ${type} ${column}`, columns: [column], run: (s) => s.setFilter({ column, operator: 'one_of', value: picked.get(column) as ParquetValue }), scroll: true,
      duck: `SELECT file_row_number FROM ${parquet} WHERE ${column} IN (SELECT ${column} FROM ${parquet} WHERE file_row_number IN ${pickedSql})` },
    { name: `group ${type} ${column}`, columns: [column], run: (s) => s.setGroups([{ column }]), scroll: true,
      duck: `SELECT ${column}, count(*) FROM ${parquet} GROUP BY ${column} ORDER BY ${column} NULLS LAST` },
  ]),
  { name: 'sort BIGINT id desc', columns: ['id'], run: (s) => s.setSort(sort('id', 'desc')), scroll: true, again: (s) => s.setSort(sort('id')),
    duck: `SELECT file_row_number FROM ${parquet} ORDER BY id DESC NULLS FIRST, file_row_number` },
  { name: '"in" filter by text, 10 of 100 cities', columns: ['city'], run: (s) => s.setFilter(inCities), scroll: true,
    duck: `SELECT file_row_number FROM ${parquet} WHERE city IN (${cities.map((c) => `'${c}'`).join(', ')})` },
  { name: 'getUniqueValues(city)', columns: ['city'], run: (s) => s.getUniqueValues('city'),
    duck: `SELECT city, count(*) FROM ${parquet} GROUP BY city ORDER BY city` },
  { name: 'getUniqueValues(name), 10,000,000 distinct', columns: ['name'], run: (s) => s.getUniqueValues('name'),
    duck: `SELECT name, count(*) FROM ${parquet} GROUP BY name ORDER BY name` },
  { name: '"none_of" filter, one name unchecked', columns: ['name'], run: (s) => s.setFilter(noneOfOneName), scroll: true,
    duck: `SELECT file_row_number FROM ${parquet} WHERE name IS DISTINCT FROM 'name-5-0'` },
  { name: '"in" filter, one name', columns: ['name'], run: (s) => s.setFilter(inOneName),
    duck: `SELECT file_row_number FROM ${parquet} WHERE name IN ('name-5-0')` },
  // A search found a million names (here every tenth of the list): unchecked and applied; then the
  // menu opened again on that filter, one name checked back and applied.
  { name: 'value list of name: 1,000,000 unchecked and applied, reopened, one checked back', columns: ['name'], run: (s) => millionUnchecked(s, 'name'),
    duck: `SELECT file_row_number FROM ${parquet} WHERE name NOT IN (SELECT name FROM (SELECT name, row_number() OVER (ORDER BY name) - 1 AS k FROM (SELECT DISTINCT name FROM ${parquet})) WHERE k % 10 = 0 AND k > 0)` },
  // The other way to a value list: every distinct text counted in a table of bytes, then the distinct sorted.
  { name: 'value list of name, table all the way', columns: [], run: () => valueListByTable('name'),
    duck: `SELECT name, count(*) FROM ${parquet} GROUP BY name ORDER BY name` },
]

const instance = await DuckDBInstance.create(':memory:')
const connection = await instance.connect()
const defaultThreads = Number((await connection.runAndReadAll(`SELECT current_setting('threads')`)).getRows()[0]?.[0])

const cpuMs = (): number => {
  const { user, system } = process.cpuUsage()
  return (user + system) / 1000
}

interface Timing {
  ms: number
  cpu: number
}

const shown = (t: Timing): string => `${t.ms.toFixed(0)} (${t.cpu.toFixed(0)})`

async function duckMs(select: string, threads: number): Promise<Timing> {
  await connection.run(`SET threads = ${threads}`)
  const start = performance.now()
  const cpu = cpuMs()
  // Materialised so the ORDER BY is carried out in full.
  await connection.run(`CREATE OR REPLACE TEMP TABLE result AS ${select}`)
  return { ms: performance.now() - start, cpu: cpuMs() - cpu }
}

async function measure(task: Task, preload: boolean): Promise<{ time: Timing; longest: number; rows: number; again?: Timing; scrolled?: string }> {
  const { store, core } = await freshController()
  // Reading the columns first through the value list leaves them in the column cache.
  if (preload) for (const column of task.columns) await store.getUniqueValues(column)
  const done = stepProbe()
  const start = performance.now()
  const cpu = cpuMs()
  const result = task.run(store)
  if (result instanceof Promise) await result
  else await until(store, (s) => !s.computing)
  const time = { ms: performance.now() - start, cpu: cpuMs() - cpu }
  let longest = done()
  const rows = store.getState().filteredRowCount
  let again: Timing | undefined
  if (task.again !== undefined && preload) {
    const doneAgain = stepProbe()
    const startAgain = performance.now()
    const cpuAgain = cpuMs()
    task.again(store)
    await until(store, (s) => !s.computing)
    again = { ms: performance.now() - startAgain, cpu: cpuMs() - cpuAgain }
    longest = Math.max(longest, doneAgain())
  }
  const scrolled = task.scroll === true && !preload ? await scroll(store, core, rows) : undefined
  store.dispose()
  return { time, longest, rows, again, scrolled }
}

const table: string[][] = [['task', 'total ms (cpu)', 'compute ms (cpu)', 'again ms (cpu)', 'longest step ms', 'DuckDB 1 thread ms (cpu)', `DuckDB ${defaultThreads} threads ms (cpu)`, 'rows', 'scroll: first / median window, longest step ms']]
// An optional argument keeps the tasks whose name contains it (or one of its parts between "|").
const only = process.argv[3]?.split('|')
for (const task of tasks.filter((t) => only === undefined || only.some((part) => t.name.includes(part)))) {
  const cold = await measure(task, false)
  const warm = await measure(task, true)
  const one = await duckMs(task.duck, 1)
  const many = await duckMs(task.duck, defaultThreads)
  const row = [task.name, shown(cold.time), shown(warm.time), warm.again === undefined ? '-' : shown(warm.again),
    Math.max(cold.longest, warm.longest).toFixed(0), shown(one), shown(many), String(cold.rows), cold.scrolled ?? '-']
  table.push(row)
  console.log(row.join(' | '))
}
console.log(`\nmost chunks cached: ${maxCaches.chunks} (limit 10); most rows cached: ${maxCaches.rows} (limit 5,000)\n`)
const widths = (table[0] as string[]).map((_, c) => Math.max(...table.map((row) => (row[c] as string).length)))
for (const row of table) console.log(row.map((cell, c) => (c === 0 ? cell.padEnd(widths[c] as number) : cell.padStart(widths[c] as number))).join('  '))
connection.closeSync()
instance.closeSync()
await handle.close()
