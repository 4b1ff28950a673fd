// The only place a value becomes text: cells, value lists, group headers and
// copies all call formatValue, so one stored value reads the same everywhere.
// Values come in their stored form (the reader's exact values) and the
// column's type says what they mean.
import type { ParquetValue } from '../../parquet/types'
import { formatBytes, formatInterval, formatUuid } from './bytesText'
import { formatDate, formatTime, formatTimestamp } from './dateTime'
import { formatDecimal, formatDouble, formatFloat32 } from './numberText'
import type { ValueType } from './valueType'

/** Shown for a null or absent value at the top of a cell. */
export const NULL_SYMBOL = '∅'
/** Marks a stored value that cannot be what its type says (a time of day past 24:00, a broken INT96). */
export const INVALID_MARK = '⚠'

/** Bytes shown in a cell before the ellipsis, and the length past which a cell's text is cut. */
const CELL_BYTES = 32
const CELL_TEXT = 1000

export interface FormatOptions {
  /** Cut long byte strings and long nested values with "…", as a cell shows them. */
  cell?: boolean
}

/** The text of one value of a column of `type` (untyped values are written by their own form). */
export function formatValue(value: ParquetValue, type: ValueType | undefined, options: FormatOptions = {}): string {
  if (value === null || value === undefined) return NULL_SYMBOL
  const out: Writer = { text: '', limit: options.cell ? CELL_TEXT : Infinity, bytes: options.cell ? CELL_BYTES : Infinity }
  write(out, value, type, false)
  return out.text.length > out.limit ? `${out.text.slice(0, out.limit)}…` : out.text
}

interface Writer {
  text: string
  limit: number
  bytes: number
}

/** Appends the value's text; inside a nested value, texts are quoted and nulls read "null". */
function write(out: Writer, value: ParquetValue, type: ValueType | undefined, nested: boolean): void {
  if (out.text.length > out.limit) return
  if (value === null || value === undefined) {
    out.text += nested ? 'null' : NULL_SYMBOL
    return
  }
  const scalar = type ? typedScalar(value, type, out) : undefined
  if (scalar !== undefined) {
    out.text += scalar
    return
  }
  if (typeof value === 'string') {
    out.text += nested ? JSON.stringify(value) : value
    return
  }
  if (Array.isArray(value)) {
    const element = type?.kind === 'list' ? type.element : undefined
    out.text += '['
    for (let i = 0; i < value.length && out.text.length <= out.limit; i++) {
      if (i) out.text += ', '
      write(out, value[i], element, true)
    }
    out.text += ']'
    return
  }
  if (typeof value === 'object' && !(value instanceof Uint8Array) && !(value instanceof Date)) {
    writeRecord(out, value as Record<string, ParquetValue>, type)
    return
  }
  out.text += untypedScalar(value, out)
}

function writeRecord(out: Writer, record: Record<string, ParquetValue>, type: ValueType | undefined): void {
  const fields = type?.kind === 'struct' ? new Map(type.fields.map((field) => [field.name, field.type])) : undefined
  const map = type?.kind === 'map' ? type : undefined
  out.text += '{'
  let first = true
  for (const key of Object.keys(record)) {
    if (out.text.length > out.limit) break
    if (!first) out.text += ', '
    first = false
    out.text += map ? mapKeyText(key, map.key) : fieldName(key)
    out.text += ': '
    write(out, record[key], map ? map.value : fields?.get(key), true)
  }
  out.text += '}'
}

/** Field names as they are where they read plainly, quoted otherwise. */
function fieldName(name: string): string {
  return /^[\p{L}_][\p{L}\p{N}_]*$/u.test(name) ? name : JSON.stringify(name)
}

/** Map keys arrive as their texts (numbers in decimal); keys of stored-integer types are read back and written by their type. */
function mapKeyText(key: string, type: ValueType): string {
  if (/^-?\d+$/.test(key)) {
    const text = typedScalar(BigInt(key), type, { text: '', limit: Infinity, bytes: Infinity })
    if (text !== undefined) return text
  }
  return JSON.stringify(key)
}

/** The text of a value by its column's type, or undefined when the value is not of the form the type stores. */
function typedScalar(value: ParquetValue, type: ValueType, out: Writer): string | undefined {
  const integer = typeof value === 'number' || typeof value === 'bigint'
  switch (type.kind) {
    case 'decimal':
      if (typeof value === 'bigint' || (typeof value === 'number' && Number.isInteger(value))) return formatDecimal(value, type.scale)
      return undefined
    case 'date':
      return typeof value === 'number' || typeof value === 'bigint' ? formatDate(Number(value)) : undefined
    case 'time':
      if (!integer) return undefined
      return formatTime(value, type.unit, type.utc) ?? `${INVALID_MARK} ${String(value)} is not a time of day`
    case 'timestamp':
      if (type.int96 && value instanceof Uint8Array) return `${INVALID_MARK} out of range: INT96 ${formatBytes(value)}`
      return integer ? formatTimestamp(value, type.unit, type.utc) : undefined
    case 'float32':
      return typeof value === 'number' ? formatFloat32(value) : undefined
    case 'float64':
      return typeof value === 'number' ? formatDouble(value) : undefined
    case 'uuid':
      return value instanceof Uint8Array ? formatUuid(value) : undefined
    case 'interval':
      return value instanceof Uint8Array ? formatInterval(value) : undefined
    case 'bytes':
      return value instanceof Uint8Array ? formatBytes(value, out.bytes) : undefined
    default:
      return undefined
  }
}

/** Values that carry their own meaning: numbers, booleans, bytes, date-times of Variant values. */
function untypedScalar(value: ParquetValue, out: Writer): string {
  switch (typeof value) {
    case 'number':
      return formatDouble(value)
    case 'bigint':
    case 'boolean':
      return String(value)
    default:
      break
  }
  if (value instanceof Uint8Array) return formatBytes(value, out.bytes)
  if (value instanceof Date) {
    const time = value.getTime()
    return Number.isNaN(time) ? `${INVALID_MARK} invalid date` : formatTimestamp(BigInt(time), 'MILLIS', true)
  }
  return String(value)
}
