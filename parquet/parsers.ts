// Scalar value parsers: the replaceable set (date-times, texts, geometries) and
// the fixed decoders of stored numbers (decimals, INT96, half floats).
import type { ParquetValue, ValueParsers } from './types'
import { decodeWkbGeometry } from './wkb'

const MS_PER_DAY = 86400000
const NS_PER_DAY = 86400000000000n
/** Julian day number of 1970-01-01. */
const JULIAN_EPOCH_DAY = 2440588n

// Not fatal: malformed sequences become U+FFFD; a leading byte-order mark is dropped.
const utf8 = new TextDecoder('utf-8')

/** Texts up to this many bytes are tried as plain ASCII before TextDecoder. */
const SHORT_TEXT = 64

/**
 * UTF-8 bytes as text. Each TextDecoder call crosses into the engine, which
 * costs about 4 µs in Chromium: five times more than a check for ASCII and
 * one String.fromCharCode call (a row group of 122,880 names took 450 ms
 * against 90 ms); in WebKit both ways cost about the same. Bytes that are not
 * all ASCII go to TextDecoder, so the result is the same either way.
 */
function textOf(bytes: Uint8Array): string {
  if (bytes.length > SHORT_TEXT) return utf8.decode(bytes)
  for (let i = 0; i < bytes.length; i++) {
    if ((bytes[i] as number) > 0x7f) return utf8.decode(bytes)
  }
  return String.fromCharCode.apply(null, bytes as unknown as number[])
}

function integerOf(count: number | bigint): bigint {
  return typeof count === 'bigint' ? count : BigInt(count)
}

function geometryOf(bytes: Uint8Array | undefined): ParquetValue {
  if (bytes === undefined) return undefined
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength)
  return decodeWkbGeometry({ view, offset: 0 })
}

/** The parsers the reader uses unless a caller replaces members. */
export const standardParsers: ValueParsers = {
  timestampFromMilliseconds(millis) {
    return new Date(Number(millis))
  },
  timestampFromMicroseconds(micros) {
    // bigint division truncates toward zero
    return new Date(Number(integerOf(micros) / 1000n))
  },
  timestampFromNanoseconds(nanos) {
    return new Date(Number(integerOf(nanos) / 1000000n))
  },
  dateFromDays(days) {
    return new Date(Number(days) * MS_PER_DAY)
  },
  stringFromBytes(bytes) {
    return bytes === undefined ? undefined : textOf(bytes)
  },
  geometryFromBytes: geometryOf,
  geographyFromBytes: geometryOf,
}

/**
 * The standard parsers with the caller's members laid over them; members the
 * caller leaves out (or sets to undefined) keep their standard behaviour.
 */
export function resolveParsers(parsers?: Partial<ValueParsers>): ValueParsers {
  if (!parsers) return standardParsers
  const resolved: ValueParsers = { ...standardParsers }
  for (const key of Object.keys(standardParsers) as (keyof ValueParsers)[]) {
    const given = parsers[key]
    if (given !== undefined) (resolved as unknown as Record<string, unknown>)[key] = given
  }
  return resolved
}

/**
 * A big-endian two's-complement integer of any width, rounded once to the
 * nearest double. 0xFF 0x85 gives -123; no bytes give 0.
 */
export function decimalFromBytes(bytes: Uint8Array): number {
  const n = bytes.length
  if (n === 0) return 0
  if (n <= 6) {
    // At most 48 bits: exact in a double.
    let value = 0
    for (let i = 0; i < n; i++) value = value * 256 + bytes[i]!
    if (bytes[0]! >= 0x80) value -= 2 ** (8 * n)
    return value
  }
  // Wider values are built exactly and rounded once.
  return Number(bigIntFromBytes(bytes))
}

/** A big-endian two's-complement integer of any width, exactly. No bytes give 0n. */
export function bigIntFromBytes(bytes: Uint8Array): bigint {
  const n = bytes.length
  if (n === 0) return 0n
  if (n <= 6) return BigInt(decimalFromBytes(bytes))
  let value = 0n
  let i = n % 6
  let head = 0
  for (let k = 0; k < i; k++) head = head * 256 + bytes[k]!
  value = BigInt(head)
  for (; i < n; i += 6) {
    const chunk =
      ((bytes[i]! * 256 + bytes[i + 1]!) * 256 + bytes[i + 2]!) * 16777216 +
      ((bytes[i + 3]! << 16) | (bytes[i + 4]! << 8) | bytes[i + 5]!)
    value = (value << 48n) | BigInt(chunk)
  }
  return BigInt.asIntN(8 * n, value)
}

/**
 * Nanoseconds since the epoch of a 96-bit INT96 value: Julian day (signed, bits
 * 64-95) and nanoseconds within the day (unsigned, bits 0-63). The result needs
 * about 80 bits for years like 1 or 9999, hence bigint throughout.
 */
export function int96ToNanoseconds(value: bigint): bigint {
  const julianDay = BigInt.asIntN(32, value >> 64n)
  const nanosOfDay = BigInt.asUintN(64, value)
  return (julianDay - JULIAN_EPOCH_DAY) * NS_PER_DAY + nanosOfDay
}

/**
 * IEEE half precision from its first two bytes (little-endian word):
 * sign bit 15, exponent bits 10-14, fraction bits 0-9.
 */
export function float16FromBytes(bytes: Uint8Array | undefined): number | undefined {
  if (bytes === undefined) return undefined
  if (!(bytes.length >= 2)) {
    throw new Error(`parquet float16 needs 2 bytes, got ${bytes.length}`)
  }
  const word = bytes[0]! | (bytes[1]! << 8)
  const sign = word & 0x8000 ? -1 : 1
  const exponent = (word >> 10) & 0x1f
  const fraction = word & 0x3ff
  if (exponent === 0) return sign * 2 ** -14 * (fraction / 1024)
  if (exponent === 31) return fraction ? NaN : sign * Infinity
  return sign * 2 ** (exponent - 15) * (1 + fraction / 1024)
}

/**
 * Unscaled decimal value over 10^scale. Dividing by the exact power of ten
 * gives the double nearest the stored decimal (3 with scale 1 is 0.3);
 * multiplying by 10^-scale would show 0.30000000000000004.
 */
export function scaleDecimal(unscaled: number, scale: number | undefined): number {
  if (!scale) return unscaled
  return scale > 0 ? unscaled / 10 ** scale : unscaled * 10 ** -scale
}
