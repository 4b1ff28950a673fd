// The LogicalType union: the first member present, in member-id order, decides.
// Member 9 (unused by the format) and unknown members keep the raw record.

import type { LogicalType, ThriftRecord, TimeUnit } from '../types'
import { bool, int, named, struct, text } from './fields'
import { edgeAlgorithmNames } from './names'

export function decodeLogicalType(record: ThriftRecord): LogicalType {
  if (struct(record, 'field_1')) return { type: 'STRING' }
  if (struct(record, 'field_2')) return { type: 'MAP' }
  if (struct(record, 'field_3')) return { type: 'LIST' }
  if (struct(record, 'field_4')) return { type: 'ENUM' }
  const decimal = struct(record, 'field_5')
  if (decimal) return { type: 'DECIMAL', scale: int(decimal, 'field_1'), precision: int(decimal, 'field_2') }
  if (struct(record, 'field_6')) return { type: 'DATE' }
  const time = struct(record, 'field_7')
  if (time) return timeType('TIME', time)
  const timestamp = struct(record, 'field_8')
  if (timestamp) return timeType('TIMESTAMP', timestamp)
  const integer = struct(record, 'field_10')
  if (integer) return { type: 'INTEGER', bitWidth: int(integer, 'field_1'), isSigned: bool(integer, 'field_2') }
  if (struct(record, 'field_11')) return { type: 'NULL' }
  if (struct(record, 'field_12')) return { type: 'JSON' }
  if (struct(record, 'field_13')) return { type: 'BSON' }
  if (struct(record, 'field_14')) return { type: 'UUID' }
  if (struct(record, 'field_15')) return { type: 'FLOAT16' }
  const variant = struct(record, 'field_16')
  if (variant) return { type: 'VARIANT', specification_version: int(variant, 'field_1') }
  const geometry = struct(record, 'field_17')
  if (geometry) return { type: 'GEOMETRY', crs: text(geometry, 'field_1') }
  const geography = struct(record, 'field_18')
  if (geography) {
    return {
      type: 'GEOGRAPHY',
      crs: text(geography, 'field_1'),
      algorithm: named(geography, 'field_2', edgeAlgorithmNames),
    }
  }
  return record as LogicalType
}

function timeType(type: 'TIME' | 'TIMESTAMP', record: ThriftRecord): LogicalType {
  return { type, isAdjustedToUTC: bool(record, 'field_1'), unit: decodeTimeUnit(struct(record, 'field_2')) }
}

/** The TimeUnit union; TIME and TIMESTAMP cannot do without one. */
export function decodeTimeUnit(record: ThriftRecord | undefined): TimeUnit {
  if (record === undefined) throw new Error('parquet time unit required')
  if (struct(record, 'field_1')) return 'MILLIS'
  if (struct(record, 'field_2')) return 'MICROS'
  if (struct(record, 'field_3')) return 'NANOS'
  throw new Error('parquet time unit required')
}
