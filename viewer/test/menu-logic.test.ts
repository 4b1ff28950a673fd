import { describe, expect, it } from 'vitest'
import type { ParquetValue } from '../../parquet/types'
import { applySelection, initialSelection, matchingValueIndices, menuPosition, sortsWithColumnLast, valueLabel } from '../menu'
import { passesFilter, valueKey, type FilterSpec, type SortSpec } from '../pipeline'

describe('menuPosition', () => {
  it.each([
    [100, 100, 1000, 800, 100, 100],
    [900, 100, 1000, 800, 740, 100], // 100 from the right edge: left edge 260 from it
    [100, 700, 1000, 800, 100, 400],
    [999, 799, 1000, 800, 740, 400],
    [100, 100, 200, 300, 0, 0], // window smaller than the menu: kept at the top-left corner
  ])('press at (%i, %i) in %i × %i: left %i, top %i', (x, y, w, h, left, top) => {
    expect(menuPosition(x, y, w, h)).toEqual({ left, top })
  })
})

describe('sortsWithColumnLast', () => {
  const a: SortSpec = { column: 'a', direction: 'asc' }
  const b: SortSpec = { column: 'b', direction: 'asc' }
  it.each([
    [[a, b], 'a', 'desc', [b, { column: 'a', direction: 'desc' }]],
    [[a, b], 'a', 'asc', [b, a]], // even the primary key moves to the end
    [[a, b], 'c', 'asc', [a, b, { column: 'c', direction: 'asc' }]],
    [[a, b], 'a', null, [b]],
    [[a], 'c', null, [a]],
  ] as const)('%j, %s %s gives %j', (sorts, column, direction, expected) => {
    expect(sortsWithColumnLast(sorts, column, direction)).toEqual(expected)
  })
})

describe('value list', () => {
  const values: ParquetValue[] = [null, 1, 2n, 'Apple', 'pineapple', true, 'null']

  it('labels values as the grid shows them: null as ∅, the text "null" as itself', () => {
    expect([null, undefined, 2n, true, 'x', 'null'].map((value) => valueLabel(value, undefined))).toEqual(['∅', '∅', '2', 'true', 'x', 'null'])
    expect(valueLabel(19782, { kind: 'date' })).toBe('2024-02-29')
  })

  it.each([
    ['', [0, 1, 2, 3, 4, 5, 6]],
    ['APP', [3, 4]],
    ['1', [1]],
    ['nul', [6]], // a null reads ∅; only the text holds "null"
    ['zzz', []],
  ])('search %j shows %j', (search, expected) => {
    expect(matchingValueIndices(values, search)).toEqual(expected)
  })

  it('searches dates by the text they show', () => {
    expect(matchingValueIndices([19782, 0], '2024-02', { kind: 'date' })).toEqual([0])
  })

  it.each<[string, FilterSpec | undefined, ParquetValue[]]>([
    ['no filter: everything', undefined, values],
    ['an "in" filter: its operand values', { column: 'c', operator: 'in', value: [1, 'Apple', null] }, [1, 'Apple', null]],
    ['another operator: everything', { column: 'c', operator: 'eq', value: 'Apple' }, values],
    ['an "in" filter without a list: everything', { column: 'c', operator: 'in', value: 'Apple' }, values],
  ])('starts checked with %s', (_, filter, expected) => {
    expect([...initialSelection(values, filter)]).toEqual(expected.map(valueKey))
  })
})

describe('applySelection', () => {
  const values: ParquetValue[] = [1, 'x', null, 'null']
  const keys = (...items: ParquetValue[]) => new Set(items.map(valueKey))

  it('does nothing before the values arrive', () => {
    expect(applySelection('c', null, keys('x'))).toEqual({ kind: 'none' })
  })

  it('clears the filter when every listed value is checked', () => {
    expect(applySelection('c', values, keys(1, 'x', null, 'null'))).toEqual({ kind: 'clear' })
  })

  it('sets an "in" filter over the checked values, keeping a null and the text "null" apart', () => {
    const result = applySelection('c', values, keys('x', null))
    expect(result).toEqual({ kind: 'set', filter: { column: 'c', operator: 'in', value: ['x', null] } })
    if (result.kind !== 'set') throw new Error('expected a filter')
    expect(values.filter((v) => passesFilter(v, result.filter))).toEqual(['x', null])
  })

  it('gives an empty "in" list after selecting none, which passes no row', () => {
    const result = applySelection('c', values, new Set())
    expect(result).toEqual({ kind: 'set', filter: { column: 'c', operator: 'in', value: [] } })
    if (result.kind !== 'set') throw new Error('expected a filter')
    expect(values.some((v) => passesFilter(v, result.filter))).toBe(false)
  })

  it('does not let a stale key stand in for an unchecked value', () => {
    // An older filter kept "gone"; the user sees 1, x and "null" checked and null unchecked.
    expect(applySelection('c', values, keys(1, 'x', 'null', 'gone'))).toEqual({
      kind: 'set',
      filter: { column: 'c', operator: 'in', value: [1, 'x', 'null'] },
    })
  })
})
