import { describe, expect, it } from 'vitest'
import type { ParquetValue } from '../../parquet/types'
import {
  ALL_SELECTED,
  applySelection,
  initialSelection,
  isSelected,
  matchingValueIndices,
  menuPosition,
  NONE_SELECTED,
  selectionWith,
  sortsWithColumnLast,
  toggledSelection,
  valueLabel,
  type ValueSelection,
} from '../menu'
import { filterKeyOf, listedValueCounts, passesFilter, type FilterKey, type FilterSpec, type SortSpec, type ValueCounts } from '../pipeline'

/** A value list of these values, one row each. */
const listOf = (values: ParquetValue[]): ValueCounts => listedValueCounts({ values, keys: values.map(filterKeyOf), counts: values.map(() => 1) })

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
    expect([null, undefined, 2n, true, 'x', 'null'].map((value) => valueLabel(value))).toEqual(['∅', '∅', '2', 'true', 'x', 'null'])
    expect(valueLabel(19782, { kind: 'date' })).toBe('2024-02-29')
  })

  it.each([
    ['', [0, 1, 2, 3, 4, 5, 6]],
    ['APP', [3, 4]],
    ['1', [1]],
    ['nul', [6]], // a null reads ∅; only the text holds "null"
    ['∅', [0]],
    ['zzz', []],
  ])('search %j shows %j', (search, expected) => {
    expect(matchingValueIndices(listOf(values), search)).toEqual(expected)
  })

  it('searches dates by the text they show', () => {
    expect(matchingValueIndices(listOf([19782, 0]), '2024-02', 0, Infinity, { kind: 'date' })).toEqual([0])
  })

  it('searches a stretch of the list at a time', () => {
    expect(matchingValueIndices(listOf(values), 'p', 4, 2)).toEqual([4])
    expect(matchingValueIndices(listOf(values), '', 5)).toEqual([5, 6])
  })

  it.each<[string, FilterSpec | undefined, ValueSelection]>([
    ['no filter: everything', undefined, ALL_SELECTED],
    ['a "one_of" filter: its keys only', { column: 'c', operator: 'one_of', value: [1, 'Apple', null] }, { mode: 'only', keys: new Set([1, 'Apple', null]) }],
    ['a "none_of" filter: all but its keys', { column: 'c', operator: 'none_of', value: ['null'] }, { mode: 'except', keys: new Set(['null']) }],
    ['another operator: everything', { column: 'c', operator: 'eq', value: 'Apple' }, ALL_SELECTED],
    ['a key filter without a list: everything', { column: 'c', operator: 'one_of', value: 'Apple' }, ALL_SELECTED],
  ])('starts checked with %s', (_, filter, expected) => {
    expect(initialSelection(filter)).toEqual(expected)
  })

  it('keeps a text "null" and a real null apart when toggled', () => {
    const selection = toggledSelection(ALL_SELECTED, 'null')
    expect(isSelected(selection, 'null')).toBe(false)
    expect(isSelected(selection, null)).toBe(true)
  })

  it.each<[string, ValueSelection, boolean, [FilterKey, boolean][]]>([
    ['checks found values in "only" mode', NONE_SELECTED, true, [['a', true], ['b', false], ['c', true]]],
    ['unchecks found values in "except" mode', ALL_SELECTED, false, [['a', false], ['b', true], ['c', false]]],
    ['checks found values in "except" mode', { mode: 'except', keys: new Set(['a', 'b']) }, true, [['a', true], ['b', false], ['c', true]]],
  ])('selectionWith %s', (_, start, checked, expected) => {
    const next = selectionWith(start, listOf(['a', 'b', 'c']), Uint32Array.of(0, 2), checked)
    expect(expected.map(([key]) => [key, isSelected(next, key)])).toEqual(expected)
  })
})

describe('applySelection', () => {
  const list = listedValueCounts({ values: [1, 'x', 'null', null], keys: [1, 'x', 'null', null], counts: [3, 1, 2, 5] })
  const only = (...keys: FilterKey[]): ValueSelection => ({ mode: 'only', keys: new Set(keys) })
  const except = (...keys: FilterKey[]): ValueSelection => ({ mode: 'except', keys: new Set(keys) })

  it('does nothing before the values arrive', () => {
    expect(applySelection('c', null, ALL_SELECTED)).toEqual({ kind: 'none' })
  })

  it.each<[string, ValueSelection, ReturnType<typeof applySelection>]>([
    ['every value checked: no filter', ALL_SELECTED, { kind: 'clear' }],
    ['every value checked one by one: no filter', only(1, 'x', 'null', null), { kind: 'clear' }],
    ['one unchecked of four: "none_of" that one', except('null'), { kind: 'set', filter: { column: 'c', operator: 'none_of', value: ['null'] } }],
    ['one checked of four: "one_of" that one', only(null), { kind: 'set', filter: { column: 'c', operator: 'one_of', value: [null] } }],
    ['half checked: "one_of", the shorter or equal list', only(1, 'x'), { kind: 'set', filter: { column: 'c', operator: 'one_of', value: [1, 'x'] } }],
    ['none checked: an empty "one_of"', NONE_SELECTED, { kind: 'set', filter: { column: 'c', operator: 'one_of', value: [] } }],
    ['a stale key of an older filter is left out', except('gone', 'x'), { kind: 'set', filter: { column: 'c', operator: 'none_of', value: ['x'] } }],
  ])('%s', (_, selection, expected) => {
    expect(applySelection('c', list, selection)).toEqual(expected)
  })

  it('applies values checked or unchecked in the list by their entries, and an older filter\'s keys by looking them up', () => {
    const checked = selectionWith(NONE_SELECTED, list, Uint32Array.of(3, 1), true)
    expect(applySelection('c', list, checked)).toEqual({ kind: 'set', filter: { column: 'c', operator: 'one_of', value: ['x', null] } })
    const toggled = toggledSelection(toggledSelection(initialSelection({ column: 'c', operator: 'one_of', value: ['null', 'gone'] }), 1, 0), 'x', 1)
    expect(applySelection('c', list, toggled)).toEqual({ kind: 'set', filter: { column: 'c', operator: 'none_of', value: [null] } })
  })

  it('keeps exactly the rows of the checked values, whichever form it takes', () => {
    const rows: ParquetValue[] = [1, 'x', 'null', null, undefined, 1, 'x']
    for (const selection of [except('null'), only(null), only(1, 'x'), except(1, 'x', null), NONE_SELECTED]) {
      const result = applySelection('c', list, selection)
      if (result.kind !== 'set') throw new Error('expected a filter')
      const kept = rows.filter((value) => passesFilter(value, result.filter))
      expect(kept).toEqual(rows.filter((value) => isSelected(selection, value === undefined ? null : value as FilterKey)))
    }
  })
})
