// Statistics bounds as text. Every min/max the information view shows goes
// through statisticText, so that it can be handed to the shared value
// formatter in one place. The bounds are the raw plain-encoded bytes of the
// footer: decimals stay exact and timestamps keep their unit.

import type { SchemaElement } from '../../parquet/types'

/** Longest run of bytes written out as hex; longer values end in "…". */
const HEX_LIMIT = 64

const utf8 = new TextDecoder('utf-8', { fatal: true })

/** The bound `bytes` of a leaf column as the information view shows it. */
export function statisticText(column: SchemaElement, bytes: Uint8Array): string {
  const logical = column.logical_type
  const converted = column.converted_type
  switch (column.type) {
    case 'BOOLEAN':
      return bytes.length === 1 ? String(bytes[0] !== 0) : unexpectedWidth(bytes, 1)
    case 'INT32':
    case 'INT64': {
      const width = column.type === 'INT32' ? 4 : 8
      if (bytes.length !== width) return unexpectedWidth(bytes, width)
      return integerText(column, littleEndianInteger(bytes, !isUnsigned(column)))
    }
    case 'INT96':
      return bytes.length === 12 ? int96Text(bytes) : unexpectedWidth(bytes, 12)
    case 'FLOAT':
      return bytes.length === 4 ? String(new DataView(copyOf(bytes)).getFloat32(0, true)) : unexpectedWidth(bytes, 4)
    case 'DOUBLE':
      return bytes.length === 8 ? String(new DataView(copyOf(bytes)).getFloat64(0, true)) : unexpectedWidth(bytes, 8)
    case 'BYTE_ARRAY':
    case 'FIXED_LEN_BYTE_ARRAY': {
      if (logical?.type === 'DECIMAL' || converted === 'DECIMAL') {
        if (bytes.length === 0) return ''
        return decimalText(bigEndianSigned(bytes), decimalScale(column))
      }
      if (logical?.type === 'UUID' && bytes.length === 16) return uuidText(bytes)
      if (logical?.type === 'FLOAT16' && bytes.length === 2) return String(float16(bytes))
      if (isText(column)) {
        try {
          return utf8.decode(bytes)
        } catch {
          return hexText(bytes) // a truncated bound may end inside a character
        }
      }
      return hexText(bytes)
    }
    default:
      return hexText(bytes)
  }
}

function isText(column: SchemaElement): boolean {
  const logical = column.logical_type?.type
  if (logical === 'STRING' || logical === 'ENUM' || logical === 'JSON') return true
  const converted = column.converted_type
  return converted === 'UTF8' || converted === 'ENUM' || converted === 'JSON'
}

function isUnsigned(column: SchemaElement): boolean {
  const logical = column.logical_type
  if (logical?.type === 'INTEGER') return logical.isSigned === false
  const converted = column.converted_type
  return converted === 'UINT_8' || converted === 'UINT_16' || converted === 'UINT_32' || converted === 'UINT_64'
}

function decimalScale(column: SchemaElement): number {
  const logical = column.logical_type
  if (logical?.type === 'DECIMAL' && logical.scale !== undefined) return logical.scale
  return column.scale ?? 0
}

function integerText(column: SchemaElement, value: bigint): string {
  const logical = column.logical_type
  const converted = column.converted_type
  if (logical?.type === 'DECIMAL' || converted === 'DECIMAL') return decimalText(value, decimalScale(column))
  if (logical?.type === 'DATE' || converted === 'DATE') return dateText(value)
  if (logical?.type === 'TIMESTAMP') return timestampText(value, logical.unit ?? 'MILLIS', logical.isAdjustedToUTC === true)
  // The legacy annotations stand for instants, which is what UTC-adjusted means.
  if (converted === 'TIMESTAMP_MILLIS') return timestampText(value, 'MILLIS', true)
  if (converted === 'TIMESTAMP_MICROS') return timestampText(value, 'MICROS', true)
  if (logical?.type === 'TIME') return timeText(value, logical.unit ?? 'MILLIS', logical.isAdjustedToUTC === true)
  if (converted === 'TIME_MILLIS') return timeText(value, 'MILLIS', true)
  if (converted === 'TIME_MICROS') return timeText(value, 'MICROS', true)
  return value.toString()
}

function littleEndianInteger(bytes: Uint8Array, signed: boolean): bigint {
  let value = 0n
  for (let i = bytes.length - 1; i >= 0; i--) value = (value << 8n) | BigInt(bytes[i]!)
  return signed ? BigInt.asIntN(bytes.length * 8, value) : value
}

function bigEndianSigned(bytes: Uint8Array): bigint {
  let value = 0n
  for (const byte of bytes) value = (value << 8n) | BigInt(byte)
  return BigInt.asIntN(bytes.length * 8, value)
}

/** "-12.05" from -1205 and scale 2; a negative scale appends zeros. */
export function decimalText(unscaled: bigint, scale: number): string {
  const negative = unscaled < 0n
  let digits = (negative ? -unscaled : unscaled).toString()
  if (scale <= 0) {
    if (unscaled !== 0n) digits += '0'.repeat(-scale)
  } else {
    digits = digits.padStart(scale + 1, '0')
    digits = `${digits.slice(0, -scale)}.${digits.slice(-scale)}`
  }
  return negative ? `-${digits}` : digits
}

const UNIT_DIGITS = { MILLIS: 3, MICROS: 6, NANOS: 9 } as const
const UNITS_PER_DAY = { MILLIS: 86_400_000n, MICROS: 86_400_000_000n, NANOS: 86_400_000_000_000n } as const

/** Floor division and the remainder that goes with it, for negative values too. */
function floorDivide(value: bigint, divisor: bigint): [bigint, bigint] {
  let quotient = value / divisor
  let remainder = value % divisor
  if (remainder < 0n) {
    quotient -= 1n
    remainder += divisor
  }
  return [quotient, remainder]
}

/** YYYY-MM-DD of days since 1970-01-01, exact over the whole proleptic Gregorian range. */
export function dateText(days: bigint): string {
  // Civil-from-days: eras of 400 years (146,097 days) starting on March 1st.
  const z = days + 719_468n
  const [era] = floorDivide(z, 146_097n)
  const doe = z - era * 146_097n
  const yoe = (doe - doe / 1460n + doe / 36_524n - doe / 146_096n) / 365n
  const doy = doe - (365n * yoe + yoe / 4n - yoe / 100n)
  const mp = (5n * doy + 2n) / 153n
  const day = doy - (153n * mp + 2n) / 5n + 1n
  const month = mp < 10n ? mp + 3n : mp - 9n
  const year = yoe + era * 400n + (month <= 2n ? 1n : 0n)
  const yearText = year < 0n ? `-${(-year).toString().padStart(4, '0')}` : year.toString().padStart(4, '0')
  return `${yearText}-${pad2(month)}-${pad2(day)}`
}

function timeOfDayText(units: bigint, unit: keyof typeof UNIT_DIGITS): string {
  const digits = UNIT_DIGITS[unit]
  const perSecond = 10n ** BigInt(digits)
  const [seconds, fraction] = floorDivide(units, perSecond)
  const hours = seconds / 3600n
  const minutes = (seconds / 60n) % 60n
  return `${pad2(hours)}:${pad2(minutes)}:${pad2(seconds % 60n)}.${fraction.toString().padStart(digits, '0')}`
}

/** "2024-01-31 12:00:00.000000 UTC"; the digits after the point follow the unit. */
export function timestampText(value: bigint, unit: keyof typeof UNIT_DIGITS, adjustedToUTC: boolean): string {
  const [days, units] = floorDivide(value, UNITS_PER_DAY[unit])
  return `${dateText(days)} ${timeOfDayText(units, unit)}${adjustedToUTC ? ' UTC' : ''}`
}

function timeText(value: bigint, unit: keyof typeof UNIT_DIGITS, adjustedToUTC: boolean): string {
  if (value < 0n || value >= UNITS_PER_DAY[unit]) return value.toString() // not a time of day
  return `${timeOfDayText(value, unit)}${adjustedToUTC ? ' UTC' : ''}`
}

// INT96: nanoseconds of the day (8 bytes) then the Julian day number (4 bytes), little-endian.
function int96Text(bytes: Uint8Array): string {
  const nanos = littleEndianInteger(bytes.subarray(0, 8), true)
  const julianDay = littleEndianInteger(bytes.subarray(8, 12), true)
  const JULIAN_DAY_OF_EPOCH = 2_440_588n
  return timestampText((julianDay - JULIAN_DAY_OF_EPOCH) * UNITS_PER_DAY.NANOS + nanos, 'NANOS', false)
}

function uuidText(bytes: Uint8Array): string {
  const hex = hexOf(bytes)
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`
}

function float16(bytes: Uint8Array): number {
  const bits = bytes[0]! | (bytes[1]! << 8)
  const sign = bits & 0x8000 ? -1 : 1
  const exponent = (bits >> 10) & 0x1f
  const fraction = bits & 0x3ff
  if (exponent === 0) return sign * 2 ** -14 * (fraction / 1024)
  if (exponent === 0x1f) return fraction === 0 ? sign * Infinity : NaN
  return sign * 2 ** (exponent - 15) * (1 + fraction / 1024)
}

function hexOf(bytes: Uint8Array): string {
  let hex = ''
  for (const byte of bytes) hex += byte.toString(16).padStart(2, '0')
  return hex
}

/** "0x00ff…" with at most HEX_LIMIT bytes written out. */
export function hexText(bytes: Uint8Array): string {
  if (bytes.length <= HEX_LIMIT) return `0x${hexOf(bytes)}`
  return `0x${hexOf(bytes.subarray(0, HEX_LIMIT))}… (${bytes.length} bytes)`
}

function unexpectedWidth(bytes: Uint8Array, width: number): string {
  return `${hexText(bytes)} (${bytes.length} bytes, expected ${width})`
}

function copyOf(bytes: Uint8Array): ArrayBuffer {
  return bytes.slice().buffer
}

function pad2(value: bigint): string {
  return value.toString().padStart(2, '0')
}
