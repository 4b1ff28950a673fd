// Column statistics, with min/max bytes converted by the leaf's schema element.
// The rules are tried in order and the first that applies wins.

import { decimalFromBytes, float16FromBytes, scaleDecimal } from '../parsers'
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
  if (type === 'FLOAT' && n === 4) return readFloat32(bytes)
  if (type === 'DOUBLE' && n === 8) return readFloat64(bytes)
  if (type === 'INT32' && converted === 'DATE') return parsers.dateFromDays(readInt32(bytes))
  if (type === 'INT64') {
    if (converted === 'TIMESTAMP_MILLIS') return parsers.timestampFromMilliseconds(readInt64(bytes))
    if (converted === 'TIMESTAMP_MICROS') return parsers.timestampFromMicroseconds(readInt64(bytes))
    if (logical?.type === 'TIMESTAMP') {
      if (logical.unit === 'NANOS') return parsers.timestampFromNanoseconds(readInt64(bytes))
      if (logical.unit === 'MICROS') return parsers.timestampFromMicroseconds(readInt64(bytes))
      return parsers.timestampFromMilliseconds(readInt64(bytes))
    }
  }
  // Integers stay raw here, DECIMAL, UINT_32 and TIME_MILLIS included.
  if (type === 'INT32' && n === 4) return readInt32(bytes)
  if (type === 'INT64' && n === 8) return readInt64(bytes)
  if (converted === 'DECIMAL') return scaleDecimal(decimalFromBytes(bytes), element?.scale)
  if (logical?.type === 'FLOAT16') return float16FromBytes(bytes)
  return bytes
}

// Little-endian reads through one scratch buffer: a wide footer holds
// hundreds of thousands of bounds, and a DataView for each costs more than
// the read.
const scratch = new ArrayBuffer(8)
const scratchBytes = new Uint8Array(scratch)
const scratchFloat32 = new Float32Array(scratch, 0, 1)
const scratchFloat64 = new Float64Array(scratch)
const scratchInt64 = new BigInt64Array(scratch)
const littleEndian = new Uint8Array(new Uint16Array([1]).buffer)[0] === 1

function load(bytes: Uint8Array, width: number): void {
  if (bytes.length < width) throw shortValue(bytes.length, width)
  if (littleEndian) for (let i = 0; i < width; i++) scratchBytes[i] = bytes[i]!
  else for (let i = 0; i < width; i++) scratchBytes[width - 1 - i] = bytes[i]!
}

function readInt32(bytes: Uint8Array): number {
  if (bytes.length < 4) throw shortValue(bytes.length, 4)
  return bytes[0]! | (bytes[1]! << 8) | (bytes[2]! << 16) | (bytes[3]! << 24)
}

function readInt64(bytes: Uint8Array): bigint {
  load(bytes, 8)
  return scratchInt64[0]!
}

function readFloat32(bytes: Uint8Array): number {
  load(bytes, 4)
  return scratchFloat32[0]!
}

function readFloat64(bytes: Uint8Array): number {
  load(bytes, 8)
  return scratchFloat64[0]!
}

function shortValue(length: number, width: number): Error {
  return new Error(`parquet statistics value of ${length} bytes, expected ${width}`)
}
