// Physical page values to the values the viewer shows: texts, date-times,
// scaled decimals, unsigned integers, half floats, JSON, geometries; and
// dictionary indices to dictionary entries.
import { bigIntFromBytes, decimalFromBytes, float16FromBytes, int96ToNanoseconds, scaleDecimal, standardParsers } from './parsers'
import { holdsControl, textOrBytes, type TextCheck } from './decode/plainText'
import { parseJson } from './helpers'
import type { DecodedArray, ParquetValue, SchemaElement, SchemaTree, ValueParsers } from './types'

/** The members of a column's decoding context that conversion reads. */
export interface ConvertContext {
  /** The column's leaf element: physical type, converted and logical type, scale. */
  element: SchemaElement
  /** The effective parsers (standard ones with the caller's laid over them). */
  parsers: ValueParsers
  /** BYTE_ARRAY columns without other annotation become texts; absent means true. */
  utf8?: boolean
  /** Schema nodes from the root to the leaf. */
  schemaPath: SchemaTree[]
  /**
   * Values in their stored form wherever the standard form would lose digits
   * or meaning; the caller interprets them by the column's types:
   * - decimals as unscaled integers: INT32 as number, INT64 and byte
   *   decimals of up to 18 digits as bigint (packed), wider ones as bigint;
   * - DATE as days (number), TIME and TIMESTAMP as integers of their unit,
   *   INT96 as nanoseconds since the epoch (bigint);
   * - texts that are not valid UTF-8 as their bytes; JSON as its text;
   *   INTERVAL and BSON as their bytes (instead of failing).
   * Numbers, unsigned integers, texts, half floats, geometries and Variant
   * values take their standard forms.
   */
  exact?: boolean
}

/** Values of one page before conversion; dictionary indices may come packed. */
export type PageValues = DecodedArray | Uint8Array | Uint16Array

type TypedValues = Exclude<DecodedArray, ParquetValue[]>

const UINT32_RANGE = 4294967296
const utf8 = new TextDecoder('utf-8')

/**
 * One data page's values: dictionary indices are replaced by the (already
 * converted) entries when a dictionary is present and the encoding is a
 * dictionary one; anything else is converted.
 */
export function convertPageValues(
  values: PageValues,
  dictionary: DecodedArray | undefined,
  encoding: string | undefined,
  context: ConvertContext,
): DecodedArray {
  if (dictionary && encoding?.endsWith('_DICTIONARY')) {
    return resolveDictionary(values as ArrayLike<number>, dictionary)
  }
  return convertValues(values as DecodedArray, context)
}

/**
 * One value per index. A packed dictionary gives a packed result of its own
 * kind; an index at or past the end gives an absent value, which only a list
 * can hold. A plain-list index sequence is overwritten in place.
 */
function resolveDictionary(indices: ArrayLike<number>, dictionary: DecodedArray): DecodedArray {
  const n = indices.length
  const size = dictionary.length
  let start = 0
  if (!Array.isArray(dictionary)) {
    const typed = dictionary as TypedValues
    const Kind = typed.constructor as new (length: number) => TypedValues
    const packed = new Kind(n) as unknown as Record<number, ParquetValue>
    for (; start < n; start++) {
      const index = indices[start]!
      if (!(index < size)) break
      packed[start] = typed[index]
    }
    if (start === n) return packed as unknown as TypedValues
    // A bad index: carry on in a list, keeping what was resolved so far.
    const list = new Array<ParquetValue>(n)
    for (let i = 0; i < start; i++) list[i] = packed[i]
    return fillFromDictionary(list, indices, dictionary, start)
  }
  const out = Array.isArray(indices) ? (indices as unknown as ParquetValue[]) : new Array<ParquetValue>(n)
  return fillFromDictionary(out, indices, dictionary, 0)
}

function fillFromDictionary(
  out: ParquetValue[],
  indices: ArrayLike<number>,
  dictionary: DecodedArray,
  start: number,
): ParquetValue[] {
  const entries = dictionary as ParquetValue[]
  const size = entries.length
  const onUse = unconverted.get(entries)
  if (!onUse) {
    for (let i = start; i < indices.length; i++) {
      const index = indices[i]!
      out[i] = index < size ? entries[index] : undefined
    }
    return out
  }
  const { raw, convert } = onUse
  for (let i = start; i < indices.length; i++) {
    const index = indices[i]!
    if (!(index < size)) {
      out[i] = undefined
      continue
    }
    let entry = entries[index]
    if (entry === undefined) entry = entries[index] = convert(raw[index])
    out[i] = entry
  }
  return out
}

/** Dictionaries whose entries are converted on first lookup: their physical values and the conversion. */
const unconverted = new WeakMap<ParquetValue[], { raw: DecodedArray; convert: (value: ParquetValue) => ParquetValue }>()

/**
 * A dictionary's entries, each converted the first time a page looks it up
 * rather than all at once: a window of a few hundred rows uses few of a
 * large dictionary's entries (ten thousand dates a row group, say). Each
 * entry is still converted once, and rows that share it share its value.
 * Conversions that make packed arrays happen at once.
 */
export function convertOnUse(values: DecodedArray, context: ConvertContext): DecodedArray {
  const conversion = conversionOf(values, context)
  if (!conversion || !('each' in conversion)) return applyConversion(values, conversion)
  const entries = new Array<ParquetValue>(values.length)
  unconverted.set(entries, { raw: values, convert: conversion.each })
  return entries
}

/** Converts non-null physical values by the column's annotations. */
export function convertValues(values: DecodedArray, context: ConvertContext): DecodedArray {
  return applyConversion(values, conversionOf(values, context))
}

/** A conversion value by value, one of whole arrays, or none (null). */
type Conversion = { each: (value: ParquetValue) => ParquetValue } | { whole: (values: DecodedArray) => DecodedArray } | null

function applyConversion(values: DecodedArray, conversion: Conversion): DecodedArray {
  if (!conversion) return values
  return 'each' in conversion ? mapValues(values, conversion.each) : conversion.whole(values)
}

/**
 * The conversion of the column's values. The rules are tried in order and
 * the first that applies wins; the converted-type rules come before the
 * logical-type ones.
 */
function conversionOf(values: DecodedArray, context: ConvertContext): Conversion {
  const { element, parsers, schemaPath } = context
  const physical = element.type
  const converted = element.converted_type
  const logical = element.logical_type
  const logicalName = logical?.type

  // Variant contents stay bytes for the Variant decoder.
  if (
    physical === 'BYTE_ARRAY' &&
    converted !== 'UTF8' &&
    logicalName !== 'STRING' &&
    schemaPath.some((node) => node.element.logical_type?.type === 'VARIANT')
  ) {
    return null
  }

  if (context.exact) {
    const exact = exactConversionOf(values, context)
    if (exact !== undefined) return exact
  }

  switch (converted) {
    case 'DECIMAL':
      return { whole: (all) => scaleDecimals(all, element.scale) }
    case undefined:
      if (physical === 'INT96') {
        return { each: (v) => parsers.timestampFromNanoseconds(int96ToNanoseconds(v as bigint)) }
      }
      break
    case 'DATE':
      return { each: (v) => parsers.dateFromDays(v as number) }
    case 'TIMESTAMP_MILLIS':
      return { each: (v) => parsers.timestampFromMilliseconds(v as number | bigint) }
    case 'TIMESTAMP_MICROS':
      return { each: (v) => parsers.timestampFromMicroseconds(v as bigint) }
    case 'JSON':
      return { each: (v) => parseJson(utf8.decode(v as Uint8Array), 'parquet JSON value') }
    case 'BSON':
      throw new Error('parquet bson not supported')
    case 'INTERVAL':
      throw new Error('parquet interval not supported')
  }

  if (logicalName === 'GEOMETRY') {
    return { each: (v) => parsers.geometryFromBytes(v as Uint8Array) }
  }
  if (logicalName === 'GEOGRAPHY') {
    return { each: (v) => parsers.geographyFromBytes(v as Uint8Array) }
  }
  if (
    converted === 'UTF8' ||
    logicalName === 'STRING' ||
    ((context.utf8 ?? true) && physical === 'BYTE_ARRAY')
  ) {
    // Pages of such columns may have been decoded to texts directly.
    if (values.length && typeof (values as ParquetValue[])[0] === 'string') return null
    return { each: (v) => parsers.stringFromBytes(v as Uint8Array) }
  }
  if (converted === 'UINT_64' || isUnsignedInteger(logical, 64)) return { whole: asUnsigned64 }
  if (converted === 'UINT_32' || isUnsignedInteger(logical, 32)) return { whole: asUnsigned32 }
  if (logicalName === 'FLOAT16') {
    return {
      whole: (all) => {
        const out = new Float64Array(all.length)
        for (let i = 0; i < all.length; i++) out[i] = float16FromBytes(all[i] as Uint8Array)!
        return out
      },
    }
  }
  if (logical?.type === 'TIMESTAMP') {
    const { unit } = logical
    if (unit === 'MICROS') return { each: (v) => parsers.timestampFromMicroseconds(v as bigint) }
    if (unit === 'NANOS') return { each: (v) => parsers.timestampFromNanoseconds(v as bigint) }
    return { each: (v) => parsers.timestampFromMilliseconds(v as bigint) }
  }
  return null
}

/**
 * The stored-form conversions of an exact read (see `ConvertContext.exact`);
 * undefined leaves the column to the standard rules.
 */
function exactConversionOf(values: DecodedArray, context: ConvertContext): Conversion | undefined {
  const { element } = context
  const physical = element.type
  const converted = element.converted_type
  const logicalName = element.logical_type?.type
  if (converted === 'DECIMAL' || logicalName === 'DECIMAL') {
    if (physical === 'INT32' || physical === 'INT64') return null
    return { whole: (all) => unscaledDecimals(all, decimalPrecisionOf(element)) }
  }
  if (physical === 'INT96' && converted === undefined) return { each: exactInt96 }
  if (converted === 'DATE' || converted === 'TIME_MILLIS' || converted === 'TIME_MICROS' ||
    converted === 'TIMESTAMP_MILLIS' || converted === 'TIMESTAMP_MICROS' ||
    logicalName === 'DATE' || logicalName === 'TIME' || logicalName === 'TIMESTAMP') {
    return null
  }
  if (converted === 'INTERVAL' || converted === 'BSON' || logicalName === 'BSON') return null
  if (converted === 'JSON' || logicalName === 'JSON') {
    if (values.length && typeof (values as ParquetValue[])[0] === 'string') return null
    return { each: (v) => textOrBytes(v as Uint8Array, 'utf8') }
  }
  if (logicalName === 'UUID') return null
  if (physical === 'BYTE_ARRAY' && logicalName !== 'GEOMETRY' && logicalName !== 'GEOGRAPHY' && (context.utf8 ?? true) &&
    context.parsers.stringFromBytes === standardParsers.stringFromBytes) {
    if (values.length && typeof (values as ParquetValue[])[0] === 'string') return null
    const check = textCheckOf(context)
    return { each: (v) => exactText(v, check) }
  }
  return undefined
}

/**
 * How an exact read tells texts from bytes in a BYTE_ARRAY column: annotated
 * texts stay texts unless they are not UTF-8; byte strings without a mark
 * become texts only when they read as printable UTF-8.
 */
export function textCheckOf(context: Pick<ConvertContext, 'element' | 'exact'>): TextCheck {
  if (!context.exact) return 'none'
  const { converted_type: converted, logical_type: logical } = context.element
  const annotated = converted === 'UTF8' || converted === 'ENUM' || converted === 'JSON' ||
    logical?.type === 'STRING' || logical?.type === 'ENUM' || logical?.type === 'JSON'
  return annotated ? 'utf8' : 'printable'
}

function decimalPrecisionOf(element: SchemaElement): number | undefined {
  const logical = element.logical_type
  return element.precision ?? (logical?.type === 'DECIMAL' ? logical.precision : undefined)
}

/** Byte decimals as exact integers: packed when their precision fits 64 bits. */
function unscaledDecimals(values: DecodedArray, precision: number | undefined): DecodedArray {
  const n = values.length
  if (precision !== undefined && precision <= 18) {
    const out = new BigInt64Array(n)
    for (let i = 0; i < n; i++) out[i] = BigInt.asIntN(64, bigIntFromBytes(values[i] as Uint8Array))
    return out
  }
  const out = new Array<ParquetValue>(n)
  for (let i = 0; i < n; i++) out[i] = bigIntFromBytes(values[i] as Uint8Array)
  return out
}

const NANOS_PER_DAY = 86400000000000n
/** Julian day number of 1970-01-01. */
const JULIAN_EPOCH_DAY = 2440588n
const INT96_LOWEST = -(2n ** 63n) * 1000n
const INT96_HIGHEST = (2n ** 63n - 1n) * 1000n

/**
 * INT96 as nanoseconds since the epoch. The time of day is read as signed:
 * some writers stored times before 1970 as the next day less a negative time
 * of day. A value no engine's timestamps reach (a time of day a whole day or
 * more off, or past the microsecond range of 64 bits, about 292,000 years)
 * stays its 12 bytes, for the caller to show as damaged.
 */
function exactInt96(value: ParquetValue): ParquetValue {
  const raw = value as bigint
  const nanosOfDay = BigInt.asIntN(64, raw)
  if (nanosOfDay < NANOS_PER_DAY && nanosOfDay > -NANOS_PER_DAY) {
    const nanos = (BigInt.asIntN(32, raw >> 64n) - JULIAN_EPOCH_DAY) * NANOS_PER_DAY + nanosOfDay
    if (nanos >= INT96_LOWEST && nanos <= INT96_HIGHEST) return nanos
  }
  const bytes = new Uint8Array(12)
  const view = new DataView(bytes.buffer)
  view.setBigUint64(0, BigInt.asUintN(64, raw), true)
  view.setUint32(8, Number(BigInt.asUintN(32, raw >> 64n)), true)
  return bytes
}

/** Texts as the standard parser reads them, except that bytes the check refuses stay bytes. */
function exactText(value: ParquetValue, check: TextCheck): ParquetValue {
  // Pages decoded to texts hold texts, and bytes where a value was refused.
  if (!(value instanceof Uint8Array)) return value
  const bytes = value
  for (let i = 0; i < bytes.length; i++) {
    if (bytes[i]! > 0x7f) return textOrBytes(bytes, check)
  }
  if (check === 'printable' && holdsControl(bytes)) return bytes
  return standardParsers.stringFromBytes(bytes)
}

/** Converted types that the conversion above handles before it turns byte strings into texts. */
const CONVERTED_BEFORE_TEXT = new Set(['DECIMAL', 'DATE', 'TIMESTAMP_MILLIS', 'TIMESTAMP_MICROS', 'JSON', 'BSON', 'INTERVAL'])

/**
 * Whether the column's byte strings become texts through the standard
 * parser, so that a page may be decoded to texts without views of its bytes.
 * Follows the order of the checks in `convertValues`.
 */
export function decodesToStandardTexts(context: ConvertContext): boolean {
  const { element, parsers, schemaPath } = context
  if (element.type !== 'BYTE_ARRAY' || parsers.stringFromBytes !== standardParsers.stringFromBytes) return false
  const converted = element.converted_type
  const logicalName = element.logical_type?.type
  if (converted !== 'UTF8' && logicalName !== 'STRING' && schemaPath.some((node) => node.element.logical_type?.type === 'VARIANT')) return false
  if (converted !== undefined && CONVERTED_BEFORE_TEXT.has(converted)) return false
  if (logicalName === 'GEOMETRY' || logicalName === 'GEOGRAPHY' || logicalName === 'DECIMAL' || logicalName === 'BSON') return false
  return converted === 'UTF8' || logicalName === 'STRING' || (context.utf8 ?? true)
}

function isUnsignedInteger(logical: SchemaElement['logical_type'], bitWidth: number): boolean {
  return logical?.type === 'INTEGER' && logical.bitWidth === bitWidth && logical.isSigned === false
}

function mapValues(values: DecodedArray, convert: (value: ParquetValue) => ParquetValue): ParquetValue[] {
  const n = values.length
  const out = new Array<ParquetValue>(n)
  for (let i = 0; i < n; i++) out[i] = convert(values[i])
  return out
}

/**
 * Unscaled values over 10^scale, scaled the same way as statistics and
 * Variant decimals so that one stored value compares equal wherever it shows up.
 */
function scaleDecimals(values: DecodedArray, scale: number | undefined): Float64Array {
  const n = values.length
  const out = new Float64Array(n)
  if (values instanceof Int32Array) {
    for (let i = 0; i < n; i++) out[i] = scaleDecimal(values[i]!, scale)
  } else if (values instanceof BigInt64Array) {
    for (let i = 0; i < n; i++) out[i] = scaleDecimal(Number(values[i]!), scale)
  } else {
    for (let i = 0; i < n; i++) {
      const value = values[i]
      out[i] = scaleDecimal(value instanceof Uint8Array ? decimalFromBytes(value) : Number(value), scale)
    }
  }
  return out
}

/** The same 64 bits read as unsigned: a view over the same buffer when packed. */
function asUnsigned64(values: DecodedArray): DecodedArray {
  if (values instanceof BigInt64Array) {
    return new BigUint64Array(values.buffer, values.byteOffset, values.length)
  }
  if (values instanceof BigUint64Array) return values
  return mapValues(values, (v) => BigInt.asUintN(64, BigInt(v as number | bigint)))
}

/** The same 32 bits read as unsigned: a view over the same buffer when packed. */
function asUnsigned32(values: DecodedArray): DecodedArray {
  if (values instanceof Int32Array) {
    return new Uint32Array(values.buffer, values.byteOffset, values.length)
  }
  if (values instanceof Uint32Array) return values
  return mapValues(values, (v) => {
    if (typeof v === 'number') return v < 0 ? v + UINT32_RANGE : v
    if (typeof v === 'bigint') return v < 0n ? v + BigInt(UINT32_RANGE) : v
    return v
  })
}
