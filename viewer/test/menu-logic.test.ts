import { describe, expect, it } from 'vitest'
import type { ParquetValue } from '../../parquet/types'
import { applySelection, initialSelection, matchingValueIndices, menuPosition, sortsWithColumnLast, valueLabel } from '../menu'
import { passesFilter, type FilterSpec, type SortSpec } from '../pipeline'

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
  const values: ParquetValue[] = [null, 1, 2n, 'Apple', 'pineapple', true]

  it('labels null and absent as (null), others by plain text', () => {
    expect([null, undefined, 2n, true, 'x'].map(valueLabel)).toEqual(['(null)', '(null)', '2', 'true', 'x'])
  })

  it.each([
    ['', [0, 1, 2, 3, 4, 5]],
    ['APP', [3, 4]],
    ['1', [1]],
    ['nul', [0]], // a null's plain text is "null"
    ['zzz', []],
  ])('search %j shows %j', (search, expected) => {
    expect(matchingValueIndices(values, search)).toEqual(expected)
  })

  it.each<[string, FilterSpec | undefined, string[]]>([
    ['no filter: everything', undefined, ['null', '1', '2', 'Apple', 'pineapple', 'true']],
    ['an "in" filter: its operand texts', { column: 'c', operator: 'in', value: ['1', 'Apple'] }, ['1', 'Apple']],
    ['another operator: everything', { column: 'c', operator: 'eq', value: 'Apple' }, ['null', '1', '2', 'Apple', 'pineapple', 'true']],
    ['an "in" filter without a list: everything', { column: 'c', operator: 'in', value: 'Apple' }, ['null', '1', '2', 'Apple', 'pineapple', 'true']],
  ])('starts checked with %s', (_, filter, expected) => {
    expect([...initialSelection(values, filter)]).toEqual(expected)
  })
})

describe('applySelection', () => {
  const values: ParquetValue[] = [1, 'x', null]

  it('does nothing before the values arrive', () => {
    expect(applySelection('c', null, new Set(['x']))).toEqual({ kind: 'none' })
  })

  it('clears the filter when every listed value is checked', () => {
    expect(applySelection('c', values, new Set(['1', 'x', 'null']))).toEqual({ kind: 'clear' })
  })

  it('sets an "in" filter over the checked texts', () => {
    expect(applySelection('c', values, new Set(['x', 'null']))).toEqual({ kind: 'set', filter: { column: 'c', operator: 'in', value: ['x', 'null'] } })
  })

  it('gives an empty "in" list after selecting none, which passes no row', () => {
    const result = applySelection('c', values, new Set())
    expect(result).toEqual({ kind: 'set', filter: { column: 'c', operator: 'in', value: [] } })
    if (result.kind !== 'set') throw new Error('expected a filter')
    expect(values.some((v) => passesFilter(v, result.filter))).toBe(false)
  })

  it('does not let a stale operand text stand in for an unchecked value', () => {
    // An older filter kept "gone"; the user sees 1 and x checked and null unchecked.
    expect(applySelection('c', values, new Set(['1', 'x', 'gone']))).toEqual({
      kind: 'set',
      filter: { column: 'c', operator: 'in', value: ['1', 'x', 'gone'] },
    })
  })
})
