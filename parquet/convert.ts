// Physical page values to the values the viewer shows: texts, date-times,
// scaled decimals, unsigned integers, half floats, JSON, geometries; and
// dictionary indices to dictionary entries.
import { decimalFromBytes, float16FromBytes, int96ToNanoseconds, scaleDecimal, standardParsers } from './parsers'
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
  const entries = dictionary as ArrayLike<ParquetValue>
  const size = entries.length
  for (let i = start; i < indices.length; i++) {
    const index = indices[i]!
    out[i] = index < size ? entries[index] : undefined
  }
  return out
}

/**
 * Converts non-null physical values by the column's annotations. The rules
 * are tried in order and the first that applies wins; the converted-type
 * rules come before the logical-type ones.
 */
export function convertValues(values: DecodedArray, context: ConvertContext): DecodedArray {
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
    return values
  }

  switch (converted) {
    case 'DECIMAL':
      return scaleDecimals(values, element.scale)
    case undefined:
      if (physical === 'INT96') {
        return mapValues(values, (v) => parsers.timestampFromNanoseconds(int96ToNanoseconds(v as bigint)))
      }
      break
    case 'DATE':
      return mapValues(values, (v) => parsers.dateFromDays(v as number))
    case 'TIMESTAMP_MILLIS':
      return mapValues(values, (v) => parsers.timestampFromMilliseconds(v as number | bigint))
    case 'TIMESTAMP_MICROS':
      return mapValues(values, (v) => parsers.timestampFromMicroseconds(v as bigint))
    case 'JSON':
      return mapValues(values, (v) => JSON.parse(utf8.decode(v as Uint8Array)) as ParquetValue)
    case 'BSON':
      throw new Error('parquet bson not supported')
    case 'INTERVAL':
      throw new Error('parquet interval not supported')
  }

  if (logicalName === 'GEOMETRY') {
    return mapValues(values, (v) => parsers.geometryFromBytes(v as Uint8Array))
  }
  if (logicalName === 'GEOGRAPHY') {
    return mapValues(values, (v) => parsers.geographyFromBytes(v as Uint8Array))
  }
  if (
    converted === 'UTF8' ||
    logicalName === 'STRING' ||
    ((context.utf8 ?? true) && physical === 'BYTE_ARRAY')
  ) {
    // Pages of such columns may have been decoded to texts directly.
    if (values.length && typeof (values as ParquetValue[])[0] === 'string') return values
    return mapValues(values, (v) => parsers.stringFromBytes(v as Uint8Array))
  }
  if (converted === 'UINT_64' || isUnsignedInteger(logical, 64)) return asUnsigned64(values)
  if (converted === 'UINT_32' || isUnsignedInteger(logical, 32)) return asUnsigned32(values)
  if (logicalName === 'FLOAT16') {
    const out = new Float64Array(values.length)
    for (let i = 0; i < values.length; i++) out[i] = float16FromBytes(values[i] as Uint8Array)!
    return out
  }
  if (logical?.type === 'TIMESTAMP') {
    const { unit } = logical
    if (unit === 'MICROS') return mapValues(values, (v) => parsers.timestampFromMicroseconds(v as bigint))
    if (unit === 'NANOS') return mapValues(values, (v) => parsers.timestampFromNanoseconds(v as bigint))
    return mapValues(values, (v) => parsers.timestampFromMilliseconds(v as bigint))
  }
  return values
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
  if (logicalName === 'GEOMETRY' || logicalName === 'GEOGRAPHY') return false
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
