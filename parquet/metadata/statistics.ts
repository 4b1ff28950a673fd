// Column statistics, with min/max bytes converted by the leaf's schema element.
// The rules are tried in order and the first that applies wins.

import { decimalFromBytes, float16FromBytes } from '../parsers'
import type { MinMaxType, SchemaElement, Statistics, ThriftRecord, ValueParsers } from '../types'
import { binary, bool, int64 } from './fields'

const W = 'Statistics'

export function decodeStatistics(
  record: ThriftRecord | undefined,
  element: SchemaElement | undefined,
  parsers: ValueParsers,
): Statistics | undefined {
  if (record === undefined) return undefined
  return {
    max: convertStatisticValue(binary(record, 'field_1'), element, parsers),
    min: convertStatisticValue(binary(record, 'field_2'), element, parsers),
    null_count: int64(record, 'field_3'),
    distinct_count: int64(record, 'field_4'),
    max_value: convertStatisticValue(binary(record, 'field_5'), element, parsers),
    min_value: convertStatisticValue(binary(record, 'field_6'), element, parsers),
    is_max_value_exact: bool(record, 'field_7'),
    is_min_value_exact: bool(record, 'field_8'),
  }
}

export function convertStatisticValue(
  bytes: Uint8Array | undefined,
  element: SchemaElement | undefined,
  parsers: ValueParsers,
): MinMaxType {
  if (bytes === undefined) return undefined
  const type = element?.type
  const converted = element?.converted_type
  const logical = element?.logical_type
  const n = bytes.length
  if (type === 'BOOLEAN') return bytes[0] === 1
  if (type === 'BYTE_ARRAY') return parsers.stringFromBytes(bytes)
  const view = new DataView(bytes.buffer, bytes.byteOffset, n)
  if (type === 'FLOAT' && n === 4) return view.getFloat32(0, true)
  if (type === 'DOUBLE' && n === 8) return view.getFloat64(0, true)
  if (type === 'INT32' && converted === 'DATE') return parsers.dateFromDays(readInt32(view))
  if (type === 'INT64') {
    if (converted === 'TIMESTAMP_MILLIS') return parsers.timestampFromMilliseconds(readInt64(view))
    if (converted === 'TIMESTAMP_MICROS') return parsers.timestampFromMicroseconds(readInt64(view))
    if (logical?.type === 'TIMESTAMP') {
      if (logical.unit === 'NANOS') return parsers.timestampFromNanoseconds(readInt64(view))
      if (logical.unit === 'MICROS') return parsers.timestampFromMicroseconds(readInt64(view))
      return parsers.timestampFromMilliseconds(readInt64(view))
    }
  }
  // Integers stay raw here, DECIMAL, UINT_32 and TIME_MILLIS included.
  if (type === 'INT32' && n === 4) return view.getInt32(0, true)
  if (type === 'INT64' && n === 8) return view.getBigInt64(0, true)
  if (converted === 'DECIMAL') return decimalFromBytes(bytes) * 10 ** -(element?.scale ?? 0)
  if (logical?.type === 'FLOAT16') return float16FromBytes(bytes)
  return bytes
}

function readInt32(view: DataView): number {
  if (view.byteLength < 4) throw shortValue(view, 4)
  return view.getInt32(0, true)
}

function readInt64(view: DataView): bigint {
  if (view.byteLength < 8) throw shortValue(view, 8)
  return view.getBigInt64(0, true)
}

function shortValue(view: DataView, width: number): RangeError {
  return new RangeError(`parquet statistics value of ${view.byteLength} bytes, expected ${width}`)
}
