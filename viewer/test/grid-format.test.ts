import { describe, expect, it } from 'vitest'
import type { ParquetValue } from '../../parquet/types'
import { formatCellValue } from '../grid/formatCellValue'

const date = new Date(Date.UTC(2024, 0, 31, 12, 0, 0))

describe('formatCellValue', () => {
  it.each<[string, ParquetValue, string]>([
    ['absent', undefined, '∅'],
    ['null', null, '∅'],
    ['text', 'plain text', 'plain text'],
    ['empty text', '', ''],
    ['text that looks like JSON stays as it is', '{"a":1}', '{"a":1}'],
    ['true', true, 'true'],
    ['false', false, 'false'],
    ['integer', 42, '42'],
    ['negative integer', -7, '-7'],
    ['fraction', 0.1, '0.1'],
    ['shortest round trip of a float32 widened', Math.fround(0.1), '0.10000000149011612'],
    ['1e21 in exponent form', 1e21, '1e+21'],
    ['just below 1e21 in digits', 999999999999999900000, '999999999999999900000'],
    ['1.5e-7 in exponent form', 1.5e-7, '1.5e-7'],
    ['0.000001 in digits', 0.000001, '0.000001'],
    ['NaN', NaN, 'NaN'],
    ['Infinity', Infinity, 'Infinity'],
    ['-Infinity', -Infinity, '-Infinity'],
    ['negative zero', -0, '0'],
    ['64-bit integer', 9007199254740993n, '9007199254740993'],
    ['negative 64-bit integer', -5n, '-5'],
    ['smallest 64-bit integer', -(2n ** 63n), '-9223372036854775808'],
    ['date-time in quotes', date, '"2024-01-31T12:00:00.000Z"'],
    ['date-time before 1970', new Date(Date.UTC(1969, 11, 31, 23, 59, 59, 999)), '"1969-12-31T23:59:59.999Z"'],
    ['invalid date-time', new Date(NaN), 'null'],
    ['bytes', new Uint8Array([0, 137, 255]), '{"0":0,"1":137,"2":255}'],
    ['empty bytes', new Uint8Array(0), '{}'],
    ['bytes viewing part of a buffer', new Uint8Array([9, 8, 7, 6]).subarray(1, 3), '{"0":8,"1":7}'],
    ['list of numbers', [1, 2.5, -3], '[1,2.5,-3]'],
    ['empty list', [], '[]'],
    ['list with null and absent elements', [1, null, undefined, 'x'], '[1,null,null,"x"]'],
    ['list with non-finite numbers', [NaN, Infinity, -Infinity, -0], '[null,null,null,0]'],
    ['list of 64-bit integers', [1n, -2n, 2n ** 64n - 1n], '[1,-2,18446744073709551615]'],
    ['text inside a list is quoted and escaped', ['a"b', 'c\\d', 'e\nf'], '["a\\"b","c\\\\d","e\\nf"]'],
    ['record in stored order', { b: 1, a: 'x', c: true }, '{"b":1,"a":"x","c":true}'],
    ['record member without a value left out', { a: 1, b: undefined, c: null }, '{"a":1,"c":null}'],
    ['empty record', {}, '{}'],
    ['record with a 64-bit integer', { id: 12345678901234567890n, name: 'n' }, '{"id":12345678901234567890,"name":"n"}'],
    ['record with date-time and bytes', { at: date, raw: new Uint8Array([1, 2]) }, '{"at":"2024-01-31T12:00:00.000Z","raw":{"0":1,"1":2}}'],
    ['record with an invalid date-time', { at: new Date(NaN) }, '{"at":null}'],
    ['nested lists and records', { xs: [{ k: 1n, v: [null] }, {}] }, '{"xs":[{"k":1,"v":[null]},{}]}'],
    ['map entries as a list of key/value records', [{ key: 'a', value: 1n }], '[{"key":"a","value":1}]'],
    ['geometry record', { type: 'Point', coordinates: [1.5, -2] }, '{"type":"Point","coordinates":[1.5,-2]}'],
    ['member names are escaped', { 'a"b': 1 }, '{"a\\"b":1}'],
  ])('%s', (_, value, text) => {
    expect(formatCellValue(value)).toBe(text)
  })

  it('writes lists and records exactly as JSON.stringify does wherever JSON.stringify can', () => {
    const value: ParquetValue = {
      text: 'ü "quoted" \u2028',
      numbers: [0, -0, 1e21, 1e-7, 123.456, NaN, null, undefined],
      bytes: new Uint8Array([255, 0]),
      when: [date, new Date(NaN)],
      nested: { deep: [[[]], {}, { gone: undefined }] },
    }
    expect(formatCellValue(value)).toBe(JSON.stringify(value))
  })
})
