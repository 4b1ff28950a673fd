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
import { KeySet } from '../pipeline/keySet'
import type { FilterApply } from '../menu/selection'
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
  ])('starts checked with %s', async (_, filter, expected) => {
    const { from, ...selection } = await initialSelection(filter)
    expect(selection).toEqual(expected)
    // Applied unchanged, a filter's selection gives that filter back as it is.
    if (from !== undefined) {
      const applied = await applySelection('c', listOf([]), { ...selection, from })
      expect(applied.kind === 'set' && applied.filter).toBe(filter)
      // Once anything is toggled, the keys are worked out anew.
      const toggled = await applySelection('c', listOf(['x']), toggledSelection({ ...selection, from }, 'x', 0))
      expect(toggled.kind === 'set' && toggled.filter).not.toBe(filter)
    }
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
    expect(expected.map(([key], at) => [key, isSelected(next, key, at)])).toEqual(expected)
  })
})

describe('applySelection', () => {
  const list = listedValueCounts({ values: [1, 'x', 'null', null], keys: [1, 'x', 'null', null], counts: [3, 1, 2, 5] })
  const only = (...keys: FilterKey[]): ValueSelection => ({ mode: 'only', keys: new Set(keys) })
  const except = (...keys: FilterKey[]): ValueSelection => ({ mode: 'except', keys: new Set(keys) })

  it('does nothing before the values arrive', async () => {
    expect(await applySelection('c', null, ALL_SELECTED)).toEqual({ kind: 'none' })
  })

  it.each<[string, ValueSelection, FilterApply]>([
    ['every value checked: no filter', ALL_SELECTED, { kind: 'clear' }],
    ['every value checked one by one: no filter', only(1, 'x', 'null', null), { kind: 'clear' }],
    ['one unchecked of four: "none_of" that one', except('null'), { kind: 'set', filter: { column: 'c', operator: 'none_of', value: ['null'] } }],
    ['one checked of four: "one_of" that one', only(null), { kind: 'set', filter: { column: 'c', operator: 'one_of', value: [null] } }],
    ['half checked: "one_of", the shorter or equal list', only(1, 'x'), { kind: 'set', filter: { column: 'c', operator: 'one_of', value: [1, 'x'] } }],
    ['none checked: an empty "one_of"', NONE_SELECTED, { kind: 'set', filter: { column: 'c', operator: 'one_of', value: [] } }],
    ['a stale key of an older filter is left out', except('gone', 'x'), { kind: 'set', filter: { column: 'c', operator: 'none_of', value: ['x'] } }],
  ])('%s', async (_, selection, expected) => {
    expect(await applySelection('c', list, selection)).toEqual(expected)
  })

  it('applies values checked or unchecked in the list by their entries, and an older filter\'s keys by looking them up', async () => {
    const checked = selectionWith(NONE_SELECTED, list, Uint32Array.of(3, 1), true)
    expect(await applySelection('c', list, checked)).toEqual({ kind: 'set', filter: { column: 'c', operator: 'one_of', value: ['x', null] } })
    const toggled = toggledSelection(toggledSelection(await initialSelection({ column: 'c', operator: 'one_of', value: ['null', 'gone'] }), 1, 0), 'x', 1)
    expect(await applySelection('c', list, toggled)).toEqual({ kind: 'set', filter: { column: 'c', operator: 'none_of', value: [null] } })
  })

  it('keeps exactly the rows of the checked values, whichever form it takes', async () => {
    const rows: ParquetValue[] = [1, 'x', 'null', null, undefined, 1, 'x']
    for (const selection of [except('null'), only(null), only(1, 'x'), except(1, 'x', null), NONE_SELECTED]) {
      const result = await applySelection('c', list, selection)
      if (result.kind !== 'set') throw new Error('expected a filter')
      const kept = rows.filter((value) => passesFilter(value, result.filter))
      expect(kept).toEqual(rows.filter((value) => isSelected(selection, value === undefined ? null : value as FilterKey)))
    }
  })

  it.each<[string, 'only' | 'except', number]>([
    ['"only", few named', 'only', 0.1],
    ['"only", most named', 'only', 0.95],
    ['"except", few named', 'except', 0.1],
    ['"except", most named', 'except', 0.95],
  ])('in a list of 70,000 values with an older filter, searched and toggled (%s): the filter keeps exactly the checked values', async (_, mode, share) => {
    // Past the look-up limit: the older filter's keys are kept as keys, the list's changes put in or taken out.
    const size = 70_000
    const long = listOf(Array.from({ length: size }, (_, i) => (i === size - 1 ? null : `v${i}`)))
    const older: FilterKey[] = Array.from({ length: Math.floor(size * share) }, (_, i) => `v${(i * 7) % size}`)
    older.push('gone')
    let selection = await initialSelection({ column: 'c', operator: mode === 'only' ? 'one_of' : 'none_of', value: older })
    expect(selection.mode).toBe(mode)
    selection = selectionWith(selection, long, Uint32Array.from({ length: 500 }, (_, i) => i * 3), true)
    selection = selectionWith(selection, long, Uint32Array.from({ length: 300 }, (_, i) => i * 5 + 1), false)
    for (const at of [0, 1, 2, 7, size - 1]) selection = toggledSelection(selection, long.keyAt(at), at)
    const result = await applySelection('c', long, selection)
    if (result.kind !== 'set') throw new Error('expected a filter')
    // A set of the filter's keys: the pipeline's filter looks keys up in a list, too slow for 70,000 of them here.
    const listed = new Set(result.filter.value as FilterKey[])
    const wrong: number[] = []
    for (let at = 0; at < size; at++) {
      const kept = listed.has(long.keyAt(at)) === (result.filter.operator === 'one_of')
      if (kept !== isSelected(selection, long.keyAt(at), at)) wrong.push(at)
    }
    expect(wrong).toEqual([])
  })

  it('clears the filter when every value of a long list ends up checked', async () => {
    const long = listOf(Array.from({ length: 70_000 }, (_, i) => i))
    const selection = toggledSelection({ mode: 'except', keys: new Set<FilterKey>([5]) }, 5, 5)
    expect(await applySelection('c', long, selection)).toEqual({ kind: 'clear' })
    const every = selectionWith({ mode: 'only', keys: new Set<FilterKey>([1, 2]) }, long, Uint32Array.from({ length: 70_000 }, (_, i) => i), true)
    expect(await applySelection('c', long, every)).toEqual({ kind: 'clear' })
  })
})

describe('KeySet', () => {
  it('holds keys as a Set does: 0 and −0 as one, every NaN as one, bigints by value, texts apart from numbers', () => {
    const keys: FilterKey[] = [0, -0, NaN, 0 / 0, 1n, BigInt(1), 'a', 'a', null, true, 1, '1', 2 ** 53, -1.5, Infinity]
    const set = new KeySet()
    for (const key of keys) set.add(key)
    const plain = new Set(keys)
    expect(set.size).toBe(plain.size)
    expect([...set].sort()).toEqual([...plain].sort())
    for (const key of [...keys, 2, 'b', false, 2n]) expect(set.has(key)).toBe(plain.has(key))
    expect(set.delete(-0)).toBe(true)
    expect(set.has(0)).toBe(false)
    expect(set.size).toBe(plain.size - 1)
  })
})
