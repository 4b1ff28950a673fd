// Display orders, "in" filters and groups of the controller over a quarter of
// a million rows, against DuckDB's answer to the same query with file row
// number as the last key. DuckDB orders texts by bytes, the viewer by the
// user's collation: texts are given ranks by sorting DuckDB's distinct
// values with Intl.Collator, and DuckDB orders by those ranks.

import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { createTableDataStore } from '../controller'
import type { TableDataStore } from '../controller'
import { groupAt, groupInfos } from '../pipeline'
import type { FilterSpec, GroupInfo, GroupSpec, SortSpec } from '../pipeline'
import { computed, duckFiles, waitForState } from './controllerFixtures'
import type { DuckFiles } from './controllerFixtures'

const ROWS = 250000
const TEXTS = ['apple', 'Apple', 'äpfel', 'Zebra', 'zebra', 'éclair', 'eclair', 'Eclair', '10', '9', 'a10', 'a9', 'ß', 'ss', 'straße',
  'Ölig', 'olig', 'œuvre', 'naïve', 'naive', '', ' x', '-x', 'x-']
const CATEGORIES = ['Alpha', 'alpha', 'Ärger', 'beta', 'Béta', 'gamma']
const TEXT_COLUMNS = ['t', 'u', 'cat', 'a']
/** Columns whose values the viewer keys differently from DuckDB: DuckDB's expression of the viewer's key (dates as days since 1970). */
const DUCK_KEYS: Record<string, string> = { dt: 'dt_days' }
const duckKey = (column: string): string => DUCK_KEYS[column] ?? column

const SELECT = `SELECT i AS id,
  CASE WHEN i % 13 = 0 THEN NULL ELSE ((hash(i) % 1000)::BIGINT - 500) * 9007199254740993 END AS k64,
  (hash(i * 31) % 9223372036854775807)::BIGINT * CASE WHEN i % 2 = 0 THEN 1 ELSE -1 END AS big,
  CASE WHEN i % 11 = 0 THEN NULL WHEN i % 97 = 0 THEN 'nan'::DOUBLE WHEN i % 89 = 0 THEN -0.0 WHEN i % 83 = 0 THEN 'inf'::DOUBLE
    ELSE round((hash(i * 7) % 20000)::DOUBLE / 7 - 1000, 2) END AS d,
  CASE WHEN i % 7 = 0 THEN NULL ELSE DATE '1960-01-01' + (hash(i * 3) % 40000)::INTEGER END AS dt,
  CASE WHEN i % 5 = 0 THEN NULL ELSE ${sqlList(TEXTS)}[(hash(i * 5) % ${TEXTS.length})::INTEGER + 1]
    || CASE WHEN i % 3 = 0 THEN (hash(i) % 40)::VARCHAR ELSE '' END END AS t,
  CASE i % 5 WHEN 0 THEN upper(md5(i::VARCHAR)) WHEN 1 THEN 'é' || md5(i::VARCHAR) WHEN 2 THEN 'É' || md5((i // 2)::VARCHAR)
    WHEN 3 THEN NULL ELSE md5(i::VARCHAR) END AS u,
  CASE WHEN i % 23 = 0 THEN NULL ELSE ${sqlList(CATEGORIES)}[(hash(i * 13) % ${CATEGORIES.length})::INTEGER + 1] || (hash(i * 17) % 17) END AS cat,
  CASE WHEN i % 19 = 0 THEN NULL ELSE (hash(i * 11) % 100)::INTEGER END AS n,
  CASE i % 9 WHEN 0 THEN NULL WHEN 1 THEN 'a shared beginning, longer than twelve-' || (hash(i) % 5000)::VARCHAR
    WHEN 2 THEN upper(md5(i::VARCHAR)) WHEN 3 THEN '' WHEN 4 THEN 'Item ' || (i % 1000)::VARCHAR WHEN 5 THEN 'item ' || (i % 1000)::VARCHAR
    ELSE md5(i::VARCHAR) END AS a,
  CASE WHEN i % 17 = 0 THEN NULL ELSE i % 3 = 0 END AS b,
  CASE WHEN i % 29 = 0 THEN NULL WHEN i % 31 = 0 THEN -2147483648 WHEN i % 37 = 0 THEN 2147483647
    ELSE ((hash(i * 19) % 4294967296)::BIGINT - 2147483648)::INTEGER END AS i32,
  CASE WHEN i % 13 = 0 THEN NULL ELSE ((hash(i * 23) % 600)::INTEGER - 300)::SMALLINT END AS s16
  FROM range(${ROWS}) r(i)`

function sqlList(values: string[]): string {
  return `[${values.map((v) => `'${v.replaceAll("'", "''")}'`).join(', ')}]`
}

let duck: DuckFiles
let store: TableDataStore

beforeAll(async () => {
  duck = await duckFiles()
  const { path, bytes } = await duck.write('data', SELECT)
  // Collation ranks of each text column's distinct values: equal under the collator, equal rank.
  const collator = new Intl.Collator()
  for (const column of TEXT_COLUMNS) {
    const reader = await duck.connection.runAndReadAll(`SELECT DISTINCT ${column} FROM read_parquet('${path}') WHERE ${column} IS NOT NULL`)
    const values = reader.getRows().map((row) => row[0] as string).sort(collator.compare)
    let rank = 0
    const lines = values.map((value, i) => {
      if (i > 0 && collator.compare(values[i - 1] as string, value) !== 0) rank++
      return JSON.stringify({ v: value, r: rank })
    })
    const file = join(duck.dir, `${column}-ranks.json`)
    writeFileSync(file, lines.join('\n'))
    await duck.connection.run(`CREATE TABLE rank_${column} AS SELECT * FROM read_json('${file}', columns = {v: 'VARCHAR', r: 'INTEGER'})`)
  }
  await duck.connection.run(`CREATE VIEW data AS SELECT p.*, (p.dt - DATE '1970-01-01')::INTEGER AS dt_days, rank_t.r AS t_rank, rank_u.r AS u_rank, rank_cat.r AS cat_rank, rank_a.r AS a_rank
    FROM read_parquet('${path}', file_row_number = true) p
    LEFT JOIN rank_t ON p.t = rank_t.v LEFT JOIN rank_u ON p.u = rank_u.v LEFT JOIN rank_cat ON p.cat = rank_cat.v
    LEFT JOIN rank_a ON p.a = rank_a.v`)
  store = createTableDataStore({ data: bytes })
  await waitForState(store, computed)
}, 300000)

afterAll(() => {
  store.dispose()
  duck.close()
})

/** DuckDB's ordering term for a column: texts by collation rank; nulls last ascending, first descending. */
function orderTerm({ column, direction }: SortSpec): string {
  const key = TEXT_COLUMNS.includes(column) ? `${column}_rank` : column
  return direction === 'asc' ? `${key} ASC NULLS LAST` : `${key} DESC NULLS FIRST`
}

/** DuckDB's condition for an "in" filter: the value among the operand's values, null included when listed. */
function inCondition(filter: FilterSpec): string {
  const values = filter.value as (string | number | boolean | null)[]
  const listed = values.filter((v) => v !== null).map((v) => (typeof v === 'string' ? `'${v}'` : String(v)))
  const column = duckKey(filter.column)
  const terms = listed.length ? [`${column} IN (${listed.join(', ')})`] : []
  if (values.includes(null)) terms.push(`${column} IS NULL`)
  return terms.length ? `(${terms.join(' OR ')})` : 'false'
}

async function apply(sorts: SortSpec[], filters: FilterSpec[], groups: GroupSpec[] = []) {
  store.clearFilters()
  for (const filter of filters) store.setFilter(filter)
  store.setGroups(groups)
  store.setSort(sorts)
  return waitForState(store, computed)
}

async function expectedRows(sorts: SortSpec[], filters: FilterSpec[]): Promise<number[]> {
  const where = filters.length > 0 ? `WHERE ${filters.map(inCondition).join(' AND ')}` : ''
  const terms = [...sorts.map(orderTerm), 'file_row_number'].join(', ')
  const reader = await duck.connection.runAndReadAll(`SELECT file_row_number::INTEGER FROM data ${where} ORDER BY ${terms}`)
  return reader.getRows().map((row) => row[0] as number)
}

const asc = (column: string): SortSpec => ({ column, direction: 'asc' })
const desc = (column: string): SortSpec => ({ column, direction: 'desc' })
const isIn = (column: string, value: (string | number | boolean | null)[]): FilterSpec => ({ column, operator: 'in', value })
/** The column menu's filter: keys as a Set holds them (−0 meets 0). */
const oneOf = (column: string, value: (string | number | boolean | null)[]): FilterSpec => ({ column, operator: 'one_of', value })

describe('display order against DuckDB', () => {
  it.each<[string, SortSpec[], FilterSpec[]]>([
    ['64-bit keys with ties, ascending', [asc('k64')], []],
    ['64-bit keys with ties, descending (nulls first, ties in file order)', [desc('k64')], []],
    ['64-bit keys over the whole signed range', [asc('big')], []],
    ['doubles with NaN, -0, infinity and nulls, ascending', [asc('d')], []],
    ['doubles, descending', [desc('d')], []],
    ['dates, descending', [desc('dt')], []],
    ['texts with accents, case and digits', [asc('t')], []],
    ['mostly distinct texts, descending', [desc('u')], []],
    ['a text key then a double key', [asc('cat'), desc('d')], []],
    ['three keys of three kinds', [desc('b'), asc('n'), asc('t')], []],
    ['an "in" filter on a text column, then a sort', [desc('big')], [isIn('cat', ['Alpha3', 'alpha3', 'Ärger0', 'gamma16', 'nope'])]],
    ['an "in" filter that names null on a number column', [asc('dt')], [isIn('n', [1, 2, 50, null])]],
    ['two "in" filters and no sort: file order', [], [isIn('cat', ['beta1', 'Béta2', 'beta5']), isIn('b', [true])]],
    // ASCII texts, mostly distinct, are kept as bytes while only sorted by.
    ['ASCII texts with nulls, empties, case pairs and long shared beginnings', [asc('a')], []],
    ['ASCII texts, descending', [desc('a')], []],
    ['a boolean key then ASCII texts', [asc('b'), desc('a')], []],
    ['ASCII texts over filtered rows', [asc('a')], [isIn('cat', ['Alpha3', 'alpha3', 'beta4'])]],
    // The same column then filtered by: its values are made from the bytes.
    ['an "in" filter on the ASCII column sorted by before', [asc('a')], [isIn('a', ['Item 7', 'item 7', '', null])]],
    // 32-bit integers and days are kept in four bytes each.
    ['nullable integers, ascending', [asc('n')], []],
    ['integers over the whole 32-bit range, descending', [desc('i32')], []],
    ['small integers with nulls, then dates', [asc('s16'), asc('dt')], []],
    ['an "in" filter on days since 1970, with a fraction and null', [desc('s16')], [oneOf('dt', [-3653, -3600, 0, 1000, 2.5, null])]],
    ['an "in" filter on the 32-bit extremes, numbers past them and -0', [], [oneOf('i32', [-2147483648, 2147483647, 2147483648, -2147483649, 0.5, -0])]],
  ])('%s', async (_, sorts, filters) => {
    const state = await apply(sorts, filters)
    const expected = await expectedRows(sorts, filters)
    expect(state.filteredRowCount).toBe(expected.length)
    expect(Array.from(state.displayOrder ?? [])).toEqual(expected)
  })
})

describe('groups against DuckDB', () => {
  it.each<[string, GroupSpec[], SortSpec[], FilterSpec[], string]>([
    ['by a text column, rows sorted inside', [{ column: 'cat' }], [asc('k64')], [], 'cat_rank ASC NULLS LAST'],
    ['by a number column over filtered rows', [{ column: 'n' }, { column: 'cat' }], [], [isIn('cat', ['Alpha3', 'beta4', 'gamma0'])], 'n ASC NULLS LAST'],
    ['by a date column', [{ column: 'dt' }], [desc('i32')], [], 'dt_days ASC NULLS LAST'],
    ['by small integers over filtered rows', [{ column: 's16' }], [asc('dt')], [oneOf('n', [1, 2, 3, null])], 's16 ASC NULLS LAST'],
  ])('%s', async (_, groups, sorts, filters, groupOrder) => {
    const state = await apply(sorts, filters, groups)
    const column = duckKey((groups[0] as GroupSpec).column)
    const where = filters.length > 0 ? `WHERE ${filters.map(inCondition).join(' AND ')}` : ''
    const reader = await duck.connection.runAndReadAll(
      `SELECT ${column}, count(*)::INTEGER FROM data ${where} GROUP BY ALL ORDER BY ${groupOrder.replace(/^(\w+)/, 'min($1)')}`)
    expect(groupInfos(state.groups).map((group) => [group.key, group.count])).toEqual(reader.getRows())
    expect(groupInfos(state.groups).every((group) => !group.expanded)).toBe(true)
    // A group's rows are placed as it opens, or as its places are asked for: the last and the second group
    // opened, then every place asked for, a few thousand rows' scan at a time, the whole order is there.
    const expected = await expectedRows(sorts, filters)
    store.toggleGroupExpanded(state.groups.length - 1)
    store.toggleGroupExpanded(1)
    let steps = 0
    while (store.getState().groups.placeRows?.(0, state.groups.starts[state.groups.length] as number, 10_000) === false) steps++
    if (state.groups.placeRows !== undefined && expected.length > 20_000) expect(steps).toBeGreaterThan(0)
    // The display order is the sorted and filtered rows group after group, each
    // group's rows in the order they had: their places in it ascend.
    const order = state.displayOrder ?? new Uint32Array()
    const from = state.groupedFrom ?? new Uint32Array()
    expect(Array.from(order)).toEqual(Array.from(from, (place) => expected[place]))
    expect(Array.from(from).sort((a, b) => a - b)).toEqual(expected.map((_, i) => i))
    const group = groupAt(store.getState().groups, 1) as GroupInfo
    const places = Array.from(from.subarray(group.start, group.start + group.count))
    expect(places).toEqual([...places].sort((a, b) => a - b))
  })
})
