import type { ParquetValue } from '../../parquet/types'

/** Shown for null and absent cells. */
export const NULL_SYMBOL = '∅'

/**
 * The text of one cell. Scalars read as themselves; date-times, bytes, lists
 * and records as compact JSON. JSON.stringify would throw on the 64-bit
 * integers (bigint) that lists and records carry, so the JSON is written here;
 * such integers appear as plain digits.
 */
export function formatCellValue(value: ParquetValue): string {
  switch (typeof value) {
    case 'undefined':
      return NULL_SYMBOL
    case 'string':
      return value
    case 'boolean':
    case 'bigint':
    case 'number':
      // String gives the shortest round-trip text, exponents outside 1e-6 … 1e21, and "0" for -0.
      return String(value)
    default:
      break
  }
  if (value === null) return NULL_SYMBOL
  return jsonText(value) ?? 'null'
}

/**
 * Compact JSON as JSON.stringify writes it (members without a value left
 * out, absent list elements and non-finite numbers as null, Dates through
 * their ISO text, typed arrays as index-keyed objects), plus bigints as
 * digits. Undefined means "no value here".
 */
function jsonText(value: unknown): string | undefined {
  switch (typeof value) {
    case 'string':
      return JSON.stringify(value)
    case 'number':
      return Number.isFinite(value) ? String(value) : 'null'
    case 'bigint':
      return String(value)
    case 'boolean':
      return value ? 'true' : 'false'
    case 'object':
      break
    default:
      // undefined, functions and symbols carry no JSON value.
      return undefined
  }
  if (value === null) return 'null'
  if (value instanceof Date) return Number.isNaN(value.getTime()) ? 'null' : JSON.stringify(value.toISOString())
  if (Array.isArray(value)) return `[${value.map((item) => jsonText(item) ?? 'null').join(',')}]`
  if (value instanceof Uint8Array) return bytesText(value)
  const members: string[] = []
  // Object.keys walks members in the order JSON.stringify does; typed arrays give their indices.
  for (const key of Object.keys(value)) {
    const text = jsonText((value as Record<string, unknown>)[key])
    if (text !== undefined) members.push(`${JSON.stringify(key)}:${text}`)
  }
  return `{${members.join(',')}}`
}

/** Bytes as JSON.stringify writes a Uint8Array: {"0":137,"1":80,...}, without listing keys first. */
function bytesText(bytes: Uint8Array): string {
  const members = new Array<string>(bytes.length)
  for (let i = 0; i < bytes.length; i++) members[i] = `"${i}":${bytes[i]}`
  return `{${members.join(',')}}`
}
