// Whole columns held compactly (numbers with a null mask, booleans as bytes,
// dictionary codes, lists with the texts they order by) sort and filter
// exactly as the same values held one by one.
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { readyDecompressors } from '../../parquet/codecs'
import { memoryByteSource } from '../../parquet/source'
import type { ParquetValue } from '../../parquet/types'
import { pagedOf, pagedToArray, readWholeColumns } from '../access'
import type { ColumnArray } from '../access'
import { allRows, filterRows } from '../controller/filterRows'
import { groupRows } from '../controller/groupRows'
import { computeGroups, filterPredicate, groupInfos, valueCountLists, valueCounts } from '../pipeline'
import { valuesOfColumn } from '../access/compactColumn'
import { listSortSpans, type ListChunk } from '../access/listTexts'
import { spanTextAt, spanTextsOf } from '../access/spanTexts'
import { valueCountsOnClock } from '../controller/valueCounts'
import { sortDisplayOrder } from '../controller/sortOrder'
import { workClock } from '../controller/workClock'
import { filterKeyOf } from '../pipeline/filterKey'
import type { FilterSpec } from '../pipeline'
import { duckFiles } from './controllerFixtures'
import type { DuckFiles } from './controllerFixtures'

/** Keys no row holds, of every kind, more than one plain set of keys takes at once. */
const manyAbsentKeys = Array.from({ length: 70_000 }, (_, i) => (i % 3 === 0 ? -1e12 - i : i % 3 === 1 ? `absent-${i}` : BigInt(-1e12) - BigInt(i)))

const SELECT = `SELECT
  CASE WHEN i % 7 = 0 THEN NULL ELSE (hash(i) % 50)::INTEGER - 25 END AS n,
  CASE WHEN i % 5 = 0 THEN NULL ELSE i % 3 = 0 END AS b,
  CASE WHEN i % 11 = 0 THEN NULL ELSE 'c' || (hash(i * 3) % (3 + i // 700)) END AS c,
  CASE i % 9 WHEN 0 THEN NULL WHEN 1 THEN 'NaN'::DOUBLE WHEN 2 THEN -0.0 ELSE (hash(i) % 100)::DOUBLE / 8 END AS d,
  CASE WHEN i % 4 = 0 THEN NULL ELSE TIMESTAMP '1969-12-31 23:59:00' + to_microseconds((hash(i) % 1000)::BIGINT) END AS t,
  CASE i % 6 WHEN 0 THEN NULL WHEN 1 THEN [] WHEN 2 THEN [NULL] ELSE [(hash(i) % 30)::INTEGER - 10, NULL, i % 4] END AS l,
  (hash(i) % 40)::BIGINT - 20 AS big,
  hash(i) % 30 + 18446744073709551000 AS ubig,
  CASE i % 5 WHEN 0 THEN 'NaN'::DOUBLE WHEN 1 THEN -0.0 ELSE (hash(i) % 40)::DOUBLE / 4 END AS dbl,
  -- Lists whose keys meet: NaN and infinity are written null, -0 as 0.
  CASE i % 5 WHEN 0 THEN ['NaN'::DOUBLE, -0.0] WHEN 1 THEN [0.0, NULL] WHEN 2 THEN ['Infinity'::DOUBLE] WHEN 3 THEN [NULL] ELSE [(hash(i) % 4)::DOUBLE / 2] END AS fl,
  -- 64-bit items: keys made row by row.
  -- Texts the collation orders as ties, and whole numbers beside a -0.
  CASE i % 5 WHEN 0 THEN 'a' WHEN 1 THEN 'A' WHEN 2 THEN NULL WHEN 3 THEN 'b' ELSE 'a' || chr(1) END AS ct,
  CASE WHEN i % 13 = 0 THEN NULL WHEN i = 2990 THEN -0.0 ELSE (i % 7)::DOUBLE - 3 END AS w,
  CASE i % 4 WHEN 0 THEN [(i % 3)::BIGINT] WHEN 1 THEN [NULL, 1::BIGINT] WHEN 2 THEN NULL ELSE [] END AS bl,
  -- 32-bit items written as digits: every length, the extremes of both kinds.
  CASE i % 3 WHEN 0 THEN [-2147483648, 2147483647, 0] WHEN 1 THEN [(hash(i) % 2000000000)::INTEGER - 1000000000, 1000000000]
    ELSE [9, 10, 99, 100, -9, -10, (hash(i) % 100000)::INTEGER] END AS xl,
  [4294967295::UINTEGER, (hash(i) % 4294967296)::UINTEGER, 1000000000::UINTEGER] AS ul,
  -- No null element, but -0 and 0 written alike, and NaN and infinity, whose keys meet.
  CASE i % 5 WHEN 0 THEN [-0.0, 1.5] WHEN 1 THEN [0.0, 1.5] WHEN 2 THEN ['NaN'::DOUBLE] WHEN 3 THEN ['Infinity'::DOUBLE] ELSE [(i % 4)::DOUBLE] END AS zl,
  -- Finite doubles: their texts are those of their keys, -0 and 1e21 too.
  [(i % 7)::DOUBLE / 4, CASE WHEN i % 2 = 0 THEN -0.0 ELSE 1e21 END] AS dl,
  -- More entries than codes of a byte tell apart.
  CASE WHEN i % 19 = 0 THEN NULL ELSE 'w' || (hash(i) % CASE WHEN i < 2048 THEN 300 ELSE 20 END) END AS cw,
  -- 64-bit integers at the edges of 32 bits, held in them; then others just past them, from a later row group on.
  CASE i % 7 WHEN 0 THEN NULL WHEN 1 THEN -2147483648 WHEN 2 THEN 2147483647 WHEN 3 THEN -1 ELSE (hash(i) % 40)::BIGINT - 20 END AS bi,
  CASE WHEN i = 2500 THEN 2147483648 WHEN i = 2600 THEN -2147483649 ELSE (hash(i) % 40)::BIGINT - 20 END AS bw
FROM range(3000) t(i)`
const NAMES = ['n', 'b', 'c', 'd', 't', 'l', 'big', 'ubig', 'dbl', 'fl', 'bl', 'ct', 'w', 'xl', 'ul', 'zl', 'dl', 'cw', 'bi', 'bw']

let duck: DuckFiles
const compact = new Map<string, ColumnArray>()
const boxed = new Map<string, ColumnArray>()

beforeAll(async () => {
  await readyDecompressors()
  duck = await duckFiles()
  const { bytes } = await duck.write('compact', SELECT, 1000)
  const read = await readWholeColumns(memoryByteSource(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength)), NAMES)
  for (const [name, column] of read) {
    compact.set(name, column)
    // The same values, one by one: no compact parts.
    boxed.set(name, pagedOf<ParquetValue>(pagedToArray(column)) as ColumnArray)
  }
})
afterAll(() => duck.close())

it('reads every column in its compact form', () => {
  const form = (name: string) => {
    const column = compact.get(name) as ColumnArray
    if (column.packed) return `${column.nulls ? 'masked' : 'packed'} ${column.packed.constructor.name}${column.bigints === true ? ' of bigints' : ''}`
    return column.flags ? 'flags' : column.codes ? `codes ${column.codes.constructor.name}` : column.sortTexts ? 'list' : 'other'
  }
  // 32-bit integers keep their four bytes.
  // 64-bit integers (timestamps among them) that fit 32 bits are held in them.
  expect(NAMES.map(form)).toEqual(['masked Int32Array', 'flags', 'codes Uint8Array', 'masked Float64Array', 'masked Int32Array of bigints', 'list', 'packed Int32Array of bigints',
    'packed BigUint64Array', 'packed Float64Array', 'list', 'list', 'codes Uint8Array', 'masked Float64Array', 'list', 'list', 'list', 'list', 'codes Uint32Array',
    'masked Int32Array of bigints', 'packed BigInt64Array'])
})

// A set holds −0 as 0 and every NaN as one key; a column's −0, 0 and NaNs of any bits meet them so.
it.each(['d', 'dbl', 'w', 'n'])('filters numbers of column %s by 0, −0, NaN and null as a set of keys does', async (name) => {
  const values = pagedToArray(boxed.get(name) as ColumnArray)
  for (const keys of [[0], [-0], [NaN, 1.25], [null, -3]]) {
    for (const operator of ['one_of', 'none_of'] as const) {
      const filter: FilterSpec = { column: name, operator, value: keys as ParquetValue }
      const ours = Array.from((await filterRows(values.length, [filter], (n) => compact.get(n), workClock())) ?? [])
      const passes = filterPredicate(filter)
      expect(ours, `${operator} ${keys}`).toEqual(values.flatMap((value, row) => (passes(value) ? [row] : [])))
    }
  }
})

describe.each(NAMES)('column %s', (name) => {
  const rows = 3000
  it.each(['asc', 'desc'] as const)('sorts %s as its values do', async (direction) => {
    const order = async (columns: Map<string, ColumnArray>) =>
      Array.from(await sortDisplayOrder(await allRows(rows, workClock()), [{ column: name, direction }], (n) => columns.get(n), workClock(), () => false))
    expect(await order(compact)).toEqual(await order(boxed))
  })

  it('lists its values and counts as its values do', async () => {
    const column = compact.get(name) as ColumnArray
    // As the controller does: only codes and booleans are counted without their values.
    if (column.codes === undefined && column.flags === undefined) await valuesOfColumn(column, async () => {})
    const list = await valueCountsOnClock(column, workClock(), () => false)
    expect(valueCountLists(list)).toEqual(valueCounts(pagedToArray(boxed.get(name) as ColumnArray)))
  })

  it('groups as its values do', async () => {
    const grouped = async (columns: Map<string, ColumnArray>) => {
      const grouping = await groupRows(await allRows(rows, workClock()), [{ column: name }], (n) => columns.get(n), workClock(), () => false)
      return { groups: groupInfos(grouping?.groups ?? { length: 0 } as never), positions: Array.from(grouping?.positions ?? []) }
    }
    const ours = await grouped(compact)
    expect(ours).toEqual(await grouped(boxed))
    expect(ours.groups.length).toBeGreaterThan(1)
  })

  it('groups a part of the rows, in another order, as computeGroups does', async () => {
    const values = pagedToArray(boxed.get(name) as ColumnArray)
    for (const order of [Uint32Array.from({ length: rows }, (_, i) => rows - 1 - i), Uint32Array.from({ length: 1000 }, (_, i) => (i * 7) % rows)]) {
      const expected = computeGroups(order, [{ column: name }], { [name]: values })
      const places = Array.from(order)
      const grouping = await groupRows(order, [{ column: name }], (n) => compact.get(n), workClock(), () => false)
      expect(groupInfos(grouping?.groups ?? { length: 0 } as never)).toEqual(groupInfos(expected?.groups ?? { length: 0 } as never))
      expect(Array.from(grouping?.positions ?? [])).toEqual(Array.from(expected?.positions ?? []))
      expect(Array.from(grouping?.rows ?? [])).toEqual(Array.from(expected?.positions ?? [], (place) => places[place]))
    }
  })

  it('places its groups one at a time, in any order, as it places every row at once', async () => {
    for (const order of [rows, Uint32Array.from({ length: rows }, (_, i) => rows - 1 - i), Uint32Array.from({ length: 1000 }, (_, i) => (i * 7) % rows)]) {
      const all = await groupRows(order, [{ column: name }], (n) => compact.get(n), workClock(), () => false)
      const later = await groupRows(order, [{ column: name }], (n) => compact.get(n), workClock(), () => false, true)
      if (all === null || later === null) throw new Error('not grouped')
      expect(groupInfos(later.groups)).toEqual(groupInfos(all.groups))
      // Booleans, codes and narrow whole numbers are counted, and placed as asked for.
      if (['n', 'b', 'c', 'ct'].includes(name)) expect(later.groups.placeRows).toBeDefined()
      const { starts, length } = later.groups
      const range = (arrays: { rows: Uint32Array; positions: Uint32Array }, g: number) =>
        [arrays.rows, arrays.positions].map((array) => Array.from(array.subarray(starts[g], starts[g + 1])))
      // Asked with no rows to scan, it tells whether a place is placed and places nothing (the grid's row numbers ask so).
      const lastPlace = (starts[length] as number) - 1
      if (later.groups.placeRows !== undefined && lastPlace > 0) {
        expect(later.groups.placeRows(lastPlace, lastPlace + 1, 0)).toBe(false)
        expect(later.groups.placeRows(lastPlace, lastPlace + 1, 0)).toBe(false)
      }
      // One place of the last group places all of it; then every other group, then the places of all.
      later.groups.placeRows?.(lastPlace, starts[length] as number)
      if (later.groups.placeRows !== undefined) expect(later.groups.placeRows(lastPlace, lastPlace + 1, 0)).toBe(true)
      expect(range(later, length - 1)).toEqual(range(all, length - 1))
      for (let g = 1; g < length; g += 2) later.groups.placeRows?.(starts[g] as number, starts[g + 1] as number)
      later.groups.placeRows?.(0, starts[length] as number)
      expect(Array.from(later.rows)).toEqual(Array.from(all.rows))
      expect(Array.from(later.positions)).toEqual(Array.from(all.positions))
    }
  })

  it('filters as its values do', async () => {
    const values = pagedToArray(boxed.get(name) as ColumnArray)
    const keys = [values[3], values[10], values[0], values[2]].map(filterKeyOf)
    const filters: FilterSpec[] = [
      { column: name, operator: 'one_of', value: keys as ParquetValue },
      { column: name, operator: 'none_of', value: keys as ParquetValue },
      { column: name, operator: 'is_null' },
      { column: name, operator: 'gt', value: values[5] },
      // Past the size of one plain set of keys: taken into a set in slices.
      { column: name, operator: 'one_of', value: [...keys, ...manyAbsentKeys] as ParquetValue },
      { column: name, operator: 'none_of', value: [...manyAbsentKeys, ...keys] as ParquetValue },
    ]
    for (const filter of filters) {
      const kept = async (columns: Map<string, ColumnArray>) => Array.from((await filterRows(rows, [filter], (n) => columns.get(n), workClock())) ?? [])
      const ours = await kept(compact)
      expect(ours, filter.operator).toEqual(await kept(boxed))
      const passes = filterPredicate(filter)
      expect(ours, filter.operator).toEqual(values.flatMap((value, row) => (passes(value) ? [row] : [])))
      if (filter.operator === 'one_of') expect(ours.length).toBeGreaterThan(0)
    }
  })
})

describe('list sort texts', () => {
  it('writes each row as its elements joined, rows met before sharing their bytes', () => {
    // Every list of up to four of 0, 1, 2 and null in a scrambled order, so that lists differing
    // only in a null, a last element or their length meet in the rows remembered; then many
    // distinct lists (slots taken over), a stretch of unique lists that makes the chunk stop
    // looking, and repeats again.
    const lists: (number | null)[][] = []
    const listNulls: number[] = []
    const alphabet = [0, 1, 2, null]
    let seed = 12345
    for (let i = 0; i < 9000; i++) {
      if (i % 97 === 0) {
        lists.push([])
        listNulls.push(1)
        continue
      }
      listNulls.push(0)
      seed = (Math.imul(seed, 1103515245) + 12345) >>> 0
      if (i < 3000) lists.push(Array.from({ length: (seed >>> 8) % 5 }, (_, k) => alphabet[(seed >>> (12 + 2 * k)) & 3]!))
      else if (i < 3700) lists.push([-5, 2 ** 31 - 1])
      else if (i < 4500) lists.push([i % 1500, i % 7])
      else if (i < 8000) lists.push([i])
      else lists.push([1, 2])
    }
    const offsets = new Uint32Array(lists.length + 1)
    lists.forEach((list, i) => (offsets[i + 1] = offsets[i]! + list.length))
    const flat = lists.flat()
    const chunk: ListChunk = {
      form: 'list',
      offsets,
      elements: { form: 'numbers', values: Int32Array.from(flat, (v) => v ?? 0), nulls: Uint8Array.from(flat, (v) => (v === null ? 1 : 0)) },
      nulls: Uint8Array.from(listNulls),
    }
    // Also with two rows remembered: lists of other lengths and nulls meet in one place all the time.
    for (const remembered of [undefined, 2]) {
      const spans = listSortSpans(chunk, undefined, remembered)
      const texts = spanTextsOf(spans)
      const wrong: string[] = []
      for (let i = 0; i < lists.length; i++) {
        const expected = listNulls[i] === 1 ? null : lists[i]!.map((v) => (v === null ? '' : String(v))).join(',')
        if (spanTextAt(texts, i) !== expected) wrong.push(`${i}: ${spanTextAt(texts, i)} for ${expected}`)
      }
      expect(wrong).toEqual([])
      // Shared: rows 3,000 to 3,700 hold one list.
      expect(new Set(Array.from(spans.starts.subarray(3000, 3700)).filter((_, i) => (i + 3000) % 97 !== 0)).size).toBe(1)
    }
  })
})
