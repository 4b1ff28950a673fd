import { describe, expect, it } from 'vitest'
import type { ParquetValue } from '../../parquet/types'
import { compareForSort, compareValues, plainTextOf, RECORD_TEXT, valueKey } from '../pipeline'

const sign = (n: number) => (Number.isNaN(n) ? 'NaN' : n < 0 ? '<' : n > 0 ? '>' : '=')

describe('compareValues', () => {
  it.each<[string, ParquetValue, ParquetValue, string]>([
    ['null after a number', null, 5, '>'],
    ['number before null', 5, null, '<'],
    ['null equals null', null, null, '='],
    ['absent equals null', undefined, null, '='],
    ['absent after text', undefined, 'a', '>'],
    ['null after false', null, false, '>'],
    ['numbers by value', 2, 10, '<'],
    ['negative numbers', -3.5, -3, '<'],
    ['zero and negative zero', 0, -0, '='],
    ['infinity', Infinity, 1e308, '>'],
    ['NaN gives no order', NaN, 1, 'NaN'],
    ['NaN against NaN', NaN, NaN, 'NaN'],
    ['bigints by value', 10n, 9n, '>'],
    ['big bigints beyond doubles', 9007199254740993n, 9007199254740992n, '>'],
    ['negative bigints', -2n, -1n, '<'],
    ['equal bigints', 7n, 7n, '='],
    ['false before true', false, true, '<'],
    ['true after false', true, false, '>'],
    ['date-times by time', new Date(1000), new Date(2000), '<'],
    ['equal date-times', new Date(5), new Date(5), '='],
    // Different kinds compare as texts under the collation.
    ['number and bigint as texts', 10, 9n, '<'],
    ['bigint and number equal texts', 1n, 1, '='],
    ['number and text as texts', 2, '10', '>'],
    ['digit texts are not numeric', '10', '2', '<'],
    ['boolean and text', true, 'false', '>'],
    ['lists as joined texts', [1, 2], [1, 10], '>'],
    ['bytes by their bytes', new Uint8Array([2]), new Uint8Array([10]), '<'],
    ['a byte prefix first', new Uint8Array([0xab]), new Uint8Array([0xab, 0]), '<'],
    ['records are all alike', { a: 1 }, { b: 2 }, '='],
  ])('%s', (_, a, b, expected) => {
    expect(sign(compareValues(a, b))).toBe(expected)
  })

  it('orders texts by collation, not code points', () => {
    const texts = ['b', 'Zebra', 'é', 'a', 'f', 'B', 'e', 'zebra', 'Ä']
    const sorted = texts.slice().sort(compareValues)
    // Letters sort together regardless of case and accents.
    expect(sorted.map((t) => t.normalize('NFD')[0]?.toLowerCase())).toEqual(['a', 'a', 'b', 'b', 'e', 'e', 'f', 'z', 'z'])
    expect(sorted.indexOf('e')).toBeLessThan(sorted.indexOf('é'))
    expect(compareValues('a', 'B')).toBeLessThan(0)
    expect(compareValues('item10', 'item9')).toBeLessThan(0)
  })
})

describe('compareForSort', () => {
  it('places NaN after the other numbers and before nulls', () => {
    const values: ParquetValue[] = [NaN, 3, null, NaN, -1, Infinity]
    expect(values.slice().sort(compareForSort)).toEqual([-1, 3, Infinity, NaN, NaN, null])
  })

  it('places invalid date-times after valid ones', () => {
    const invalid = new Date(NaN)
    const sorted = [invalid, new Date(2), new Date(1)].sort(compareForSort)
    expect(sorted.map((d) => d.getTime())).toEqual([1, 2, NaN])
  })
})

describe('plain text and value keys', () => {
  it.each<[string, ParquetValue, string]>([
    ['text', 'héllo', 'héllo'],
    ['integer', 42, '42'],
    ['fraction', 0.1, '0.1'],
    ['shortest round trip', 1 / 3, '0.3333333333333333'],
    ['large exponent', 1e21, '1e+21'],
    ['below the exponent limit', 1e20, '100000000000000000000'],
    ['small exponent', 1.5e-7, '1.5e-7'],
    ['at the small limit', 1e-6, '0.000001'],
    ['negative zero', -0, '0'],
    ['NaN', NaN, 'NaN'],
    ['minus infinity', -Infinity, '-Infinity'],
    ['bigint', -9223372036854775808n, '-9223372036854775808'],
    ['boolean', false, 'false'],
    ['null', null, 'null'],
    ['absent', undefined, 'undefined'],
    ['bytes', new Uint8Array([0, 255, 7]), '00FF07'],
    ['empty list', [], ''],
    ['nested list with gaps', [1, [2, [null, 'x']], undefined, 3n], '1,2,,x,,3'],
    ['list with bytes', ['a', new Uint8Array([1, 2])], 'a,0102'],
    ['record', { a: 1 }, RECORD_TEXT],
    ['list of records', [{ a: 1 }, {}], `${RECORD_TEXT},${RECORD_TEXT}`],
  ])('plainTextOf %s', (_, value, expected) => {
    expect(plainTextOf(value)).toBe(expected)
  })

  it('writes date-times as local text with weekday, offset and zone name', () => {
    expect(plainTextOf(new Date('2024-01-31T12:00:00Z'))).toMatch(
      /^(Mon|Tue|Wed|Thu|Fri|Sat|Sun) (Jan|Feb) \d\d 2024 \d\d:\d\d:\d\d GMT[+-]\d{4} \(.+\)$/,
    )
  })

  it('gives one key to equal values and different keys to different values', () => {
    const same: [ParquetValue, ParquetValue][] = [
      [null, undefined],
      [new Date('2024-01-31T12:00:00Z'), new Date(Date.UTC(2024, 0, 31, 12))],
      [[1, null, { a: 'x' }], [1, null, { a: 'x' }]],
      [new Uint8Array([1, 2]), new Uint8Array([0, 1, 2]).subarray(1)],
      [1, 1n],
    ]
    for (const [a, b] of same) expect(valueKey(a)).toBe(valueKey(b))
    const values: ParquetValue[] = [
      null, 'null', '', '\u0000null', 'x', '1', 1, -0, 0, true, 'true', [1], ['1'], [], '[]', { a: 1 }, { a: '1' },
      new Uint8Array([1]), '01', new Date(0), new Date(NaN), [null], [undefined, 1],
    ]
    const keys = values.map(valueKey)
    expect(new Set(keys).size).toBe(values.length)
  })

  it('keys a text by itself, so grouping by text builds no new strings', () => {
    expect(valueKey('Berlin')).toBe('Berlin')
  })
})
