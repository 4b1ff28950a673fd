import { describe, expect, it } from 'vitest'
import type { ParquetValue } from '../../parquet/types'
import { applyFilters, passesFilter } from '../pipeline'
import type { FilterOperator, FilterSpec } from '../pipeline'

const date = new Date(0)
const list = [1, 2]
const bytes = new Uint8Array([1])
const record = { a: 1 }

const f = (operator: FilterOperator | 'unknown', value?: ParquetValue): FilterSpec => ({
  column: 'c',
  operator: operator as FilterOperator,
  value,
})

describe('passesFilter', () => {
  it.each<[string, ParquetValue, FilterSpec, boolean]>([
    ['is_null: null', null, f('is_null'), true],
    ['is_null: absent', undefined, f('is_null'), true],
    ['is_null: empty text', '', f('is_null'), false],
    ['is_not_null: zero', 0, f('is_not_null'), true],
    ['is_not_null: absent', undefined, f('is_not_null'), false],
    ['eq: same text', 'x', f('eq', 'x'), true],
    ['eq: same number', 1.5, f('eq', 1.5), true],
    ['eq: same bigint', 5n, f('eq', 5n), true],
    ['eq: same boolean', false, f('eq', false), true],
    ['eq: null and null', null, f('eq', null), true],
    ['eq: null and absent differ', null, f('eq', undefined), false],
    ['eq: number and bigint differ', 5, f('eq', 5n), false],
    ['eq: number and text differ', 1, f('eq', '1'), false],
    ['eq: NaN is not equal to itself', NaN, f('eq', NaN), false],
    ['eq: equal date-times by identity only', new Date(0), f('eq', date), false],
    ['eq: the same date-time object', date, f('eq', date), true],
    ['eq: equal lists by identity only', [1, 2], f('eq', list), false],
    ['eq: the same list', list, f('eq', list), true],
    ['eq: equal bytes by identity only', new Uint8Array([1]), f('eq', bytes), false],
    ['eq: equal records by identity only', { a: 1 }, f('eq', record), false],
    ['neq: different text', 'x', f('neq', 'y'), true],
    ['neq: same number', 3, f('neq', 3), false],
    ['gt: larger number', 3, f('gt', 2), true],
    ['gt: equal number', 2, f('gt', 2), false],
    ['gt: null against a number', null, f('gt', 2), true],
    ['gt: NaN', NaN, f('gt', 2), false],
    ['gte: equal bigint', 2n, f('gte', 2n), true],
    ['gte: null', null, f('gte', 0), true],
    ['gte: NaN', NaN, f('gte', NaN), false],
    ['lt: texts by collation', 'a', f('lt', 'B'), true],
    ['lt: null', null, f('lt', 2), false],
    ['lt: NaN', NaN, f('lt', 2), false],
    ['lt: number against a text compares texts', 10, f('lt', '9'), true],
    ['lte: equal date-times by time', new Date(5), f('lte', new Date(5)), true],
    ['lte: null', null, f('lte', 2), false],
    ['lte: NaN', NaN, f('lte', 2), false],
    ['contains: both sides lower-cased', 'xaby', f('contains', 'AB'), true],
    ['contains: value upper-cased', 'XABY', f('contains', 'ab'), true],
    ['contains: number text', 12345, f('contains', '234'), true],
    ['contains: null as its text', null, f('contains', 'ul'), true],
    ['contains: no match', 'abc', f('contains', 'd'), false],
    ['contains: locale-independent lower-casing', 'İ', f('contains', 'i̇'), true],
    ['not_contains: no match', 'abc', f('not_contains', 'd'), true],
    ['not_contains: match', 'abc', f('not_contains', 'B'), false],
    // "in" keeps the values that are one of the listed values: kinds never meet by their texts.
    ['in: number', 1, f('in', [1, 2]), true],
    ['in: bigint', 2n, f('in', [1n, 2n]), true],
    ['in: number is not its text', 1, f('in', ['1', '2']), false],
    ['in: text', '1', f('in', ['1', '2']), true],
    ['in: null', null, f('in', ['1', '2']), false],
    ['in: null listed', null, f('in', [null]), true],
    ['in: null is not the text "null"', null, f('in', ['null']), false],
    ['in: the text "null" is not a null', 'null', f('in', [null]), false],
    ['in: empty list', '1', f('in', []), false],
    ['in: operand not a list', '1', f('in', '1'), false],
    ['in: list value by its members', [1, 2], f('in', [[1, 2]]), true],
    ['in: list value by its members, other list', [1, 2], f('in', [[1, '2']]), false],
    ['unknown operator', null, f('unknown', 1), true],
  ])('%s', (_, value, filter, expected) => {
    expect(passesFilter(value, filter)).toBe(expected)
  })
})

describe('applyFilters', () => {
  const columns = new Map<string, ParquetValue[]>([
    ['n', [1, 2, 3, 4, null]],
    ['t', ['a', 'b', 'a', 'b', 'a']],
  ])

  it('reports null when there are no filters', () => {
    expect(applyFilters(5, [], columns)).toBeNull()
  })

  it('keeps rows that pass every filter, in ascending order', () => {
    const filters: FilterSpec[] = [
      { column: 'n', operator: 'gte', value: 2 },
      { column: 't', operator: 'in', value: ['a'] },
    ]
    expect(applyFilters(5, filters, columns)).toEqual([2, 4])
  })

  it('ignores filters on columns that are not given, but still lists rows', () => {
    expect(applyFilters(3, [{ column: 'missing', operator: 'in', value: [] }], columns)).toEqual([0, 1, 2])
  })

  it('accepts a plain record of columns', () => {
    const filters: FilterSpec[] = [{ column: 't', operator: 'eq', value: 'b' }]
    expect(applyFilters(5, filters, { t: ['a', 'b', 'a', 'b', 'a'] })).toEqual([1, 3])
    // A column name shared with Object.prototype is not found on a record.
    expect(applyFilters(2, [{ column: 'constructor', operator: 'in', value: [] }], {})).toEqual([0, 1])
  })

  it('gives an empty list when nothing passes', () => {
    expect(applyFilters(5, [{ column: 't', operator: 'eq', value: 'z' }], columns)).toEqual([])
  })
})
