import { describe, expect, it } from 'vitest'
import type { ParquetValue } from '../../parquet/types'
import { computeGroups, groupInfos, NULL_KEY, sortRowComparator, valueCounts } from '../pipeline'
import type { Grouping, SortSpec } from '../pipeline'

/** The groups as records; none when nothing was grouped. */
const infos = (grouping: Grouping | null) => (grouping === null ? [] : groupInfos(grouping.groups))

/** Each group's places in the order, read from its range of the grouped order. */
const placesOf = (grouping: Grouping | null) =>
  infos(grouping).map((g) => Array.from(grouping?.positions.subarray(g.start, g.start + g.count) ?? []))

describe('computeGroups', () => {
  it('groups b, a, null, a by key, collapsed, with positions in the order', () => {
    const grouping = computeGroups([0, 1, 2, 3], [{ column: 'c' }], { c: ['b', 'a', null, 'a'] })
    expect(infos(grouping)).toEqual([
      { key: 'a', label: 'a', count: 2, start: 0, expanded: false },
      { key: 'b', label: 'b', count: 1, start: 2, expanded: false },
      { key: null, label: NULL_KEY, count: 1, start: 3, expanded: false },
    ])
    expect(Array.from(grouping?.positions ?? [])).toEqual([1, 3, 0, 2])
  })

  it('gives positions in the order, not file rows', () => {
    // order lists file rows 3, 0, 2: values y, x, y
    const grouping = computeGroups([3, 0, 2], [{ column: 'c' }], { c: ['x', 'z', 'y', 'y'] })
    expect(infos(grouping).map((g) => g.label)).toEqual(['x', 'y'])
    expect(placesOf(grouping)).toEqual([[1], [0, 2]])
  })

  it('joins equal numbers of both kinds, keyed by the first met, and keeps texts apart', () => {
    const groups = infos(computeGroups([0, 1, 2, 3, 4], [{ column: 'c' }], { c: [1n, 1, '1', undefined, 'null'] }))
    expect(groups.map((g) => [g.key, g.count])).toEqual([
      [1n, 2],
      ['1', 1],
      ['null', 1],
      [undefined, 1],
    ])
  })

  it('orders keys numerically and date-times by time, with NaN after the numbers', () => {
    expect(infos(computeGroups([0, 1, 2, 3], [{ column: 'c' }], { c: [10, NaN, 2, null] })).map((g) => g.key)).toEqual([2, 10, NaN, null])
    const dates = [new Date('2024-02-01T00:00:00Z'), new Date('2023-01-01T00:00:00Z')]
    expect(infos(computeGroups([0, 1], [{ column: 'd' }], { d: dates })).map((g) => g.key)).toEqual([dates[1], dates[0]])
  })

  it('groups a record column by whole records', () => {
    expect(infos(computeGroups([0, 1, 2], [{ column: 'r' }], { r: [{ a: 1 }, { b: 2 }, { a: 1 }] })).map((g) => g.count)).toEqual([2, 1])
  })

  it('uses only the first group spec', () => {
    const columns = { a: ['x', 'y'], b: ['p', 'p'] }
    expect(infos(computeGroups([0, 1], [{ column: 'a' }, { column: 'b' }], columns))).toHaveLength(2)
  })

  it.each([
    ['no group specs', []],
    ['a first spec on a missing column', [{ column: 'missing' }, { column: 'c' }]],
  ])('is null with %s', (_, specs) => {
    expect(computeGroups([0], specs, { c: ['x'] })).toBeNull()
  })

  it('puts invalid date-times in a group of their own', () => {
    const groups = infos(computeGroups([0, 1, 2], [{ column: 'd' }], { d: [new Date(NaN), new Date(0), new Date(NaN)] }))
    expect(groups.map((g) => g.count)).toEqual([1, 2])
  })
})

describe('valueCounts', () => {
  it('lists every distinct value with its count, in sort order, null last', () => {
    expect(valueCounts(['b', null, 'a', 'b', undefined, 'a', 'c', 'b'])).toEqual({
      values: ['a', 'b', 'c', null],
      keys: ['a', 'b', 'c', null],
      counts: [2, 3, 1, 2],
    })
  })

  it('keeps every one of 10,000 values, numbers in numeric order', () => {
    const values = Array.from({ length: 10_000 }, (_, i) => 10_000 - i)
    const result = valueCounts(values)
    expect(result.values).toHaveLength(10_000)
    expect(result.values.slice(0, 3)).toEqual([1, 2, 3])
    expect(result.values.at(-1)).toBe(10_000)
    expect(result.counts.every((count) => count === 1)).toBe(true)
  })

  it('keeps a text "null", a real null, a text "1" and the number 1 apart', () => {
    const result = valueCounts(['null', null, '1', 1, 1, undefined])
    // Mixed kinds order by text, where '1' and 1 tie: first met first.
    expect(result.keys).toEqual(['1', 1, 'null', null])
    expect(result.counts).toEqual([1, 2, 1, 2])
  })

  it('orders date-times by time and keys them by it', () => {
    const day = (d: number) => new Date(Date.UTC(2024, 0, d))
    const result = valueCounts([day(3), day(1), day(3), day(2)])
    expect(result.keys).toEqual([day(1).getTime(), day(2).getTime(), day(3).getTime()])
    expect(result.counts).toEqual([1, 1, 2])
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
