import { describe, expect, it } from 'vitest'
import {
  decimalFromBytes,
  float16FromBytes,
  int96ToNanoseconds,
  resolveParsers,
  standardParsers,
} from '../parsers'

/** Two's-complement big-endian bytes of `value` in `width` bytes. */
function bytesOf(value: bigint, width: number): Uint8Array {
  const out = new Uint8Array(width)
  let v = BigInt.asUintN(width * 8, value)
  for (let i = width - 1; i >= 0; i--) {
    out[i] = Number(v & 0xffn)
    v >>= 8n
  }
  return out
}

/** An INT96 value as the plain decoder builds it: Julian day in bits 64-95. */
function int96(julianDay: number, nanosOfDay: bigint): bigint {
  return (BigInt(julianDay) << 64n) | nanosOfDay
}

const iso = (value: unknown) => (value instanceof Date ? value.toISOString() : String(value))

describe('decimalFromBytes', () => {
  it.each([
    ['empty', [], 0],
    ['0xFF 0x85', [0xff, 0x85], -123],
    ['0x00 0x7B', [0x00, 0x7b], 123],
    ['one byte 0x80', [0x80], -128],
    ['six bytes, largest', [0x7f, 0xff, 0xff, 0xff, 0xff, 0xff], 2 ** 47 - 1],
    ['six bytes, smallest', [0x80, 0, 0, 0, 0, 0], -(2 ** 47)],
    ['eight bytes of 0xFF', [0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff], -1],
  ])('%s', (_name, bytes, expected) => {
    expect(decimalFromBytes(new Uint8Array(bytes))).toBe(expected)
  })

  // Wide values are exact integers rounded once to the nearest double.
  it.each([
    [7, 2n ** 53n + 1n],
    [8, -(2n ** 63n)],
    [9, 2n ** 70n + 12345n],
    [12, -(10n ** 25n) - 7n],
    [16, 10n ** 30n],
    [16, -(10n ** 37n) + 1n],
    [16, -1n],
    [32, 3n ** 150n],
  ])('%i bytes: %s', (width, value) => {
    expect(decimalFromBytes(bytesOf(value, width))).toBe(Number(value))
  })
})

describe('int96ToNanoseconds', () => {
  it.each([
    ['epoch', int96(2440588, 0n), 0n, '1970-01-01T00:00:00.000Z'],
    ['next day plus one hour', int96(2440589, 3600000000000n), 90000000000000n, '1970-01-02T01:00:00.000Z'],
    ['year 1', int96(1721426, 0n), -62135596800000000000n, '0001-01-01T00:00:00.000Z'],
    [
      'year 9999, last nanosecond',
      int96(5373484, 86399999999999n),
      253402300799999999999n,
      '9999-12-31T23:59:59.999Z',
    ],
    // Before 1677-09-21: below -2^63 nanoseconds.
    ['1600-01-01', int96(2305448, 0n), -11676096000000000000n, '1600-01-01T00:00:00.000Z'],
    // Before the epoch the count truncates toward zero: -86399998.5 ms becomes -86399998.
    ['day before epoch + 1.5 ms', int96(2440587, 1500000n), -86399998500000n, '1969-12-31T00:00:00.002Z'],
  ])('%s', (_name, value, nanos, text) => {
    expect(int96ToNanoseconds(value)).toBe(nanos)
    expect(iso(standardParsers.timestampFromNanoseconds(int96ToNanoseconds(value)))).toBe(text)
  })

  it('reads the day as signed whether the high bits were built signed or unsigned', () => {
    const nanos = 5n
    const signed = int96(-1, nanos)
    const unsigned = (0xffffffffn << 64n) | nanos
    expect(int96ToNanoseconds(signed)).toBe((-1n - 2440588n) * 86400000000000n + 5n)
    expect(int96ToNanoseconds(unsigned)).toBe(int96ToNanoseconds(signed))
  })

  it('takes the low 64 bits as unsigned', () => {
    // nanoseconds word 0xFFFFFFFFFFFFFFFF: far beyond a day, but read as stored
    expect(int96ToNanoseconds(int96(2440588, 0xffffffffffffffffn))).toBe(18446744073709551615n)
  })
})

describe('float16FromBytes', () => {
  // bytes are the little-endian 16-bit word: [low, high]
  it.each([
    ['+0', [0x00, 0x00], 0],
    ['-0', [0x00, 0x80], -0],
    ['smallest subnormal 0x0001', [0x01, 0x00], 2 ** -24],
    ['largest subnormal 0x03FF', [0xff, 0x03], 1023 * 2 ** -24],
    ['negative subnormal 0x8001', [0x01, 0x80], -(2 ** -24)],
    ['smallest normal 0x0400', [0x00, 0x04], 2 ** -14],
    ['one 0x3C00', [0x00, 0x3c], 1],
    ['minus two 0xC000', [0x00, 0xc0], -2],
    ['one third 0x3555', [0x55, 0x35], 0.333251953125],
    ['largest 0x7BFF', [0xff, 0x7b], 65504],
    ['+inf 0x7C00', [0x00, 0x7c], Infinity],
    ['-inf 0xFC00', [0x00, 0xfc], -Infinity],
    ['NaN 0x7C01', [0x01, 0x7c], NaN],
    ['quiet NaN 0xFE00', [0x00, 0xfe], NaN],
  ])('%s', (_name, bytes, expected) => {
    expect(Object.is(float16FromBytes(new Uint8Array(bytes)), expected)).toBe(true)
  })

  it('keeps absent absent and reads only the first two bytes', () => {
    expect(float16FromBytes(undefined)).toBeUndefined()
    expect(float16FromBytes(new Uint8Array([0x00, 0x3c, 0xff]))).toBe(1)
  })

  it('fails on fewer than two bytes instead of reading past them', () => {
    expect(() => float16FromBytes(new Uint8Array([0x3c]))).toThrow('parquet float16 needs 2 bytes, got 1')
  })
})

describe('standardParsers', () => {
  const p = standardParsers

  it.each([
    ['millis number', () => p.timestampFromMilliseconds(1500), '1970-01-01T00:00:01.500Z'],
    ['millis bigint', () => p.timestampFromMilliseconds(-1n), '1969-12-31T23:59:59.999Z'],
    ['micros 1500', () => p.timestampFromMicroseconds(1500n), '1970-01-01T00:00:00.001Z'],
    ['micros -1500', () => p.timestampFromMicroseconds(-1500n), '1969-12-31T23:59:59.999Z'],
    ['nanos 1500000', () => p.timestampFromNanoseconds(1500000n), '1970-01-01T00:00:00.001Z'],
    ['nanos -1500000', () => p.timestampFromNanoseconds(-1500000n), '1969-12-31T23:59:59.999Z'],
    ['days 0', () => p.dateFromDays(0), '1970-01-01T00:00:00.000Z'],
    ['days -1', () => p.dateFromDays(-1), '1969-12-31T00:00:00.000Z'],
    ['days 19723', () => p.dateFromDays(19723), '2024-01-01T00:00:00.000Z'],
  ])('%s', (_name, run, text) => {
    expect(iso(run())).toBe(text)
  })

  it('gives an invalid date-time beyond ±8.64e15 milliseconds', () => {
    expect((p.timestampFromMilliseconds(8.64e15) as Date).getTime()).toBe(8.64e15)
    expect(Number.isNaN((p.timestampFromMilliseconds(8.64e15 + 1) as Date).getTime())).toBe(true)
    expect(Number.isNaN((p.timestampFromMicroseconds(2n ** 63n - 1n) as Date).getTime())).toBe(true)
  })

  it.each([
    ['absent', undefined, undefined],
    ['empty', [], ''],
    ['ascii', [0x68, 0x69], 'hi'],
    ['two-byte sequence', [0xc3, 0xa9], 'é'],
    ['leading byte-order mark dropped', [0xef, 0xbb, 0xbf, 0x41], 'A'],
    ['malformed byte', [0x41, 0xff, 0x42], 'A\uFFFDB'],
    ['cut-off sequence', [0x41, 0xe2, 0x82], 'A\uFFFD'],
  ])('stringFromBytes: %s', (_name, bytes, text) => {
    expect(p.stringFromBytes(bytes && new Uint8Array(bytes))).toBe(text)
  })

  it('decodes geometries from the first byte of the given view, not of its buffer', () => {
    // 3 junk bytes, then a little-endian 2D point (1, 2)
    const buffer = new Uint8Array(3 + 21)
    const point = new DataView(buffer.buffer, 3)
    point.setUint8(0, 1)
    point.setUint32(1, 1, true)
    point.setFloat64(5, 1, true)
    point.setFloat64(13, 2, true)
    const bytes = buffer.subarray(3)
    expect(p.geometryFromBytes(bytes)).toEqual({ type: 'Point', coordinates: [1, 2] })
    expect(p.geographyFromBytes(bytes)).toEqual({ type: 'Point', coordinates: [1, 2] })
    expect(p.geometryFromBytes(undefined)).toBeUndefined()
    expect(p.geographyFromBytes(undefined)).toBeUndefined()
  })
})

describe('resolveParsers', () => {
  it('replaces only the members a caller gives', () => {
    const dateFromDays = (days: number) => `day ${days}`
    const parsers = resolveParsers({ dateFromDays })
    expect(parsers.dateFromDays(3)).toBe('day 3')
    for (const key of Object.keys(standardParsers) as (keyof typeof standardParsers)[]) {
      if (key !== 'dateFromDays') expect(parsers[key]).toBe(standardParsers[key])
    }
  })

  it('keeps the standard member for one given as undefined, and the standard set for none', () => {
    expect(resolveParsers({ stringFromBytes: undefined }).stringFromBytes).toBe(standardParsers.stringFromBytes)
    expect(resolveParsers(undefined)).toBe(standardParsers)
  })
})
