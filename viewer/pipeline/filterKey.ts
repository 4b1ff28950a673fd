import type { ParquetValue } from '../../parquet/types'

/**
 * A value's identity in the value list and the value filters. Texts, numbers,
 * booleans and 64-bit integers are their own keys, so a text "null" and a real
 * null, or a text "1" and the number 1, never meet; null and absent are one
 * key (null). Sets compare keys as SameValueZero does: NaN is one key, and
 * -0 is 0.
 */
export type FilterKey = string | number | boolean | bigint | null

export function filterKeyOf(value: ParquetValue): FilterKey {
  switch (typeof value) {
    case 'string':
    case 'number':
    case 'boolean':
    case 'bigint':
      return value
    case 'undefined':
      return null
    default:
      break
  }
  if (value === null) return null
  // A column holds one kind of value, so a date-time's key (a number) or a
  // nested value's key (a text) never meets a number or text of its own column.
  if (value instanceof Date) return value.getTime()
  if (value instanceof Uint8Array) return `bytes:${value.join(',')}`
  return JSON.stringify(value, (_, item: unknown) => (typeof item === 'bigint' ? `${item}n` : item instanceof Uint8Array ? Array.from(item) : item))
}

/** Two keys the same, as a Set tells them. */
export function sameKey(a: FilterKey, b: FilterKey): boolean {
  return a === b || (a !== a && b !== b)
}
