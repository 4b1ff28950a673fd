// What a column's values are, read from its schema node: the one description
// the value formatter, the grid's alignment and the type labels go by.
import { isListNode, isMapNode } from '../../parquet/schema'
import type { SchemaElement, SchemaTree, TimeUnit } from '../../parquet/types'

export type ValueType =
  | { kind: 'boolean' }
  | { kind: 'integer'; label: string }
  | { kind: 'float32' }
  | { kind: 'float64'; label: string }
  | { kind: 'decimal'; precision?: number; scale: number }
  | { kind: 'date' }
  | { kind: 'time'; unit: TimeUnit; utc: boolean }
  | { kind: 'timestamp'; unit: TimeUnit; utc: boolean; int96?: boolean }
  | { kind: 'text'; label: string }
  | { kind: 'json' }
  | { kind: 'bytes'; label: string }
  | { kind: 'uuid' }
  | { kind: 'interval' }
  | { kind: 'list'; element: ValueType }
  | { kind: 'map'; key: ValueType; value: ValueType }
  | { kind: 'struct'; fields: { name: string; type: ValueType }[] }
  /** Values whose own form says what they are (Variant, geometries). */
  | { kind: 'other'; label: string }

/** The type of the values a schema node assembles to, as the reader assembles them. */
export function valueTypeOf(node: SchemaTree): ValueType {
  const own = ownTypeOf(node)
  return node.element.repetition_type === 'REPEATED' ? { kind: 'list', element: own } : own
}

function ownTypeOf(node: SchemaTree): ValueType {
  const { element } = node
  if (node.children.length === 0) return leafTypeOf(element)
  if (element.logical_type?.type === 'VARIANT') return { kind: 'other', label: 'VARIANT' }
  if (isListNode(node)) {
    const repeated = node.children[0]!
    // Three-level lists hold their element inside the repeated group; two-level ones repeat it.
    const elementNode = repeated.children.length === 1 ? repeated.children[0]! : repeated
    return { kind: 'list', element: elementNode === repeated ? ownTypeOf(repeated) : valueTypeOf(elementNode) }
  }
  if (isMapNode(node)) {
    const entries = node.children[0]!
    const key = entries.children.find((c) => c.element.name === 'key') ?? entries.children[0]!
    const value = entries.children.find((c) => c.element.name === 'value') ?? entries.children[1]!
    return { kind: 'map', key: valueTypeOf(key), value: valueTypeOf(value) }
  }
  return { kind: 'struct', fields: node.children.map((child) => ({ name: child.element.name, type: valueTypeOf(child) })) }
}

const UNIT_OF_CONVERTED: Partial<Record<string, TimeUnit>> = {
  TIME_MILLIS: 'MILLIS',
  TIME_MICROS: 'MICROS',
  TIMESTAMP_MILLIS: 'MILLIS',
  TIMESTAMP_MICROS: 'MICROS',
}

function leafTypeOf(element: SchemaElement): ValueType {
  const physical = element.type
  const converted = element.converted_type
  const logical = element.logical_type
  const logicalName = logical?.type
  if (converted === 'DECIMAL' || logicalName === 'DECIMAL') {
    const fromLogical = logical?.type === 'DECIMAL' ? logical : undefined
    const precision = element.precision ?? fromLogical?.precision
    const scale = element.scale ?? fromLogical?.scale ?? 0
    return precision === undefined ? { kind: 'decimal', scale } : { kind: 'decimal', precision, scale }
  }
  if (converted === 'DATE' || logicalName === 'DATE') return { kind: 'date' }
  if (logical?.type === 'TIME' || logical?.type === 'TIMESTAMP') {
    const unit = logical.unit ?? 'MILLIS'
    // A missing flag reads as adjusted to UTC, as the legacy converted types are.
    return { kind: logical.type === 'TIME' ? 'time' : 'timestamp', unit, utc: logical.isAdjustedToUTC ?? true }
  }
  if (converted?.startsWith('TIME_')) return { kind: 'time', unit: UNIT_OF_CONVERTED[converted]!, utc: true }
  if (converted?.startsWith('TIMESTAMP_')) return { kind: 'timestamp', unit: UNIT_OF_CONVERTED[converted]!, utc: true }
  if (physical === 'INT96') return { kind: 'timestamp', unit: 'NANOS', utc: false, int96: true }
  if (logicalName === 'UUID') return { kind: 'uuid' }
  if (converted === 'INTERVAL') return { kind: 'interval' }
  if (converted === 'JSON' || logicalName === 'JSON') return { kind: 'json' }
  if (converted === 'BSON' || logicalName === 'BSON') return { kind: 'bytes', label: 'BSON' }
  if (logicalName === 'GEOMETRY' || logicalName === 'GEOGRAPHY') return { kind: 'other', label: logicalName }
  if (logicalName === 'FLOAT16') return { kind: 'float64', label: 'FLOAT16' }
  switch (physical) {
    case 'BOOLEAN':
      return { kind: 'boolean' }
    case 'INT32':
    case 'INT64':
      return { kind: 'integer', label: integerLabel(element) }
    case 'FLOAT':
      return { kind: 'float32' }
    case 'DOUBLE':
      return { kind: 'float64', label: 'DOUBLE' }
    case 'BYTE_ARRAY':
      if (converted === 'ENUM' || logicalName === 'ENUM') return { kind: 'text', label: 'ENUM' }
      // Writers of old stored texts without a mark; the reader tells them from bytes by their UTF-8.
      return { kind: 'text', label: converted === 'UTF8' || logicalName === 'STRING' ? 'STRING' : 'BYTE_ARRAY' }
    case 'FIXED_LEN_BYTE_ARRAY':
      return { kind: 'bytes', label: `FIXED_LEN_BYTE_ARRAY(${element.type_length ?? '?'})` }
    default:
      return { kind: 'other', label: physical ?? 'UNKNOWN' }
  }
}

function integerLabel(element: SchemaElement): string {
  const logical = element.logical_type
  if (logical?.type === 'INTEGER' && logical.bitWidth !== undefined) {
    return `${logical.isSigned === false ? 'UINT' : 'INT'}${logical.bitWidth}`
  }
  const converted = element.converted_type
  if (converted?.startsWith('UINT_') || converted?.startsWith('INT_')) return converted.replace('_', '')
  return element.type === 'INT32' ? 'INT32' : 'INT64'
}

const UNIT_LABEL: Record<TimeUnit, string> = { MILLIS: 'ms', MICROS: 'us', NANOS: 'ns' }

/** A short type name: "DECIMAL(38,2)", "TIMESTAMP(us, UTC)", "LIST<INT32>". */
export function typeLabel(type: ValueType): string {
  switch (type.kind) {
    case 'boolean':
      return 'BOOLEAN'
    case 'float32':
      return 'FLOAT'
    case 'decimal':
      return `DECIMAL(${type.precision ?? '?'},${type.scale})`
    case 'date':
      return 'DATE'
    case 'time':
      return `TIME(${UNIT_LABEL[type.unit]}${type.utc ? ', UTC' : ''})`
    case 'timestamp':
      return type.int96 ? 'INT96 TIMESTAMP' : `TIMESTAMP(${UNIT_LABEL[type.unit]}${type.utc ? ', UTC' : ''})`
    case 'json':
      return 'JSON'
    case 'uuid':
      return 'UUID'
    case 'interval':
      return 'INTERVAL'
    case 'list':
      return `LIST<${typeLabel(type.element)}>`
    case 'map':
      return `MAP<${typeLabel(type.key)}, ${typeLabel(type.value)}>`
    case 'struct':
      return `STRUCT<${type.fields.map((field) => `${field.name}: ${typeLabel(field.type)}`).join(', ')}>`
    default:
      return type.label
  }
}

/** Numbers, decimals and date-times: drawn right-aligned with figures of one width. */
export function isNumericType(type: ValueType): boolean {
  switch (type.kind) {
    case 'integer':
    case 'float32':
    case 'float64':
    case 'decimal':
    case 'date':
    case 'time':
    case 'timestamp':
      return true
    default:
      return false
  }
}
