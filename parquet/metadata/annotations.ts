// Which physical types each converted and logical type may annotate. A footer
// whose leaf carries an annotation its type cannot hold (a DATE on doubles, a
// TIMESTAMP on texts) is refused whole, as DuckDB refuses it: converting such
// values would only end in the engine's own errors.

import type { ParquetType, SchemaElement } from '../types'

type Types = readonly ParquetType[]

const BYTES: Types = ['BYTE_ARRAY', 'FIXED_LEN_BYTE_ARRAY']
const DECIMAL: Types = ['INT32', 'INT64', 'BYTE_ARRAY', 'FIXED_LEN_BYTE_ARRAY']

const CONVERTED: Partial<Record<string, Types>> = {
  UTF8: BYTES,
  ENUM: BYTES,
  JSON: BYTES,
  BSON: BYTES,
  DECIMAL,
  DATE: ['INT32'],
  TIME_MILLIS: ['INT32'],
  TIME_MICROS: ['INT64'],
  TIMESTAMP_MILLIS: ['INT64'],
  TIMESTAMP_MICROS: ['INT64'],
  UINT_8: ['INT32'],
  UINT_16: ['INT32'],
  UINT_32: ['INT32'],
  UINT_64: ['INT64'],
  INT_8: ['INT32'],
  INT_16: ['INT32'],
  INT_32: ['INT32'],
  INT_64: ['INT64'],
  INTERVAL: ['FIXED_LEN_BYTE_ARRAY'],
}

const LOGICAL: Partial<Record<string, Types>> = {
  STRING: BYTES,
  ENUM: BYTES,
  JSON: BYTES,
  BSON: BYTES,
  UUID: ['FIXED_LEN_BYTE_ARRAY'],
  DECIMAL,
  DATE: ['INT32'],
  TIMESTAMP: ['INT64'],
  FLOAT16: ['FIXED_LEN_BYTE_ARRAY'],
  GEOMETRY: ['BYTE_ARRAY'],
  GEOGRAPHY: ['BYTE_ARRAY'],
}

/** Bytes per value an annotation needs of a FIXED_LEN_BYTE_ARRAY. */
const FIXED_LENGTH: Partial<Record<string, number>> = { UUID: 16, FLOAT16: 2, INTERVAL: 12 }

/** The reason `element`, a leaf, cannot be read, or undefined when it can. */
export function annotationMismatch(element: SchemaElement): string | undefined {
  const type = element.type
  if (type === undefined) return undefined
  if (type === 'FIXED_LEN_BYTE_ARRAY' && !(element.type_length !== undefined && element.type_length >= 0)) {
    return `FIXED_LEN_BYTE_ARRAY without a valid type_length (${element.type_length})`
  }
  const converted = element.converted_type
  const convertedTypes = converted === undefined ? undefined : CONVERTED[converted]
  if (converted !== undefined && convertedTypes && !convertedTypes.includes(type)) {
    return `converted type ${converted} does not fit physical type ${type}`
  }
  const logical = element.logical_type
  const logicalName = logical?.type
  let logicalTypes = logicalName === undefined ? undefined : LOGICAL[logicalName]
  if (logical?.type === 'TIME') logicalTypes = logical.unit === 'MILLIS' ? ['INT32'] : ['INT64']
  if (logical?.type === 'INTEGER') logicalTypes = logical.bitWidth === 64 ? ['INT64'] : ['INT32']
  if (logicalName !== undefined && logicalTypes && !logicalTypes.includes(type)) {
    return `logical type ${logicalName} does not fit physical type ${type}`
  }
  for (const name of [converted, logicalName]) {
    const length = name === undefined ? undefined : FIXED_LENGTH[name]
    if (length !== undefined && type === 'FIXED_LEN_BYTE_ARRAY' && element.type_length !== length) {
      return `${name} needs ${length} bytes per value, type_length is ${element.type_length}`
    }
  }
  return undefined
}

/** Fails on the first leaf of `schema` whose annotations do not fit its type. */
export function checkSchemaAnnotations(schema: readonly SchemaElement[]): void {
  for (const element of schema.slice(1)) {
    const mismatch = annotationMismatch(element)
    if (mismatch) throw new Error(`parquet column ${element.name}: ${mismatch}`)
  }
}
