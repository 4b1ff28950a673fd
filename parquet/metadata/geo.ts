// GeoParquet: top-level BYTE_ARRAY columns that the file's "geo" key/value
// entry describes as WKB get the logical type GEOMETRY or GEOGRAPHY, so that
// value conversion decodes them into geometries.

import { parseJson } from '../helpers'
import type { KeyValue, LogicalType, SchemaElement } from '../types'

type GeoType = Extract<LogicalType, { type: 'GEOMETRY' | 'GEOGRAPHY' }>

export function applyGeoMetadata(schema: SchemaElement[], keyValueMetadata: KeyValue[] | undefined): void {
  const columns = geoColumns(keyValueMetadata)
  if (columns.size === 0) return
  // Walk the root's children, passing over each group with everything below it.
  let i = 1
  while (i < schema.length) {
    const element = schema[i]!
    if (
      element.type === 'BYTE_ARRAY' &&
      element.logical_type === undefined &&
      element.repetition_type !== 'REPEATED'
    ) {
      const geo = columns.get(element.name)
      if (geo) element.logical_type = geo
    }
    i = subtreeEnd(schema, i)
  }
}

// Index just past the element at `start` and all its descendants. Iterative,
// so that a forged chain of groups cannot exhaust the stack.
function subtreeEnd(schema: SchemaElement[], start: number): number {
  let pending = 1
  let i = start
  while (pending > 0 && i < schema.length) {
    pending += (schema[i]!.num_children ?? 0) - 1
    i++
  }
  return i
}

function geoColumns(keyValueMetadata: KeyValue[] | undefined): Map<string, GeoType> {
  const found = new Map<string, GeoType>()
  const entry = keyValueMetadata?.find((kv) => kv.key === 'geo')
  if (!entry?.value) return found
  const geo: unknown = parseJson(entry.value, 'parquet geo metadata')
  const columns = memberOf(geo, 'columns')
  if (!isObject(columns)) return found
  for (const [name, description] of Object.entries(columns)) {
    if (memberOf(description, 'encoding') !== 'WKB') continue
    const type = memberOf(description, 'edges') === 'spherical' ? 'GEOGRAPHY' : 'GEOMETRY'
    const crs = crsText(memberOf(description, 'crs'))
    found.set(name, crs === undefined ? { type } : { type, crs })
  }
  return found
}

// "authority:code" of the crs object's "id", or of the first of its "ids".
// An identifier without both members gives no CRS.
function crsText(crs: unknown): string | undefined {
  const ids = memberOf(crs, 'ids')
  const id = memberOf(crs, 'id') ?? (Array.isArray(ids) ? (ids[0] as unknown) : undefined)
  const authority = memberOf(id, 'authority')
  const code = memberOf(id, 'code')
  if (authority === undefined || authority === null || code === undefined || code === null) return undefined
  return `${String(authority)}:${String(code)}`
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null
}

function memberOf(value: unknown, key: string): unknown {
  return isObject(value) && Object.hasOwn(value, key) ? value[key] : undefined
}
