import { describe, expect, it } from 'vitest'
import {
  clearFilters,
  clearGroups,
  clearSort,
  createEmptyPipeline,
  getFilter,
  getSortDirection,
  getSortPriority,
  isEmptyPipeline,
  removeFilter,
  setFilter,
  setGroups,
  setSort,
  toggleGroup,
  toggleSort,
} from '../pipeline'
import type { PipelineState } from '../pipeline'

const empty = createEmptyPipeline()

describe('sort transitions', () => {
  it('cycles one column through asc, desc and off', () => {
    const once = toggleSort(empty, 'a')
    const twice = toggleSort(once, 'a')
    const thrice = toggleSort(twice, 'a')
    expect([once, twice, thrice].map((s) => getSortDirection(s, 'a'))).toEqual(['asc', 'desc', null])
    expect(thrice.sorts).toEqual([])
  })

  it('appends a second column at the lowest priority and keeps places when flipping', () => {
    const state = toggleSort(toggleSort(toggleSort(empty, 'a'), 'b'), 'a')
    expect(state.sorts).toEqual([
      { column: 'a', direction: 'desc' },
      { column: 'b', direction: 'asc' },
    ])
    expect([getSortPriority(state, 'a'), getSortPriority(state, 'b'), getSortPriority(state, 'c')]).toEqual([1, 2, null])
  })

  it('moves later sorts up when one is removed', () => {
    let state = toggleSort(toggleSort(toggleSort(empty, 'a'), 'b'), 'c')
    state = toggleSort(toggleSort(state, 'a'), 'a')
    expect(state.sorts.map((s) => s.column)).toEqual(['b', 'c'])
    expect(getSortPriority(state, 'c')).toBe(2)
  })

  it('replaces and clears the sort list', () => {
    const state = setSort(toggleSort(empty, 'a'), [{ column: 'z', direction: 'desc' }])
    expect(state.sorts).toEqual([{ column: 'z', direction: 'desc' }])
    expect(clearSort(state).sorts).toEqual([])
  })
})

describe('filter and group transitions', () => {
  it('keeps one filter per column, the newest last', () => {
    let state = setFilter(empty, { column: 'a', operator: 'eq', value: 1 })
    state = setFilter(state, { column: 'b', operator: 'is_null' })
    state = setFilter(state, { column: 'a', operator: 'in', value: ['x'] })
    expect(state.filters).toEqual([
      { column: 'b', operator: 'is_null' },
      { column: 'a', operator: 'in', value: ['x'] },
    ])
    expect(getFilter(state, 'a')?.operator).toBe('in')
    expect(getFilter(removeFilter(state, 'a'), 'a')).toBeUndefined()
    expect(clearFilters(state).filters).toEqual([])
  })

  it('toggles, replaces and clears groups', () => {
    const state = toggleGroup(toggleGroup(empty, 'a'), 'b')
    expect(state.groups).toEqual([{ column: 'a' }, { column: 'b' }])
    expect(toggleGroup(state, 'a').groups).toEqual([{ column: 'b' }])
    expect(setGroups(state, [{ column: 'c' }]).groups).toEqual([{ column: 'c' }])
    expect(clearGroups(state).groups).toEqual([])
  })

  it('returns new states and leaves the old ones as they were', () => {
    const before: PipelineState = toggleSort(empty, 'a')
    const snapshot = structuredClone(before)
    toggleSort(before, 'a')
    setFilter(before, { column: 'a', operator: 'eq', value: 1 })
    toggleGroup(before, 'a')
    expect(before).toEqual(snapshot)
    expect(empty).toEqual({ sorts: [], filters: [], groups: [] })
  })

  it.each([
    ['empty', empty, true],
    ['sorted', toggleSort(empty, 'a'), false],
    ['filtered', setFilter(empty, { column: 'a', operator: 'is_null' }), false],
    ['grouped', toggleGroup(empty, 'a'), false],
  ])('isEmptyPipeline: %s', (_, state, expected) => {
    expect(isEmptyPipeline(state)).toBe(expected)
  })
})
