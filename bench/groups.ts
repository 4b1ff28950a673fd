// Grouping by a column of few values on the 10-million-row benchmark file:
// the counting grouping's steps beside their floor and DuckDB's GROUP BY in
// the same run, and the opening of one group.
//   NODE_OPTIONS=--max-old-space-size=8192 node bench/run.mjs bench/groups.ts [runs]
//
// For DATE day, BOOLEAN flag, nullable INTEGER score and dictionary text city,
// each column read once as the controller reads a column it groups by:
// - "floor": a bare loop over the compact column that counts each row's id
//   (the byte, the code, the number less the smallest), the least any
//   counting grouping reads;
// - "count": groupRows over every row with its rows placed later, as the
//   controller groups (the groups, counts and keys, no row placed);
// - "place all": groupRows placing every row at once, the order a
//   grouping made before rows were placed as their groups open;
// - DuckDB one thread: GROUP BY with ORDER BY over the same file.
// Then on a fresh controller grouped by the column, "open" is the opening of
// one group (the largest of flag, the smallest and largest of day, the largest
// of score and city, as the user clicks its header: its first rows placed;
// day, score and city, not held, are then placed from their pages) and "first rows" until its first 40 rows are
// read; then its last 40 rows asked for ("asked": the step that places the
// group's rows up to them) and read; also when the rows were sorted (by id, descending) or filtered (score not
// null) before grouping. Figures are the best of `runs` runs (default 3) in
// milliseconds; new memory is written for the first time in each run.
import { DuckDBInstance } from '@duckdb/node-api'
import { open } from 'node:fs/promises'
import type { AsyncBuffer } from '../parquet/types'
import { readWholeColumns } from '../viewer/access'
import type { ColumnArray } from '../viewer/access'
import { createCore } from '../viewer/controller/core'
import { groupRows } from '../viewer/controller/groupRows'
import { storeOver } from '../viewer/controller/store'
import { workClock } from '../viewer/controller/workClock'
import { groupCount } from '../viewer/pipeline'
import type { FilterSpec, SortSpec } from '../viewer/pipeline'
import { fileSource } from './fileSource'
import { until } from './storeState'
import { ensureBenchFile } from './fixture'

const runs = Number(process.argv[3] ?? 3)
const path = await ensureBenchFile()
const handle = await open(path, 'r')
const { size } = await handle.stat()
const newSource = (): AsyncBuffer => fileSource(handle, size)

async function best(work: () => Promise<unknown> | unknown): Promise<number> {
  let ms = Infinity
  for (let i = 0; i < runs; i++) {
    const start = performance.now()
    await work()
    ms = Math.min(ms, performance.now() - start)
  }
  return ms
}

/** Each row's id counted, as bare as it goes. */
function floorCount(values: ColumnArray): number {
  const { flags, codes, packed, nulls } = values
  const n = values.length
  if (flags !== undefined) return bareCount(flags, nulls, 0, 3, n)
  if (codes !== undefined) return bareCount(codes, nulls, 0, (values.dictionary?.length ?? 0) + 1, n)
  if (packed instanceof Int32Array) {
    let low = Infinity
    let high = -Infinity
    for (let i = 0; i < n; i++) {
      if (nulls !== undefined && nulls[i] === 1) continue
      const v = packed[i] as number
      if (v < low) low = v
      if (v > high) high = v
    }
    return bareCount(packed, nulls, low, high - low + 2, n)
  }
  throw new Error('not a counted column')
}

function bareCount(source: Uint8Array | Uint32Array | Int32Array, nulls: Uint8Array | undefined, low: number, ids: number, n: number): number {
  const counts = new Uint32Array(ids)
  const nullId = ids - 1
  for (let i = 0; i < n; i++) counts[nulls !== undefined && nulls[i] === 1 ? nullId : (source[i] as number) - low]!++
  return counts[0] as number
}

/** Opening one group of a fresh grouped controller: the click, then its first 40 rows. */
async function opening(column: string, pick: 'largest' | 'smallest', sorts: SortSpec[], filters: FilterSpec[]): Promise<number[]> {
  const times = [Infinity, Infinity, Infinity, Infinity]
  for (let r = 0; r < runs; r++) {
    const store = storeOver(createCore())
    store.setInputs({ source: newSource() })
    await until(store, (s) => s.metadata !== null)
    for (const filter of filters) store.setFilter(filter)
    store.setSort(sorts)
    store.setGroups([{ column }])
    const { groups } = await until(store, (s) => !s.computing && s.groups.length > 0)
    let g = 0
    for (let k = 1; k < groups.length; k++) {
      const better = pick === 'largest' ? groupCount(groups, k) > groupCount(groups, g) : groupCount(groups, k) < groupCount(groups, g)
      if (better) g = k
    }
    const start = performance.now()
    store.toggleGroupExpanded(g)
    const opened = performance.now()
    const first = groups.starts[g] as number
    const positions = Array.from({ length: Math.min(40, groupCount(groups, g)) }, (_, k) => first + k)
    store.ensureIndices(positions)
    await until(store, () => positions.every((p) => store.getRow(p) !== undefined))
    const read = performance.now()
    // A jump to the group's last rows: its rows placed all the way, in the chunk load's first step.
    const lastAt = (groups.starts[g + 1] as number) - 40
    const last = Array.from({ length: Math.min(40, groupCount(groups, g)) }, (_, k) => Math.max(first, lastAt) + k)
    const jump = performance.now()
    store.ensureIndices(last)
    const asked = performance.now()
    await until(store, () => last.every((p) => store.getRow(p) !== undefined))
    const jumped = performance.now()
    times[0] = Math.min(times[0] as number, opened - start)
    times[1] = Math.min(times[1] as number, read - start)
    times[2] = Math.min(times[2] as number, asked - jump)
    times[3] = Math.min(times[3] as number, jumped - jump)
    store.dispose()
  }
  return times
}

const instance = await DuckDBInstance.create(':memory:')
const connection = await instance.connect()
await connection.run('SET threads = 1')
const table: string[][] = [['column', 'floor ms', 'count ms', 'place all ms', 'DuckDB 1 thread ms', 'groups']]
for (const [type, column] of [['DATE', 'day'], ['BOOLEAN', 'flag'], ['nullable INTEGER', 'score'], ['dictionary text', 'city']] as const) {
  const values = (await readWholeColumns(newSource(), [column])).get(column) as ColumnArray
  const n = values.length
  const floor = await best(() => floorCount(values))
  let groups = 0
  const count = await best(async () => (groups = (await groupRows(n, [{ column }], () => values, workClock(), () => false, true))?.groups.length ?? 0))
  const all = await best(() => groupRows(n, [{ column }], () => values, workClock(), () => false))
  const duck = await best(() => connection.run(`CREATE OR REPLACE TEMP TABLE result AS SELECT ${column}, count(*) FROM read_parquet('${path}') GROUP BY ${column} ORDER BY ${column} NULLS LAST`))
  table.push([`${type} ${column}`, floor.toFixed(1), count.toFixed(1), all.toFixed(1), duck.toFixed(1), String(groups)])
}
const print = (rows: string[][]): void => {
  const widths = (rows[0] as string[]).map((_, c) => Math.max(...rows.map((row) => (row[c] as string).length)))
  for (const row of rows) console.log(row.map((cell, c) => (c === 0 ? cell.padEnd(widths[c] as number) : cell.padStart(widths[c] as number))).join('  '))
  console.log()
}
print(table)

const byIdDesc: SortSpec[] = [{ column: 'id', direction: 'desc' }]
const scoreNotNull: FilterSpec[] = [{ column: 'score', operator: 'is_not_null' }]
const openings: string[][] = [['group opened', 'open ms', 'first rows ms', 'last rows asked ms', 'last rows read ms']]
for (const [label, column, pick, sorts, filters] of [
  ['BOOLEAN flag, largest', 'flag', 'largest', [], []],
  ['DATE day, smallest', 'day', 'smallest', [], []],
  ['DATE day, largest', 'day', 'largest', [], []],
  ['nullable INTEGER score, largest (the nulls)', 'score', 'largest', [], []],
  ['dictionary text city, largest', 'city', 'largest', [], []],
  ['BOOLEAN flag, largest, rows sorted by id desc', 'flag', 'largest', byIdDesc, []],
  ['DATE day, smallest, rows filtered (score not null)', 'day', 'smallest', [], scoreNotNull],
] as const) {
  openings.push([label, ...(await opening(column, pick, [...sorts], [...filters])).map((ms) => ms.toFixed(1))])
}
print(openings)
connection.closeSync()
instance.closeSync()
await handle.close()
