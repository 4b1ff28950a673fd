// One value as the inspector shows it: a tree of nodes for nested values
// (lists, maps, structs, Variant, JSON text), each node with its text through
// the formatter, its type label and its path inside the value, so that
// `visit.seen[0]` can be copied. Pure: built and tested in Node.
import type { ParquetValue } from '../../parquet/types'
import { formatValue, jsonValue, typeLabel, type ValueType } from '../format'

export type NodeKind = 'null' | 'scalar' | 'list' | 'struct' | 'map'

export interface InspectNode {
  /** The field name, map key or [index] under its parent; the column name at the root. */
  label: string
  /** Where the node sits in the column's value: `visit.seen[0]`, `tags["a b"]`. */
  path: string
  kind: NodeKind
  /** The whole text of the value (for nested nodes, their one-line form). */
  text: string
  /** The type's label where the column's type says it. */
  type?: string
  children?: InspectNode[]
}

/** How the inspector lays out a whole value. */
export type ValueView =
  | { kind: 'tree'; root: InspectNode }
  | { kind: 'text'; text: string; length: number }
  | { kind: 'geojson'; text: string }
  | { kind: 'bytes'; hex: string; text: string | null; length: number }
  | { kind: 'scalar'; text: string }
  | { kind: 'null' }

const IDENTIFIER = /^[\p{L}_][\p{L}\p{N}_]*$/u

/** The path of a member named `name` under `parent`. */
export function memberPath(parent: string, name: string): string {
  return IDENTIFIER.test(name) ? `${parent}.${name}` : `${parent}[${JSON.stringify(name)}]`
}

/** The column's root path: its name, quoted when it is not a plain name. */
export function rootPath(column: string): string {
  return IDENTIFIER.test(column) ? column : `[${JSON.stringify(column)}]`
}

function isRecord(value: ParquetValue): value is Record<string, ParquetValue> {
  return typeof value === 'object' && value !== null && !Array.isArray(value) && !(value instanceof Uint8Array) && !(value instanceof Date)
}

/** The tree of `value`, a value of a column of `type`; untyped parts (Variant, parsed JSON) go by their own form. */
export function inspectTree(value: ParquetValue, type: ValueType | undefined, label: string, path: string): InspectNode {
  const typeText = type !== undefined ? typeLabel(type) : undefined
  const base = { label, path, text: formatValue(value, type), ...(typeText !== undefined ? { type: typeText } : {}) }
  if (value === null || value === undefined) return { ...base, kind: 'null' }
  if (type?.kind === 'json' && typeof value === 'string') {
    const parsed = parseJson(value)
    if (parsed !== undefined && typeof parsed === 'object' && parsed !== null) return { ...inspectTree(parsed, undefined, label, path), type: 'JSON' }
  }
  if (Array.isArray(value)) {
    const element = type?.kind === 'list' ? type.element : undefined
    return { ...base, kind: 'list', children: value.map((item, i) => inspectTree(item, element, `[${i}]`, `${path}[${i}]`)) }
  }
  if (isRecord(value) && !isGeometryValue(value)) {
    if (type?.kind === 'map') {
      const keyType = type.key
      const children = Object.keys(value).map((key) => {
        const keyText = /^-?\d+$/.test(key) && keyType.kind !== 'integer' && keyType.kind !== 'text' ? formatValue(BigInt(key), keyType) : key
        return inspectTree(value[key], type.value, keyText, `${path}[${JSON.stringify(keyText)}]`)
      })
      return { ...base, kind: 'map', children }
    }
    const fields = type?.kind === 'struct' ? new Map(type.fields.map((field) => [field.name, field.type])) : undefined
    const children = Object.keys(value).map((key) => inspectTree(value[key], fields?.get(key), key, memberPath(path, key)))
    return { ...base, kind: 'struct', children }
  }
  return { ...base, kind: 'scalar' }
}

function parseJson(text: string): ParquetValue | undefined {
  try {
    return JSON.parse(text) as ParquetValue
  } catch {
    return undefined
  }
}

const GEOMETRY_TYPES = new Set([
  'Point',
  'MultiPoint',
  'LineString',
  'MultiLineString',
  'Polygon',
  'MultiPolygon',
  'GeometryCollection',
  'Feature',
  'FeatureCollection',
])

/** A GeoJSON-like object: a geometry type name and its coordinates or parts. */
export function isGeometryValue(value: ParquetValue): boolean {
  if (!isRecord(value)) return false
  const kind = value.type
  return typeof kind === 'string' && GEOMETRY_TYPES.has(kind) && ('coordinates' in value || 'geometries' in value || 'geometry' in value || 'features' in value)
}

/** Text that reads as itself: no control characters besides tabs and line breaks. */
function printableText(bytes: Uint8Array): string | null {
  let text: string
  try {
    text = new TextDecoder('utf-8', { fatal: true }).decode(bytes)
  } catch {
    return null
  }
  // eslint-disable-next-line no-control-regex
  return /[\u0000-\u0008\u000B\u000C\u000E-\u001F\u007F]/.test(text) ? null : text
}

/** How a whole value of a column of `type` is shown. */
export function valueView(value: ParquetValue, type: ValueType | undefined, column: string): ValueView {
  if (value === null || value === undefined) return { kind: 'null' }
  if (isGeometryValue(value)) return { kind: 'geojson', text: JSON.stringify(jsonValue(value, undefined), null, 2) }
  if (value instanceof Uint8Array && (type === undefined || type.kind === 'bytes' || type.kind === 'other' || type.kind === 'text')) {
    return { kind: 'bytes', hex: formatValue(value, type), text: printableText(value), length: value.length }
  }
  if (typeof value === 'string' && type?.kind !== 'json') return { kind: 'text', text: value, length: value.length }
  if (Array.isArray(value) || isRecord(value) || (type?.kind === 'json' && typeof value === 'string')) {
    const root = inspectTree(value, type, column, rootPath(column))
    if (root.kind !== 'scalar') return { kind: 'tree', root }
    return { kind: 'text', text: String(value), length: String(value).length }
  }
  return { kind: 'scalar', text: formatValue(value, type) }
}
