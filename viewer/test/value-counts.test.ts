// The value list built from a column's compact forms (ASCII texts kept as
// bytes, packed numbers), counted in a table or along the sort order, against
// the pipeline's plain valueCounts over the same values; filters on keys
// tested on the bytes against the pipeline's filter; and a column past the
// table's limit against DuckDB's GROUP BY.

import { readFileSync } from 'node:fs'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { memoryByteSource } from '../../parquet/source'
import type { ParquetValue } from '../../parquet/types'
import { pagedToArray, readWholeColumns } from '../access'
import type { ColumnArray } from '../access'
import { createTableDataStore, filterRows } from '../controller'
import { MAP_LIMIT, valueCountsOnClock } from '../controller/valueCounts'
import { workClock } from '../controller/workClock'
import { ALL_SELECTED, applySelection, initialSelection, isSelected, matchingValueIndices, selectionWith, toggledSelection } from '../menu/selection'
import { applyFilters, compareForSort, filterKeyOf, isTextKeys, valueCountLists, valueCounts } from '../pipeline'
import type { FilterKey, FilterSpec, ValueCounts } from '../pipeline'
import { computed, duckFiles, ready, waitForState } from './controllerFixtures'
import type { DuckFiles } from './controllerFixtures'

const ROWS = 400

const columns: Record<string, string> = {
  // Kept as bytes.
  texts: `CASE WHEN i % 7 = 0 THEN NULL WHEN i % 11 = 0 THEN 'null' WHEN i % 13 = 0 THEN '' ELSE 'v' || (i * 7 % 37) END`,
  collationTies: `'x' || CASE WHEN i % 3 = 0 THEN chr(1) ELSE '' END || (i % 5) || CASE WHEN i % 4 = 0 THEN chr(2) ELSE '' END`,
  cased: `CASE WHEN i % 5 = 0 THEN NULL ELSE ['Row-', 'row-', 'ROW-', 'NuLl-'][i % 4 + 1] || (i % 9) || ['aB', 'Ab', ''][i % 3 + 1] END`,
  // Not ASCII: texts as values.
  accents: `CASE WHEN i % 6 = 0 THEN NULL ELSE ['äpfel', 'Äpfel', 'apfel', '東京', 'null', 'Apfel'][i * 5 % 6 + 1] END`,
  doubles: `[0.5, '-0'::DOUBLE, 0.0, 'NaN'::DOUBLE, -3, 1e300, 'Infinity'::DOUBLE][i * 3 % 7 + 1]`,
  bigints: `(i * 7919 % 41)::BIGINT - 20`,
  nullableInts: `CASE WHEN i % 9 = 0 THEN NULL ELSE (i * 13 % 23)::INTEGER END`,
}
const names = Object.keys(columns)

let duck: DuckFiles
let compact: Map<string, ColumnArray>
let plain: Record<string, ParquetValue[]>

beforeAll(async () => {
  duck = await duckFiles()
  const select = names.map((name) => `${columns[name]} AS ${name}`).join(', ')
  // Without dictionaries, as a writer leaves texts too varied for one: plain pages of ASCII texts come as bytes.
  const path = `${duck.dir}/small.parquet`
  await duck.connection.run(`COPY (SELECT ${select} FROM range(${ROWS}) t(i)) TO '${path}' (FORMAT parquet, ROW_GROUP_SIZE 150, DICTIONARY_SIZE_LIMIT 1)`)
  const bytes = new Uint8Array(readFileSync(path))
  compact = await readWholeColumns(memoryByteSource(bytes), names, undefined, true)
  const values = await readWholeColumns(memoryByteSource(bytes), names)
  plain = Object.fromEntries(names.map((name) => [name, pagedToArray(values.get(name) as ColumnArray)]))
})

afterAll(() => duck.close())

/** Every entry's key is found at its entry; keys the column does not hold are not. */
function expectKeysFound(list: ValueCounts, absent: FilterKey[]): void {
  for (let i = 0; i < list.size; i++) expect(list.indexOfKey(list.keyAt(i))).toBe(i)
  for (const key of absent) expect(list.indexOfKey(key)).toBe(-1)
}

describe('value counts from the compact forms', () => {
  it('reads the texts as bytes and the numbers packed, as the cases mean', () => {
    expect(names.filter((name) => compact.get(name)?.spans !== undefined)).toEqual(['texts', 'collationTies', 'cased'])
    expect(names.filter((name) => compact.get(name)?.packed !== undefined)).toEqual(['doubles', 'bigints', 'nullableInts'])
    expect(names.filter((name) => compact.get(name)?.nulls !== undefined)).toEqual(['nullableInts'])
  })

  // A limit of 2 sends every column through the sort; the default counts them in a table.
  it.each(names.flatMap((name) => [[name, MAP_LIMIT], [name, 2]] as const))('%s, table limit %i', async (name, limit) => {
    const list = await valueCountsOnClock(compact.get(name) as ColumnArray, workClock(), () => false, limit)
    expect(valueCountLists(list)).toEqual(valueCounts(plain[name] as ParquetValue[]))
    expectKeysFound(list, ['absent', 12345, 'v1 '])
  })
})

describe('searching texts kept as bytes', () => {
  const searches = ['', 'V1', 'v3', 'null', 'NULL', '∅', 'x\u0001', '2\u0002', 'zzz', 'ä', '東', 'row-1', 'W-3ab', 'b', '-8AB']
  it.each(['texts', 'collationTies', 'cased'])('%s: finds what the written texts find', async (name) => {
    for (const limit of [MAP_LIMIT, 2]) {
      const list = await valueCountsOnClock(compact.get(name) as ColumnArray, workClock(), () => false, limit)
      expect(list.searchTexts).toBeDefined()
      const written: ValueCounts = { ...list, searchTexts: undefined }
      const finding = searches.filter((search) => {
        const bytes = matchingValueIndices(list, search)
        expect(bytes, search).toEqual(matchingValueIndices(written, search))
        return bytes.length > 0 && bytes.length < list.size
      })
      expect(finding.length).toBeGreaterThan(1)
      // A stretch at a time, as the menu searches.
      expect(matchingValueIndices(list, 'V', 3, 5)).toEqual(matchingValueIndices(written, 'V', 3, 5))
    }
  })
})

describe('filters on keys over texts kept as bytes', () => {
  const keySets: FilterKey[][] = [[null], ['null'], ['v3', '', 'äpfel', 3, 'x1'], ['x\u00011', 'x2\u0002'], []]
  // "in" compares value keys: an absent value meets null, other kinds no text.
  const inOperand = [undefined, new Date(0), 1.5, 'v3'] as unknown as FilterKey[]
  const cases = [...keySets.flatMap((keys) => [['one_of', keys], ['none_of', keys], ['in', keys]] as const), ['in', inOperand] as const]
  it.each(cases)('%s %j', async (operator, keys) => {
    for (const column of ['texts', 'collationTies']) {
      const filters: FilterSpec[] = [{ column, operator, value: keys }]
      const rows = await filterRows(ROWS, filters, (name) => compact.get(name), workClock())
      expect(Array.from(rows ?? [])).toEqual(applyFilters(ROWS, filters, plain))
    }
  })
})

describe('a column past the table limit', () => {
  it('lists DuckDB’s GROUP BY counts in the column’s order, finds its keys and filters out one', async () => {
    const rows = 150_000
    const text = `CASE WHEN i % 17 = 0 THEN NULL WHEN i % 19 = 0 THEN 'null' ELSE 'k' || (i * 7919 % 90000) END`
    const { path, bytes } = await duck.write('wide', `SELECT ${text} AS t FROM range(${rows}) t(i)`)
    const store = createTableDataStore({ data: bytes })
    await waitForState(store, ready)
    const list = await store.getUniqueValues('t')
    const reader = await duck.connection.runAndReadAll(`SELECT t, count(*)::INTEGER FROM read_parquet('${path}') GROUP BY t`)
    const expected = new Map(reader.getRows().map(([key, count]) => [key as string | null, count as number]))
    expect(list.size).toBeGreaterThan(MAP_LIMIT)
    expect(list.size).toBe(expected.size)
    // Gathered, then compared once: ninety thousand expectations would take seconds.
    const wrong: string[] = []
    for (let i = 0; i < list.size; i++) {
      if (list.countAt(i) !== expected.get(list.keyAt(i) as string | null)) wrong.push(`count of ${String(list.keyAt(i))}`)
      if (i > 0 && compareForSort(list.valueAt(i - 1), list.valueAt(i)) >= 0) wrong.push(`order at ${i}`)
    }
    expect(wrong).toEqual([])
    expect(list.keyAt(list.size - 1)).toBeNull()
    for (let i = 0; i < list.size; i += 997) expect(list.indexOfKey(list.keyAt(i))).toBe(i)
    for (const key of [null, 'null', 'k0', 'k89999']) expect(list.keyAt(list.indexOfKey(key))).toBe(key)
    for (const key of ['k90000', 'k', 7, 'null ']) expect(list.indexOfKey(key)).toBe(-1)

    store.setFilter({ column: 't', operator: 'none_of', value: ['k5', null] })
    const state = await waitForState(store, computed)
    const kept = await duck.connection.runAndReadAll(`SELECT count(*)::INTEGER FROM read_parquet('${path}') WHERE t IS NOT NULL AND t <> 'k5'`)
    expect(state.filteredRowCount).toBe(kept.getRows()[0]?.[0])
    store.dispose()
  })

  it('takes a search’s values out as text keys, reopens on them and changes them, as DuckDB counts the rows', async () => {
    const rows = 150_000
    const text = `CASE WHEN i % 17 = 0 THEN NULL WHEN i % 19 = 0 THEN 'null' ELSE 'k' || (i * 7919 % 90000) END`
    const { path, bytes } = await duck.write('keys', `SELECT ${text} AS t, i % 3 AS g FROM range(${rows}) t(i)`)
    const count = async (where: string) =>
      (await duck.connection.runAndReadAll(`SELECT count(*)::INTEGER FROM read_parquet('${path}') WHERE ${where}`)).getRows()[0]?.[0]
    const store = createTableDataStore({ data: bytes })
    await waitForState(store, ready)
    const list = await store.getUniqueValues('t')
    // Every value holding "k1" unchecked, as "Select none" does with a search's values.
    const found = Uint32Array.from(matchingValueIndices(list, 'k1'))
    const unchecked = selectionWith(ALL_SELECTED, list, found, false)
    const applied = await applySelection('t', list, unchecked)
    if (applied.kind !== 'set') throw new Error('expected a filter')
    expect(applied.filter.operator).toBe('none_of')
    const keys = applied.filter.value
    if (!isTextKeys(keys)) throw new Error('expected text keys')
    expect([keys.count, keys.withNull]).toEqual([found.length, false])
    store.setFilter(applied.filter)
    const withoutK1 = `t IS NULL OR NOT contains(t, 'k1')`
    expect((await waitForState(store, computed)).filteredRowCount).toBe(await count(withoutK1))

    // Reopened on the filter: the same values checked, by the keys' bytes.
    const reopened = await initialSelection(applied.filter)
    const wrong: number[] = []
    for (let i = 0; i < list.size; i++) {
      const key = list.keyAt(i)
      if (isSelected(reopened, key, i) !== !(typeof key === 'string' && key.includes('k1'))) wrong.push(i)
    }
    expect(wrong).toEqual([])
    expect(await applySelection('t', list, reopened)).toEqual(applied)
    // One more value and the nulls unchecked, one found value checked again.
    let changed = toggledSelection(reopened, 'k5', list.indexOfKey('k5'))
    changed = toggledSelection(changed, null, list.indexOfKey(null))
    changed = toggledSelection(changed, 'k1', list.indexOfKey('k1'))
    const again = await applySelection('t', list, changed)
    if (again.kind !== 'set') throw new Error('expected a filter')
    expect(isTextKeys(again.filter.value)).toBe(true)
    store.setFilter(again.filter)
    const changedRows = `t IS NOT NULL AND t <> 'k5' AND (t = 'k1' OR NOT contains(t, 'k1'))`
    expect((await waitForState(store, computed)).filteredRowCount).toBe(await count(changedRows))
    // Reopened once more, the nulls checked again.
    const nullsBack = await applySelection('t', list, toggledSelection(await initialSelection(again.filter), null, list.indexOfKey(null)))
    if (nullsBack.kind !== 'set') throw new Error('expected a filter')
    store.setFilter(nullsBack.filter)
    const withNulls = `t IS NULL OR (t <> 'k5' AND (t = 'k1' OR NOT contains(t, 'k1')))`
    expect((await waitForState(store, computed)).filteredRowCount).toBe(await count(withNulls))
    // Grouped by the column too, its texts become values: the same rows by the same keys.
    store.setGroups([{ column: 't' }])
    expect((await waitForState(store, computed)).filteredRowCount).toBe(await count(withNulls))
    store.dispose()
  })
})

describe('a column of lists through the store', () => {
  it('groups, filters by keys and lists its values as DuckDB counts them, over row groups', async () => {
    const rows = 20_000
    const { path, bytes } = await duck.write('lists', `SELECT [j::INTEGER FOR j IN range((hash(i * 13) % 4)::BIGINT)] AS tags,
      CASE WHEN i % 9 = 0 THEN NULL ELSE [(i % 3)::INTEGER] END AS one FROM range(${rows}) t(i)`, 3000)
    const store = createTableDataStore({ data: bytes })
    await waitForState(store, ready)
    const counts = async (column: string) => {
      const reader = await duck.connection.runAndReadAll(`SELECT to_json(${column})::VARCHAR, count(*)::INTEGER FROM read_parquet('${path}') GROUP BY ALL`)
      return new Map(reader.getRows().map(([key, count]) => [key === null ? null : String(key).replaceAll(' ', ''), count as number]))
    }
    for (const column of ['tags', 'one']) {
      const expected = await counts(column)
      store.setGroups([{ column }])
      const grouped = await waitForState(store, computed)
      const sizes = new Map(Array.from({ length: grouped.groups.length }, (_, g) => [
        filterKeyOf(grouped.groups.keyAt(g)), (grouped.groups.starts[g + 1] as number) - (grouped.groups.starts[g] as number)]))
      expect(sizes).toEqual(expected)
      store.setGroups([])
      const list = await store.getUniqueValues(column)
      expect(new Map(Array.from({ length: list.size }, (_, i) => [list.keyAt(i), list.countAt(i)]))).toEqual(expected)
      store.setFilter({ column, operator: 'one_of', value: ['[0]', '[0,1]', null] })
      const filtered = await waitForState(store, computed)
      expect(filtered.filteredRowCount).toBe((expected.get('[0]') ?? 0) + (expected.get('[0,1]') ?? 0) + (expected.get(null) ?? 0))
      store.clearFilters()
      await waitForState(store, computed)
    }
    store.dispose()
  })
})
