import { describe, expect, it } from 'vitest'
import { filterColumnNames, matchesFilter, valueAtPath, valuesEqual } from '../filter'
import type { RowFilter } from '../filter'
import type { ParquetValue } from '../types'

describe('valuesEqual', () => {
  const bytes = (...b: number[]) => new Uint8Array(b)
  it.each<[string, ParquetValue, ParquetValue, boolean, boolean]>([
    // name, a, b, strict result, loose result
    ['same numbers', 3, 3, true, true],
    ['number and 64-bit integer', 1, 1n, false, true],
    ['64-bit integers', 2n ** 63n - 1n, 2n ** 63n - 1n, true, true],
    ['large 64-bit integer and its double', 2n ** 60n, 2 ** 60, false, true],
    ['NaN and NaN', NaN, NaN, false, false],
    ['texts', 'abc', 'abc', true, true],
    ['numeric text and number', '12', 12, false, true],
    ['blank text and 0', ' ', 0, false, false],
    ['boolean and 1', true, 1, false, true],
    ['false and 0', false, 0, false, true],
    ['null and absent', null, undefined, false, true],
    ['null and null', null, null, true, true],
    ['null and 0', null, 0, false, false],
    ['equal byte strings', bytes(1, 2), bytes(1, 2), true, true],
    ['byte strings of other lengths', bytes(1, 2), bytes(1), false, false],
    ['empty byte strings', bytes(), bytes(), true, true],
    ['lists pairwise', [1, 'a', [2n]], [1, 'a', [2n]], true, true],
    ['lists under loose equality', [1, 2], [1n, '2'], false, true],
    ['lists of other lengths', [1], [1, 1], false, false],
    ['records by member', { a: 1, b: [2] }, { b: [2], a: 1 }, true, true],
    ['records with other members', { a: 1 }, { a: 1, b: 2 }, false, false],
    ['date-times by their instant', new Date(5), new Date(5), true, true],
    ['different date-times', new Date(5), new Date(6), false, false],
    ['a date-time and a record', new Date(5), {}, false, false],
    ['empty texts', '', '', true, true],
    ['text and list', 'a', ['a'], false, false],
  ])('%s', (_, a, b, strict, loose) => {
    expect(valuesEqual(a, b)).toBe(strict)
    expect(valuesEqual(a, b, true)).toBe(strict)
    expect(valuesEqual(a, b, false)).toBe(loose)
  })
})

describe('valueAtPath', () => {
  const row = { a: { b: { c: 7 } }, n: null, list: [1, 2] }
  it.each<[string, ParquetValue]>([
    ['a.b.c', 7],
    ['a.b', { c: 7 }],
    ['a.x.c', undefined],
    ['n', null],
    ['n.x', undefined],
    ['missing', undefined],
    ['constructor', undefined],
    ['a.toString', undefined],
  ])('%s', (path, expected) => {
    expect(valueAtPath(row, path)).toEqual(expected)
  })
})

describe('matchesFilter', () => {
  const row = { x: 5, big: 7n, s: 'beta', n: null, d: new Date(1000), nan: NaN, a: { b: 2 }, l: [1, 2] }

  it.each<[string, RowFilter, boolean]>([
    ['plain value equality', { x: 5 }, true],
    ['plain value is strict', { big: 7 }, false],
    ['list equality', { l: [1, 2] }, true],
    ['every condition must hold', { x: 5, s: 'alpha' }, false],
    ['$gt', { x: { $gt: 4 } }, true],
    ['$gt at the bound', { x: { $gt: 5 } }, false],
    ['$gte', { x: { $gte: 5 } }, true],
    ['$lt', { x: { $lt: 5 } }, false],
    ['$lte', { x: { $lte: 5 } }, true],
    ['several operators', { x: { $gt: 1, $lt: 10 } }, true],
    ['several operators, one fails', { x: { $gt: 1, $lt: 3 } }, false],
    ['64-bit against number ordering', { big: { $gt: 6.5 } }, true],
    ['texts by code units', { s: { $gt: 'Beta', $lt: 'betb' } }, true],
    ['text against number never orders', { s: { $gt: 0 } }, false],
    ['date-time against number', { d: { $gte: 1000, $lt: 1001 } }, true],
    ['date-time against date-time', { d: { $lt: new Date(999) } }, false],
    ['NaN never orders', { nan: { $lt: 1 } }, false],
    ['absent never orders', { missing: { $gte: 0 } }, false],
    ['null never orders', { n: { $lte: 0 } }, false],
    ['$eq', { s: { $eq: 'beta' } }, true],
    ['$ne', { s: { $ne: 'beta' } }, false],
    ['$ne of absent', { missing: { $ne: 1 } }, true],
    ['$in', { x: { $in: [1, 5] } }, true],
    ['$in keeps 64-bit and number apart', { big: { $in: [7] } }, false],
    ['$in finds NaN', { nan: { $in: [NaN] } }, true],
    ['$in finds null', { n: { $in: [null] } }, true],
    ['$nin of null', { n: { $nin: [null] } }, false],
    ['$in of a non-list fails', { x: { $in: 5 } }, false],
    ['$nin of a non-list fails', { x: { $nin: 5 } }, false],
    ['$in never holds a date-time', { d: { $in: [row.d] } }, false],
    ['$not', { x: { $not: { $gt: 10 } } }, true],
    ['$not of a plain value', { x: { $not: 5 } }, false],
    ['unknown operators hold', { x: { $regex: 'x' } as never }, true],
    ['dotted path', { 'a.b': 2 }, true],
    ['dotted path through a non-record is absent', { 'x.b': { $eq: undefined } }, true],
    ['$and', { $and: [{ x: 5 }, { s: 'beta' }] }, true],
    ['$or', { $or: [{ x: 6 }, { s: 'beta' }] }, true],
    ['$nor', { $nor: [{ x: 6 }, { s: 'beta' }] }, false],
    ['empty $and matches', { $and: [] }, true],
    ['empty $or matches nothing', { $or: [] }, false],
    ['the first logical list decides alone', { $or: [{ x: 5 }], $and: [{ x: 6 }] }, false],
    ['other members beside a logical list are ignored', { $and: [{ x: 5 }], s: 'nope' }, true],
    ['a non-list $and is a column condition', { $and: 1 } as RowFilter, false],
  ])('%s', (_, filter, expected) => {
    expect(matchesFilter(row, filter)).toBe(expected)
  })

  it('loose matching equates kinds and null with absent', () => {
    expect(matchesFilter(row, { big: 7 }, false)).toBe(true)
    expect(matchesFilter(row, { x: '5' }, false)).toBe(true)
    expect(matchesFilter(row, { missing: null }, false)).toBe(true)
    expect(matchesFilter(row, { missing: null }, true)).toBe(false)
  })
})

describe('filterColumnNames', () => {
  it.each<[string, RowFilter | undefined, string[]]>([
    ['absent', undefined, []],
    ['record members, top-level part once', { 'a.b': 1, c: 2, 'a.d': 3 }, ['a', 'c']],
    ['$or members in order', { $or: [{ 'a.b': 1 }, { c: 2 }, { a: 3 }] }, ['a', 'c']],
    ['nested logical lists', { $and: [{ $nor: [{ z: 1 }] }, { y: 2 }] }, ['z', 'y']],
    ['a non-list $nor is a column name', { $nor: 3 } as RowFilter, ['$nor']],
  ])('%s', (_, filter, names) => {
    expect(filterColumnNames(filter)).toEqual(names)
  })
})
