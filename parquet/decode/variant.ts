// Variant columns: records of {metadata, value, typed_value} as assembled from
// a VARIANT group, turned into the values they encode. `value` holds encoded
// bytes; `typed_value` holds the parts a writer shredded into typed columns.
import type { ByteCursor, DecodedArray, ParquetValue, ValueParsers } from '../types'
import { standardParsers } from '../parsers'
import { decodeVariantMetadata, type VariantMetadata } from './variantMetadata'
import { decodeVariantValue } from './variantValue'
import { isRecord, setRecordEntry } from './variantRecord'

export { decodeVariantMetadata, type VariantMetadata } from './variantMetadata'
export { decodeVariantValue } from './variantValue'

/**
 * Replaces every variant record of an assembled column (or any nesting of
 * lists of them) by its decoded value; lists keep their shape, other entries
 * stay as they are.
 */
export function decodeVariantColumn(column: DecodedArray, parsers: ValueParsers = standardParsers): DecodedArray {
  if (!Array.isArray(column)) return column
  return column.map((entry) => decodeEntry(entry, parsers))
}

function decodeEntry(entry: ParquetValue, parsers: ValueParsers): ParquetValue {
  if (Array.isArray(entry)) return entry.map((item) => decodeEntry(item, parsers))
  if (isRecord(entry) && Object.hasOwn(entry, 'metadata')) {
    const bytes = entry.metadata
    if (!(bytes instanceof Uint8Array)) {
      throw new Error(
        bytes === null || bytes === undefined
          ? 'parquet variant metadata is null'
          : 'parquet variant metadata is not a byte string',
      )
    }
    return combineVariant(entry.typed_value, entry.value, decodeVariantMetadata(bytes), parsers)
  }
  return entry
}

function cursorOver(bytes: Uint8Array): ByteCursor {
  return { view: new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength), offset: 0 }
}

function decodeValueBytes(value: ParquetValue, metadata: VariantMetadata, parsers: ValueParsers): ParquetValue {
  if (!(value instanceof Uint8Array)) throw new Error('parquet variant value is not a byte string')
  return decodeVariantValue(cursorOver(value), metadata, parsers)
}

/**
 * The value of one (value, typed_value) pair: whichever is present; null when
 * neither is; when both are, an object in `value` overlaid by the shredded
 * fields of `typed_value`. Both present but not both objects contradicts the
 * shredding rules; the typed value wins then, being what the writer shredded.
 */
function combineVariant(
  typed: ParquetValue,
  value: ParquetValue,
  metadata: VariantMetadata,
  parsers: ValueParsers,
): ParquetValue {
  const hasTyped = typed !== null && typed !== undefined
  const hasValue = value !== null && value !== undefined
  if (!hasValue) return hasTyped ? mergeShreddedVariant(typed, metadata, parsers) : null
  const decoded = decodeValueBytes(value, metadata, parsers)
  if (!hasTyped) return decoded
  const merged = mergeShreddedVariant(typed, metadata, parsers)
  if (isRecord(decoded) && isRecord(merged)) {
    for (const key of Object.keys(merged)) setRecordEntry(decoded, key, merged[key])
    return decoded
  }
  return merged
}

/**
 * Turns a typed_value subtree into a value: shredded fields and elements
 * (records with typed_value, or with value bytes) combine their two parts,
 * other records are shredded objects whose fields are merged one by one
 * (leaving out fields the row's object lacks), and
 * lists are shredded arrays. Byte strings elsewhere are shredded binary values
 * and stay bytes: they hold raw data, not an encoded variant.
 */
export function mergeShreddedVariant(
  typed: ParquetValue,
  metadata: VariantMetadata,
  parsers: ValueParsers = standardParsers,
): ParquetValue {
  if (Array.isArray(typed)) return typed.map((item) => mergeShreddedVariant(item, metadata, parsers))
  if (!isRecord(typed)) return typed
  if (Object.hasOwn(typed, 'typed_value') || typed.value instanceof Uint8Array) {
    return combineVariant(typed.typed_value, typed.value, metadata, parsers)
  }
  const fields: { [key: string]: ParquetValue } = {}
  for (const key of Object.keys(typed)) {
    const field = typed[key]
    if (isMissingField(field)) continue
    setRecordEntry(fields, key, mergeShreddedVariant(field, metadata, parsers))
  }
  return fields
}

/**
 * A shredded field whose value and typed_value are both null is a field this
 * row's object does not have (the shredding rules reserve that pair for it);
 * showing it as null would add a field that was never written.
 */
function isMissingField(field: ParquetValue): boolean {
  if (!isRecord(field)) return false
  if (!Object.hasOwn(field, 'typed_value') && !Object.hasOwn(field, 'value')) return false
  return (field.typed_value === null || field.typed_value === undefined) && (field.value === null || field.value === undefined)
}
