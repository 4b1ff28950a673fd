import type { ParquetValue } from '../../parquet/types'
import { plainTextOf } from './plainText'

/** The key of null and absent values: no text's key, since keys of texts never start with NUL. */
export const NULL_KEY = '\u0000null'

/**
 * The identity used for grouping, distinct values and "in" filters: two
 * values have one key exactly when they are the same value. A text is its
 * own key (a text starting with NUL is marked so it meets no other kind's
 * key); other kinds carry a mark of their kind, so the text "null" and a
 * null, or the text "1" and the number 1, stay apart. Date-times use their
 * UTC ISO text so that the key does not depend on the local zone.
 */
export function valueKey(value: ParquetValue): string {
  if (typeof value === 'string') return value.charCodeAt(0) === 0 ? `\u0000s${value}` : value
  if (value === null || value === undefined) return NULL_KEY
  switch (typeof value) {
    case 'number':
      return `\u0000#${Object.is(value, -0) ? '-0' : String(value)}`
    case 'bigint':
      return `\u0000#${value}`
    case 'boolean':
      return `\u0000b${value}`
    default:
      break
  }
  if (value instanceof Date) return Number.isNaN(value.getTime()) ? '\u0000dinvalid' : `\u0000d${value.toISOString()}`
  if (value instanceof Uint8Array) return `\u0000x${plainTextOf(value)}`
  return `\u0000j${nestedKey(value)}`
}

/** Lists and records by their members' keys, so equal nested values share a key. */
function nestedKey(value: ParquetValue): string {
  if (Array.isArray(value)) return `[${value.map(nestedKey).join(',')}]`
  if (value !== null && typeof value === 'object' && !(value instanceof Uint8Array) && !(value instanceof Date)) {
    const record = value as Record<string, ParquetValue>
    return `{${Object.keys(record).map((key) => `${JSON.stringify(key)}:${nestedKey(record[key])}`).join(',')}}`
  }
  return JSON.stringify(valueKey(value))
}
