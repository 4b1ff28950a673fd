// Values as typed JSON for "Copy as JSON": numbers stay numbers where a JSON
// reader gets them back exactly; exact decimals and 64-bit integers, which a
// double would round, and dates, times and bytes become their text as the
// grid writes it; lists and records become arrays and objects.
import type { ParquetValue } from '../../parquet/types'
import { formatValue } from './formatValue'
import type { ValueType } from './valueType'

export type JsonValue = null | boolean | number | string | JsonValue[] | { [key: string]: JsonValue }

/** The JSON form of one value of a column of `type`. */
export function jsonValue(value: ParquetValue, type: ValueType | undefined): JsonValue {
  if (value === null || value === undefined) return null
  switch (type?.kind) {
    case 'decimal':
    case 'date':
    case 'time':
    case 'timestamp':
    case 'uuid':
    case 'interval':
    case 'bytes':
      return formatValue(value, type)
    case 'float32':
      // The shortest text that reads back as the same 32-bit number: 1.1, not 1.100000023841858.
      return typeof value === 'number' && Number.isFinite(value) ? Number(formatValue(value, type)) : untyped(value)
    case 'json':
      return typeof value === 'string' ? parsedJson(value) : untyped(value)
    case 'list':
      return Array.isArray(value) ? value.map((element) => jsonValue(element, type.element)) : untyped(value)
    case 'struct':
      if (!isRecord(value)) return untyped(value)
      return recordJson(value, (key) => type.fields.find((field) => field.name === key)?.type)
    case 'map':
      if (!isRecord(value)) return untyped(value)
      return mapJson(value, type.key, type.value)
    default:
      return untyped(value)
  }
}

function isRecord(value: ParquetValue): value is Record<string, ParquetValue> {
  return typeof value === 'object' && value !== null && !Array.isArray(value) && !(value instanceof Uint8Array) && !(value instanceof Date)
}

/** JSON text as its value; text that is not JSON stays text. */
function parsedJson(text: string): JsonValue {
  try {
    return JSON.parse(text) as JsonValue
  } catch {
    return text
  }
}

function recordJson(record: Record<string, ParquetValue>, typeOf: (key: string) => ValueType | undefined): JsonValue {
  const out: { [key: string]: JsonValue } = {}
  for (const key of Object.keys(record)) define(out, key, jsonValue(record[key], typeOf(key)))
  return out
}

/** Map keys arrive as text; keys of stored-integer types (dates, decimals) are written by their type. */
function mapJson(record: Record<string, ParquetValue>, keyType: ValueType, valueType: ValueType): JsonValue {
  const out: { [key: string]: JsonValue } = {}
  for (const key of Object.keys(record)) {
    const keyText = /^-?\d+$/.test(key) && keyType.kind !== 'integer' && keyType.kind !== 'text' ? formatValue(BigInt(key), keyType) : key
    define(out, keyText, jsonValue(record[key], valueType))
  }
  return out
}

// "__proto__" must become a member like any other.
function define(out: { [key: string]: JsonValue }, key: string, value: JsonValue): void {
  Object.defineProperty(out, key, { value, enumerable: true, writable: true, configurable: true })
}

/** Values that carry their own meaning (Variant, geometries, plain numbers). */
function untyped(value: ParquetValue): JsonValue {
  if (value === null || value === undefined) return null
  switch (typeof value) {
    case 'boolean':
    case 'string':
      return value
    case 'number':
      // JSON has no NaN or infinities: those go as their text.
      return Number.isFinite(value) ? value : formatValue(value, undefined)
    case 'bigint':
      return String(value)
    default:
      break
  }
  if (Array.isArray(value)) return value.map((element) => untyped(element))
  if (isRecord(value)) return recordJson(value, () => undefined)
  return formatValue(value, undefined)
}
