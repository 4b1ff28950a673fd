// The key-based sort, filter and grouping against the pipeline's own rules
// (sortRowComparator, applyFilters, computeGroups, distinctValues) on columns
// full of edge values: every kind, nulls and absent values, NaN, -0, the
// 64-bit extremes, invalid date-times, accents, case and scripts the
// collation table does not cover.

import { describe, expect, it } from 'vitest'
import type { ParquetValue } from '../../parquet/types'
import { packedColumn, pagedOf, pagedToArray } from '../access'
import { NO_TEXT, spanColumn } from '../access/spanTexts'
import type { ColumnArray } from '../access'
import { allRows, asyncMergeSort, filterRows, groupRows, mergeSorted, sortDisplayOrder } from '../controller'
import { valueCountsOnClock } from '../controller/valueCounts'
import { workClock } from '../controller/workClock'
import { applyFilters, computeGroups, groupInfos, sortRowComparator, valueCountLists, valueCounts } from '../pipeline'
import type { FilterSpec, Grouping, SortSpec } from '../pipeline'
import type { ColumnLookup } from '../controller/sortOrder'

const texts = ['apple', 'Apple', 'äpfel', 'Äpfel', 'Zebra', 'zebra', 'éclair', 'eclair', 'Eclair', '10', '9', 'a10', 'a9', 'ß', 'ss',
  'straße', 'strasse', 'Ölig', 'olig', 'œuvre', 'naïve', 'naive', '', ' x', '-x', 'x-', 'x', 'æon', 'aeon', 'co-op', 'coop', 'a b', 'ab']
const scripts = ['Ωmega', 'ωmega', '東京', 'Москва', 'москва', 'x\u0301', 'x']

const columns: Record<string, ArrayLike<ParquetValue>> = {
  float: [3, -0, 0, NaN, null, Infinity, -Infinity, 1e-300, -5.5, undefined, NaN, 3, 2, -0, 0.1 + 0.2, 0.3],
  packedFloat: Float64Array.from([3, -0, 0, NaN, Infinity, -Infinity, 1e-300, -5.5, NaN, 3, 2, -0, 0.1 + 0.2, 0.3, -1e308, 7]),
  packedInt: BigInt64Array.from([-(2n ** 63n), 2n ** 63n - 1n, 0n, -1n, 5n, 5n, 1n, -(2n ** 32n), 2n ** 32n, 0n, 4n, 3n, 2n, -2n, 9n, 5n]),
  bigint: [-(2n ** 63n), null, 2n ** 63n - 1n, 0n, -1n, 5n, undefined, 5n, 2n ** 31n, -(2n ** 31n), 0n, 7n, null, 1n, 2n, 3n],
  unsigned: [2n ** 64n - 1n, 0n, 2n ** 63n, null, 1n, 2n ** 63n - 1n, 2n ** 63n, 5n, 0n, undefined, 9n, 8n, 7n, 6n, 5n, 4n],
  boolean: [true, false, null, true, undefined, false, false, true, true, null, false, true, false, false, true, true],
  date: [new Date(5), new Date(NaN), null, new Date(-86400000), new Date(5), new Date(0), undefined, new Date(1e12), new Date(NaN),
    new Date(3), new Date(-1), new Date(2), new Date(5), null, new Date(8.64e15), new Date(-8.64e15)],
  text: texts.slice(0, 16),
  textNulls: [null, ...texts.slice(16, 23), undefined, ...texts.slice(23, 30)],
  scripts: [...scripts, ...texts.slice(0, 9)],
  textLike: ['1,2', new Uint8Array([1, 2]), [1, 2], { a: 1 }, 'b', [null, 'a'], ',a', new Uint8Array([]), '', null, { z: 2 }, [], 'B', 'a', [[1], 2], '[record]'],
  mixed: [1, '1', 2n, '10', 9, 'a', true, null, new Date(0), 0.5, '0.5', false, 'true', 10, 2, '2'],
  empty: new Array(16).fill(null),
  // Whole days, and whole numbers too far apart for one 32-bit offset.
  days: [3, null, -2, 0, 3, 19000, -25000, undefined, 1, 1, 2, 40000, -1, 0, 5, 7].map((d) => (typeof d === 'number' ? new Date(d * 86400000) : d)),
  wideWhole: [0, 2 ** 40, -5, null, 2 ** 32, -(2 ** 33), 7, 7, -0, 1e15, 3, undefined, 2, 1, -1, 0],
  // Already ordered (with ties), strictly reversed, and reversed with ties.
  rising: Float64Array.from([1, 1, 2, 3, 3, 3, 4, 5, 6, 6, 7, 8, 9, 9, 10, 11]),
  falling: BigInt64Array.from(Array.from({ length: 16 }, (_, i) => BigInt(100 - i))),
  fallingTies: [9, 9, 8, 8, 7, 6, 6, 5, 4, 4, 3, 2, 2, 1, 0, 0],
  // Repeats among texts the collation calls equal yet are not the same text (é and e + accent, a control character).
  repeats: ['b', null, 'null', 'é', 'b', undefined, 'e\u0301', 'null', 'a\u0001', 'a', null, 'é', 'b', 'a', 'e\u0301', 'a\u0001'],
  // Whole numbers (a key of few values, counted into place) where 0 and −0 tie yet group apart.
  zeros: [0, -0, 1, null, -0, 0, 2, 1, -0, 3, undefined, 0, 2, -0, 1, 0],
  lists: [[1, 2], null, [1, 2], [], ['1', '2'], [2], [1, 2], [], [null], ['null'], [2], undefined, ['1', '2'], [[1]], [null], [1]],
}

const rowCount = 16
const names = Object.keys(columns)

/** A whole column as the controller holds it: packed number arrays kept packed. */
function asColumn(values: ArrayLike<ParquetValue>): ColumnArray {
  if (values instanceof Float64Array || values instanceof BigInt64Array || values instanceof BigUint64Array) return packedColumn(values)
  return pagedOf(values)
}

const held = new Map(names.map((name) => [name, asColumn(columns[name] as ArrayLike<ParquetValue>)]))
const columnOf = (name: string) => held.get(name)
const clock = () => workClock()

async function ours(sorts: SortSpec[]): Promise<number[]> {
  return Array.from(await sortDisplayOrder(await allRows(rowCount, clock()), sorts, columnOf, clock(), () => false))
}

function reference(sorts: SortSpec[]): number[] {
  return Array.from({ length: rowCount }, (_, i) => i).sort(sortRowComparator(sorts, columns))
}

/** Sorts one column of `values` held as `column`, in each direction in turn, and expects sortRowComparator's order. */
async function expectColumnOrder(column: ColumnArray, values: ParquetValue[], directions: readonly ('asc' | 'desc')[]): Promise<void> {
  const count = values.length
  for (const direction of directions) {
    const sorts: SortSpec[] = [{ column: 'v', direction }]
    const sorted = await sortDisplayOrder(await allRows(count, clock()), sorts, () => column, clock(), () => false)
    const expected = Array.from({ length: count }, (_, i) => i).sort(sortRowComparator(sorts, { v: values }))
    expect(Array.from(sorted)).toEqual(expected)
  }
}

describe('sorting by keys gives the order of sortRowComparator', () => {
  it.each(names.flatMap((column) => [[column, 'asc'], [column, 'desc']] as const))('%s %s', async (column, direction) => {
    const sorts: SortSpec[] = [{ column, direction }]
    expect(await ours(sorts)).toEqual(reference(sorts))
  })

  it.each([
    [['boolean', 'desc'], ['float', 'asc']],
    [['text', 'asc'], ['bigint', 'desc'], ['date', 'asc']],
    [['empty', 'asc'], ['textNulls', 'desc'], ['packedInt', 'asc']],
    [['unsigned', 'desc'], ['boolean', 'asc']],
    [['missing', 'asc'], ['packedFloat', 'desc']],
  ] as [string, 'asc' | 'desc'][][])('%j then %j …', async (...keys) => {
    const sorts = keys.map(([column, direction]) => ({ column, direction }))
    expect(await ours(sorts)).toEqual(reference(sorts))
  })

  it('sorts a filtered subset, ties in file order', async () => {
    const subset = Uint32Array.from([1, 4, 5, 7, 8, 11, 15])
    const sorts: SortSpec[] = [{ column: 'packedInt', direction: 'desc' }]
    const expected = Array.from(subset).sort(sortRowComparator(sorts, columns))
    expect(Array.from(await sortDisplayOrder(subset, sorts, columnOf, clock(), () => false))).toEqual(expected)
  })

  it('ranks many distinct texts with accents and case as the collator does', async () => {
    const count = 101000 // above the distinct-text probe, so rows are ranked directly
    // All covered by the collation table: primary weights first, the collator within primary classes.
    const prefixes = ['', 'É', 'é', 'e', 'E', 'ss', 'Ø', 'ø', 'o', 'O']
    const values = Array.from({ length: count }, (_, i) => `${prefixes[i % prefixes.length]}${(i * 7919) % 100003}${i % 3 === 0 ? 'a' : 'A'}`)
    // Two pages of values: reads cross a page boundary.
    await expectColumnOrder(asColumn(values), values, ['asc'])
  })

  it.each([
    ['unique prefixes', (i: number) => `${String((i * 7919) % 100003).padStart(12, 'k')}y${i % 2 ? 'x\u0301' : 'æ\u00ad'}${i % 5}`],
    ['shared prefixes', (i: number) => `prefix-same-${i % 50}${i % 2 ? 'x\u0301' : 'ß'}${i % 7}`],
    ['a joining mark right after the prefix', (i: number) => `${String(i).padStart(12, 'z')}\u0301${i % 3}`],
    ['a joining mark right after a later round', (i: number) => `prefix-same-${String(i % 9000).padStart(4, '0')}\u0301${i % 3}`],
  ])('ranks texts with characters the weights do not cover past the twelfth as the collator does: %s', async (_, text) => {
    const count = 70000
    const values = Array.from({ length: count }, (_, i) => text(i))
    await expectColumnOrder(asColumn(values), values, ['asc', 'desc'])
  })

  it('ranks identifiers of a few characters, packed into one key word, as the collator does', async () => {
    const count = 101000
    // Sixteen weights (four letters, "-", digits, the end of a short text) and
    // seven places that differ within the prefix: keys packed four bits a place.
    // Case and accents differ only past the primary level; many texts repeat.
    const heads = ['name', 'NAME', 'Name', 'namé']
    const values = Array.from({ length: count }, (_, i) => {
      const tail = i % 3 === 0 ? '' : `-${(i * 31) % 1000}`
      return `${heads[i % heads.length]}-${(i * 7919) % 50021}${tail}`
    })
    // One column for both directions: the second sort uses what the first kept.
    await expectColumnOrder(asColumn(values), values, ['asc', 'desc', 'asc'])
  })
})

/** ASCII texts held as bytes, as a whole-column read may keep them: two stores, nulls as NO_TEXT. */
function spanColumnOf(values: (string | null)[]): ColumnArray {
  const half = values.length >> 1
  const stores: Uint8Array[] = []
  const bases = [0]
  const starts = new Uint32Array(values.length)
  for (const [from, to] of [[0, half], [half, values.length]] as const) {
    const part = values.slice(from, to)
    const store = new Uint8Array(part.reduce((sum, text) => sum + 4 + (text?.length ?? 0), 3))
    let at = 3 // not at 0, as in a page after its levels
    const base = bases[bases.length - 1] as number
    for (const [k, text] of part.entries()) {
      if (text === null) {
        starts[from + k] = NO_TEXT
        continue
      }
      new DataView(store.buffer).setUint32(at, text.length, true)
      at += 4
      starts[from + k] = base + at
      for (let c = 0; c < text.length; c++) store[at++] = text.charCodeAt(c)
    }
    stores.push(store)
    bases.push(base + store.length + 1)
  }
  return spanColumn({ length: values.length, starts, stores, bases })
}

describe('sorting texts kept as bytes', () => {
  it.each([
    ['identifiers with case pairs and long shared beginnings, no null', (i: number) =>
      i % 4 === 0 ? `Row-${i % 5000}` : i % 4 === 1 ? `row-${i % 5000}` : `a shared beginning-${(i * 7919) % 40009}`],
    ['nulls and empty texts among them', (i: number) => (i % 5 === 0 ? null : i % 7 === 0 ? '' : `k${(i * 31) % 9973}`)],
    ['control characters the weights do not cover', (i: number) => `x${i % 3 === 0 ? '\t' : '\u0001'}${(i * 13) % 2003}`],
  ])('%s, as the collator orders them', async (_, text) => {
    const count = 70000
    const values = Array.from({ length: count }, (_, i) => text(i))
    const column = spanColumnOf(values)
    await expectColumnOrder(column, values, ['asc', 'desc'])
    expect(pagedToArray(column)).toEqual(values)
  })
})

/** groupRows' grouping equals the pipeline's, and its rows are the order's rows at the grouped places. */
async function expectGrouping(order: Uint32Array, lookup: ColumnLookup, column: string, expected: Grouping | null): Promise<void> {
  // Taken before grouping, which may take over an order of every row.
  const rows = Array.from(order)
  const grouping = await groupRows(order, [{ column }], lookup, clock(), () => false)
  expect(grouping && groupInfos(grouping.groups)).toEqual(expected && groupInfos(expected.groups))
  expect(Array.from(grouping?.positions ?? [])).toEqual(Array.from(expected?.positions ?? []))
  expect(Array.from(grouping?.rows ?? [])).toEqual(Array.from(expected?.positions ?? [], (place) => rows[place]))
}

describe('filters and groups match the pipeline', () => {
  const filterCases: FilterSpec[][] = [
    [{ column: 'mixed', operator: 'in', value: ['1', '2', 'true', 'null'] }],
    [{ column: 'text', operator: 'in', value: [] }],
    [{ column: 'float', operator: 'gt', value: 0 }, { column: 'boolean', operator: 'is_not_null' }],
    [{ column: 'textNulls', operator: 'contains', value: 'X' }, { column: 'missing', operator: 'eq', value: 1 }],
    [{ column: 'missing', operator: 'is_null' }],
  ]
  it.each(filterCases)('%j', async (...filters) => {
    const expected = applyFilters(rowCount, filters, columns)
    const rows = await filterRows(rowCount, filters, columnOf, clock())
    expect(rows && Array.from(rows)).toEqual(expected)
  })

  it('tests rows in slices within pages of values, on columns of several pages', async () => {
    // Three pages and a part: slices must read each value from its own page.
    const rows = 3 * 65_536 + 123
    const many: Record<string, ParquetValue[]> = {
      word: Array.from({ length: rows }, (_, i) => (i % 5 === 0 ? null : `w${(i * 7919) % 1000}`)),
      score: Array.from({ length: rows }, (_, i) => (i % 3 === 0 ? null : (i * 31) % 97)),
    }
    const lookup = (name: string) => (name in many ? pagedOf(many[name] as ParquetValue[]) : undefined)
    for (const filters of [
      [{ column: 'word', operator: 'contains', value: '9' }],
      [{ column: 'word', operator: 'contains', value: '1' }, { column: 'score', operator: 'gt', value: 40 }],
    ] satisfies FilterSpec[][]) {
      const expected = applyFilters(rows, filters, many)
      expect(expected?.length).toBeGreaterThan(1000)
      expect(Array.from((await filterRows(rows, filters, lookup, clock())) ?? [])).toEqual(expected)
    }
  })

  it('reports no filters as null, meaning every row', async () => {
    expect(await filterRows(rowCount, [], columnOf, clock())).toBeNull()
  })

  // Every row in file order (the column's own ranking may serve), a filtered subset, and a sorted order.
  const orders = {
    'every row': () => allRows(rowCount, clock()),
    filtered: async () => Uint32Array.from([0, 1, 2, 4, 5, 6, 8, 9, 11, 12, 13, 14, 15]),
    sorted: async () => sortDisplayOrder(await allRows(rowCount, clock()), [{ column: 'float', direction: 'desc' }], columnOf, clock(), () => false),
  }
  it.each(names.flatMap((column) => Object.keys(orders).map((kind) => [column, kind] as [string, keyof typeof orders])))(
    'groups by %s over %s as computeGroups does',
    async (column, kind) => {
      const order = await orders[kind]()
      const expected = computeGroups(order, [{ column }], columns)
      await expectGrouping(order, columnOf, column, expected)
    },
  )

  it.each([
    ['with nulls', (i: number) => (i % 5 === 0 ? null : `k${(i * 31) % 7}`)],
    ['the collation calls equal', (i: number) => (i % 3 === 0 ? 'a\u0001' : i % 3 === 1 ? 'a' : 'A')],
  ])('groups texts kept as bytes, %s', async (_, text) => {
    const values = Array.from({ length: 200 }, (_, i) => text(i))
    const column = spanColumnOf(values)
    for (const order of [await allRows(values.length, clock()), Uint32Array.from({ length: 150 }, (_, i) => (i * 7) % 200)]) {
      await expectGrouping(order, () => column, 'v', computeGroups(order, [{ column: 'v' }], { v: values }))
    }
  })

  it.each([300, 70_000])('groups %i distinct values, the group numbers widening as they appear', async (distinct) => {
    const count = distinct + 500
    // 7,919 is prime to both counts: every value turns up, in a scattered order.
    const values = Array.from({ length: count }, (_, i) => (i * 7919) % distinct)
    const column = asColumn(values)
    const order = Uint32Array.from({ length: count }, (_, i) => count - 1 - i)
    const expected = computeGroups(order, [{ column: 'v' }], { v: values })
    expect(expected?.groups.length).toBe(distinct)
    await expectGrouping(order, () => column, 'v', expected)
  })

  // Both ways of counting: a map of few values, and runs in sort order once the map would grow past its limit.
  it.each(names)('value counts of %s', async (column) => {
    const values = columns[column] as ArrayLike<ParquetValue>
    const column_ = held.get(column) as ColumnArray
    const expected = valueCounts(values)
    expect(valueCountLists(await valueCountsOnClock(column_, clock(), () => false))).toEqual(expected)
    expect(valueCountLists(await valueCountsOnClock(column_, clock(), () => false, 2))).toEqual(expected)
  })
})

describe('asyncMergeSort', () => {
  const compare = (a: { key: number }, b: { key: number }) => a.key - b.key
  const items = Array.from({ length: 120001 }, (_, i) => ({ key: (i * 7919) % 1000, at: i }))

  it('sorts stably across 50,000-row slices', async () => {
    const sorted = await asyncMergeSort(items, compare)
    expect(sorted).toEqual(items.slice().sort(compare))
  })

  it('returns the input unchanged when cancelled', async () => {
    let calls = 0
    const sorted = await asyncMergeSort(items, compare, () => ++calls > 2)
    expect(sorted).toBe(items)
  })

  it('merges taking from the first list on ties', () => {
    const a = [{ key: 1, at: 0 }, { key: 2, at: 1 }]
    const b = [{ key: 1, at: 2 }, { key: 3, at: 3 }]
    expect(mergeSorted(a, b, compare).map((item) => item.at)).toEqual([0, 2, 1, 3])
    expect(mergeSorted([], [], compare)).toEqual([])
  })
})
