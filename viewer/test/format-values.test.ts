import { describe, expect, it } from 'vitest'
import type { ParquetValue } from '../../parquet/types'
import { formatValue, typeLabel, type ValueType } from '../format'

const INT: ValueType = { kind: 'integer', label: 'INT64' }
const TEXT: ValueType = { kind: 'text', label: 'STRING' }
const ts = (unit: 'MILLIS' | 'MICROS' | 'NANOS', utc: boolean): ValueType => ({ kind: 'timestamp', unit, utc })

describe('formatValue by type', () => {
  it.each<[string, ParquetValue, ValueType | undefined, string]>([
    ['null at the top', null, INT, '∅'],
    ['absent at the top', undefined, TEXT, '∅'],
    ['decimal keeps its scale', 100, { kind: 'decimal', precision: 9, scale: 2 }, '1.00'],
    ['decimal below one', -5n, { kind: 'decimal', precision: 18, scale: 4 }, '-0.0005'],
    ['decimal of 38 digits', 12345678901234567890123456789012345678n, { kind: 'decimal', precision: 38, scale: 2 }, '123456789012345678901234567890123456.78'],
    ['decimal of scale 0', 42n, { kind: 'decimal', precision: 10, scale: 0 }, '42'],
    ['float32 shortest text', Math.fround(1.1), { kind: 'float32' }, '1.1'],
    ['float32 largest', Math.fround(3.4028234663852886e38), { kind: 'float32' }, '3.4028235e+38'],
    ['float32 smallest subnormal', Math.fround(1.401298464324817e-45), { kind: 'float32' }, '1e-45'],
    ['double negative zero', -0, { kind: 'float64', label: 'DOUBLE' }, '-0'],
    ['date', 19782, { kind: 'date' }, '2024-02-29'],
    ['date before the epoch', -1, { kind: 'date' }, '1969-12-31'],
    ['date in year 1', -719162, { kind: 'date' }, '0001-01-01'],
    ['date before year 1', -719163, { kind: 'date' }, '0001-12-31 (BC)'],
    ['date infinity', 2147483647, { kind: 'date' }, 'infinity'],
    ['time in millis', 49530500, { kind: 'time', unit: 'MILLIS', utc: false }, '13:45:30.5'],
    ['time in nanos', 49530000000001n, { kind: 'time', unit: 'NANOS', utc: false }, '13:45:30.000000001'],
    ['time adjusted to UTC', 0n, { kind: 'time', unit: 'MICROS', utc: true }, '00:00:00+00'],
    ['time past a day is marked', 90000000, { kind: 'time', unit: 'MILLIS', utc: false }, '⚠ 90000000 is not a time of day'],
    ['timestamp micros, local', 1709214330123456n, ts('MICROS', false), '2024-02-29 13:45:30.123456'],
    ['timestamp nanos, UTC', 1709214330123456789n, ts('NANOS', true), '2024-02-29 13:45:30.123456789+00'],
    ['timestamp millis, whole second', 1709214330000n, ts('MILLIS', false), '2024-02-29 13:45:30'],
    ['timestamp before the epoch', -1n, ts('MICROS', false), '1969-12-31 23:59:59.999999'],
    ['timestamp before year 1', -62135596800000001n, ts('MICROS', false), '0001-12-31 (BC) 23:59:59.999999'],
    ['INT96 out of range', new Uint8Array(12).fill(255), { kind: 'timestamp', unit: 'NANOS', utc: false, int96: true },
      '⚠ out of range: INT96 0xFFFFFFFFFFFFFFFFFFFFFFFF'],
    ['uuid', Uint8Array.from([0xf6, 0x21, 0, 0, 0, 0, 0x40, 0, 0x80, 0, 0, 0, 0, 0, 0, 1]), { kind: 'uuid' }, 'f6210000-0000-4000-8000-000000000001'],
    ['bytes as hex', Uint8Array.from([0, 0xab, 0xff]), { kind: 'bytes', label: 'BYTE_ARRAY' }, '0x00ABFF'],
    ['text column holding invalid UTF-8', Uint8Array.from([0xc3, 0x28]), TEXT, '0xC328'],
    ['interval', Uint8Array.from([14, 0, 0, 0, 3, 0, 0, 0, 0x07, 0x1a, 0x0e, 0]), { kind: 'interval' }, '1 year 2 months 3 days 00:15:24.167'],
    ['list of decimals with a null', [150n, null], { kind: 'list', element: { kind: 'decimal', scale: 2 } }, '[1.50, null]'],
    ['struct with quoted text', { a: 1, b: 'x' }, { kind: 'struct', fields: [{ name: 'a', type: INT }, { name: 'b', type: TEXT }] }, '{a: 1, b: "x"}'],
    ['map with date keys', { 19782: 1 }, { kind: 'map', key: { kind: 'date' }, value: INT }, '{2024-02-29: 1}'],
    ['map with text keys', { k: [1n] }, { kind: 'map', key: TEXT, value: { kind: 'list', element: INT } }, '{"k": [1]}'],
    ['untyped nested value', { 'a b': [1, 'x', null], c: new Uint8Array([1]) }, undefined, '{"a b": [1, "x", null], c: 0x01}'],
    ['text at the top is bare', 'say "hi"', TEXT, 'say "hi"'],
    ['text "null" is not a null', 'null', TEXT, 'null'],
  ])('%s', (_, value, type, text) => {
    expect(formatValue(value, type)).toBe(text)
  })

  it('cuts long bytes and long nested values in a cell, never elsewhere', () => {
    const bytes = new Uint8Array(40).fill(1)
    const type: ValueType = { kind: 'bytes', label: 'BYTE_ARRAY' }
    expect(formatValue(bytes, type, { cell: true })).toBe(`0x${'01'.repeat(32)}…`)
    expect(formatValue(bytes, type)).toBe(`0x${'01'.repeat(40)}`)
    const long = Array.from({ length: 5000 }, (_, i) => i)
    const list: ValueType = { kind: 'list', element: INT }
    expect(formatValue(long, list, { cell: true }).length).toBeLessThanOrEqual(1001)
    expect(formatValue(long, list)).toBe(`[${long.join(', ')}]`)
  })

  it('names types as a data engineer reads them', () => {
    expect(typeLabel({ kind: 'decimal', precision: 38, scale: 2 })).toBe('DECIMAL(38,2)')
    expect(typeLabel(ts('MICROS', true))).toBe('TIMESTAMP(us, UTC)')
    expect(typeLabel({ kind: 'list', element: { kind: 'integer', label: 'INT32' } })).toBe('LIST<INT32>')
  })
})
