// Typed access to the fields of a decoded Thrift record. As in Thrift itself,
// a field whose wire type differs from the format's definition is skipped:
// writers have used some field ids for other things before the format
// claimed them (a Dremio build of parquet-mr wrote a list at ColumnMetaData 15).

import type { ThriftRecord, ThriftValue } from '../types'
import { decodeUtf8 } from './utf8'

type Key = `field_${number}`

function kindOf(value: ThriftValue): string {
  if (typeof value === 'bigint') return 'i64'
  if (typeof value === 'number') return 'number'
  if (typeof value === 'boolean') return 'bool'
  if (value instanceof Uint8Array) return 'binary'
  if (Array.isArray(value)) return 'list'
  return 'struct'
}

function isStruct(value: ThriftValue): value is ThriftRecord {
  return typeof value === 'object' && !(value instanceof Uint8Array) && !Array.isArray(value)
}

/** Fails for a required field that is absent. */
export function required<T>(value: T | undefined, where: string): T {
  if (value === undefined) throw new Error(`parquet ${where} missing`)
  return value
}

/** An i8, i16 or i32 field (or a double). */
export function int(record: ThriftRecord, key: Key): number | undefined {
  const value = record[key]
  return typeof value === 'number' ? value : undefined
}

export function int64(record: ThriftRecord, key: Key): bigint | undefined {
  const value = record[key]
  return typeof value === 'bigint' ? value : undefined
}

export function bool(record: ThriftRecord, key: Key): boolean | undefined {
  const value = record[key]
  return typeof value === 'boolean' ? value : undefined
}

export function binary(record: ThriftRecord, key: Key): Uint8Array | undefined {
  const value = record[key]
  return value instanceof Uint8Array ? value : undefined
}

export function text(record: ThriftRecord, key: Key): string | undefined {
  return decodeUtf8(binary(record, key))
}

export function struct(record: ThriftRecord, key: Key): ThriftRecord | undefined {
  const value = record[key]
  return value !== undefined && isStruct(value) ? value : undefined
}

/**
 * A list field, each element checked and converted by `each`. Elements of
 * the wrong type are an error: the list itself had the right wire type.
 */
export function listOf<T>(
  record: ThriftRecord,
  key: Key,
  where: string,
  each: (element: ThriftValue, where: string) => T,
): T[] | undefined {
  const values = record[key]
  if (!Array.isArray(values)) return undefined
  const out = new Array<T>(values.length)
  for (let i = 0; i < values.length; i++) out[i] = each(values[i]!, where)
  return out
}

function wrongType(where: string, expected: string, value: ThriftValue): Error {
  return new Error(`parquet ${where} expected ${expected}, found ${kindOf(value)}`)
}

export function asStruct(value: ThriftValue, where: string): ThriftRecord {
  if (isStruct(value)) return value
  throw wrongType(where, 'struct', value)
}

export function asInt(value: ThriftValue, where: string): number {
  if (typeof value === 'number') return value
  throw wrongType(where, 'number', value)
}

export function asInt64(value: ThriftValue, where: string): bigint {
  if (typeof value === 'bigint') return value
  throw wrongType(where, 'i64', value)
}

export function asText(value: ThriftValue, where: string): string {
  if (value instanceof Uint8Array) return decodeUtf8(value)!
  throw wrongType(where, 'binary', value)
}

/** An enum field as its name; a value outside the table is absent. */
export function named<T>(record: ThriftRecord, key: Key, names: readonly T[]): T | undefined {
  const value = int(record, key)
  return value === undefined ? undefined : names[value]
}
