import type { ParquetValue } from '../types'

export type ValueRecord = { [key: string]: ParquetValue }

/** A record value: a plain object, not a list, byte string or date-time. */
export function isRecord(value: ParquetValue): value is ValueRecord {
  return (
    typeof value === 'object' &&
    value !== null &&
    !Array.isArray(value) &&
    !ArrayBuffer.isView(value) &&
    !(value instanceof Date)
  )
}

/**
 * Sets one entry of a record. Keys come from files (object field names, map
 * keys), so "__proto__" must become an own entry, not a prototype change.
 */
export function setRecordEntry(record: ValueRecord, key: string, value: ParquetValue): void {
  if (key === '__proto__') {
    Object.defineProperty(record, key, { value, enumerable: true, writable: true, configurable: true })
  } else {
    record[key] = value
  }
}
