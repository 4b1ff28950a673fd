import { describe, expect, it } from 'vitest'
import type { ParquetValue } from '../../parquet/types'
import { computeGroups, distinctValues, NULL_KEY, sortRowComparator } from '../pipeline'
import type { SortSpec } from '../pipeline'

describe('computeGroups', () => {
  it('groups b, a, null, a by key, collapsed, with positions in the order', () => {
    const groups = computeGroups([0, 1, 2, 3], [{ column: 'c' }], { c: ['b', 'a', null, 'a'] })
    expect(groups).toEqual([
      { key: 'a', label: 'a', count: 2, rowIndices: [1, 3], expanded: false },
      { key: 'b', label: 'b', count: 1, rowIndices: [0], expanded: false },
      { key: null, label: NULL_KEY, count: 1, rowIndices: [2], expanded: false },
    ])
  })

  it('gives positions in the order, not file rows', () => {
    // order lists file rows 3, 0, 2: values y, x, y
    const groups = computeGroups([3, 0, 2], [{ column: 'c' }], { c: ['x', 'z', 'y', 'y'] })
    expect(groups.map((g) => [g.label, g.rowIndices])).toEqual([
      ['x', [1]],
      ['y', [0, 2]],
    ])
  })

  it('joins equal numbers of both kinds, keyed by the first met, and keeps texts apart', () => {
    const groups = computeGroups([0, 1, 2, 3, 4], [{ column: 'c' }], { c: [1n, 1, '1', undefined, 'null'] })
    expect(groups.map((g) => [g.key, g.count])).toEqual([
      [1n, 2],
      ['1', 1],
      ['null', 1],
      [undefined, 1],
    ])
  })

  it('orders keys numerically and date-times by time, with NaN after the numbers', () => {
    expect(computeGroups([0, 1, 2, 3], [{ column: 'c' }], { c: [10, NaN, 2, null] }).map((g) => g.key)).toEqual([2, 10, NaN, null])
    const dates = [new Date('2024-02-01T00:00:00Z'), new Date('2023-01-01T00:00:00Z')]
    expect(computeGroups([0, 1], [{ column: 'd' }], { d: dates }).map((g) => g.key)).toEqual([dates[1], dates[0]])
  })

  it('groups a record column by whole records', () => {
    expect(computeGroups([0, 1, 2], [{ column: 'r' }], { r: [{ a: 1 }, { b: 2 }, { a: 1 }] }).map((g) => g.count)).toEqual([2, 1])
  })

  it('uses only the first group spec', () => {
    const columns = { a: ['x', 'y'], b: ['p', 'p'] }
    expect(computeGroups([0, 1], [{ column: 'a' }, { column: 'b' }], columns)).toHaveLength(2)
  })

  it.each([
    ['no group specs', []],
    ['a first spec on a missing column', [{ column: 'missing' }, { column: 'c' }]],
  ])('is empty with %s', (_, specs) => {
    expect(computeGroups([0], specs, { c: ['x'] })).toEqual([])
  })

  it('puts invalid date-times in a group of their own', () => {
    const groups = computeGroups([0, 1, 2], [{ column: 'd' }], { d: [new Date(NaN), new Date(0), new Date(NaN)] })
    expect(groups.map((g) => g.count)).toEqual([1, 2])
  })
})

describe('distinctValues', () => {
  it('keeps the first 500 distinct values met, then sorts them', () => {
    const values = Array.from({ length: 10_000 }, (_, i) => 10_000 - i)
    const result = distinctValues(values)
    expect(result).toHaveLength(500)
    expect(result[0]).toBe(9501)
    expect(result[499]).toBe(10_000)
  })

  it('drops repeated keys and keeps one null', () => {
    expect(distinctValues(['b', null, 'a', 'b', undefined, 'a', 'c'], 10)).toEqual(['a', 'b', 'c', null])
  })

  it('keeps the first-met value among equal numbers of both kinds, and texts apart', () => {
    expect(distinctValues([2n, 2, '2', 1])).toEqual([1, 2n, '2'])
  })

  it('stops at the cap', () => {
    expect(distinctValues(['c', 'b', 'a'], 2)).toEqual(['b', 'c'])
  })
})

describe('sortRowComparator', () => {
  const sortRows = (rows: number, sorts: SortSpec[], columns: Record<string, ParquetValue[]>) =>
    Array.from({ length: rows }, (_, i) => i).sort(sortRowComparator(sorts, columns))

  it.each<[string, SortSpec[], number[]]>([
    ['ascending, nulls last, ties in file order', [{ column: 'n', direction: 'asc' }], [1, 4, 0, 2, 5, 3]],
    ['descending, nulls first, ties in file order', [{ column: 'n', direction: 'desc' }], [3, 0, 2, 5, 1, 4]],
    [
      'second key breaks ties',
      [
        { column: 'n', direction: 'asc' },
        { column: 't', direction: 'desc' },
      ],
      [4, 1, 2, 0, 5, 3],
    ],
    ['a missing column is skipped', [{ column: 'missing', direction: 'desc' }], [0, 1, 2, 3, 4, 5]],
  ])('%s', (_, sorts, expected) => {
    const columns = { n: [2, 1, 2, null, 1, 2], t: ['a', 'a', 'c', 'a', 'b', 'a'] }
    expect(sortRows(6, sorts, columns)).toEqual(expected)
  })
})
