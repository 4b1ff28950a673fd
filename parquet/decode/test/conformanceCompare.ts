// Comparison of rows read by this reader with the same rows read by DuckDB.
//
// The walk follows the Parquet schema, so that each place where this reader
// deliberately gives another form than DuckDB's is accepted only where the
// schema says so:
//   - unannotated BYTE_ARRAY: text here, BLOB in DuckDB (compared as UTF-8)
//   - TIME: the raw stored integer here, microseconds (or nanoseconds) in DuckDB
//   - a repeated leaf, or two-level list, with no values: null here, [] in DuckDB
//   - MAP: a record keyed by key text here, a list of {key, value} in DuckDB
//   - UUID: 16 bytes here, text in DuckDB; JSON: parsed here, text in DuckDB
//   - a null group, list or map: absent here, null in DuckDB
//   - decimals: scaled by multiplying with 10^-scale here (within 1e-12 relative)
import { DuckDBInstance } from '@duckdb/node-api'
import type { DuckDBConnection } from '@duckdb/node-api'
import { isListNode, isMapNode } from '../../schema'
import type { ParquetValue, SchemaElement, SchemaTree } from '../../types'

let connection: Promise<DuckDBConnection> | undefined

/** One DuckDB connection per test file. */
export function duckdb(): Promise<DuckDBConnection> {
  connection ??= DuckDBInstance.create(':memory:', { threads: '1' }).then(db => db.connect())
  return connection
}

/** All rows of a Parquet file as DuckDB reads them, in file order. */
export async function duckdbRows(path: string): Promise<Record<string, unknown>[]> {
  const con = await duckdb()
  const reader = await con.runAndReadAll(`SELECT * FROM read_parquet('${path.replaceAll("'", "''")}')`)
  return reader.getRowObjectsJS() as Record<string, unknown>[]
}

const utf8 = new TextDecoder()

/** Mismatches between rows of ours and DuckDB's, at most `limit` of them, as readable lines. */
export function compareRows(
  root: SchemaTree,
  ours: Record<string, ParquetValue>[],
  theirs: Record<string, unknown>[],
  limit = 5,
): string[] {
  const problems: string[] = []
  if (ours.length !== theirs.length) problems.push(`row count ${ours.length}, DuckDB ${theirs.length}`)
  for (let r = 0; r < Math.min(ours.length, theirs.length) && problems.length < limit; r++) {
    for (const node of root.children) {
      const name = node.element.name
      const diff = compareNode(node, ours[r]![name], theirs[r]![name])
      if (diff) problems.push(`row ${r} ${name}: ${diff}`)
    }
  }
  return problems.slice(0, limit)
}

function show(value: unknown): string {
  return JSON.stringify(value, (_, v: unknown) =>
    typeof v === 'bigint' ? `${v}n` : v instanceof Uint8Array ? `bytes(${Array.from(v).join(',')})` : v)?.slice(0, 200) ?? String(value)
}

function mismatch(ours: unknown, theirs: unknown): string {
  return `ours ${show(ours)} (${kind(ours)}), DuckDB ${show(theirs)} (${kind(theirs)})`
}

function kind(value: unknown): string {
  if (value === null) return 'null'
  if (value instanceof Date) return 'date'
  if (value instanceof Uint8Array) return 'bytes'
  if (Array.isArray(value)) return 'list'
  return typeof value
}

/** Compares one value under a schema node; undefined when equal, else a description. */
export function compareNode(node: SchemaTree, ours: ParquetValue, theirs: unknown): string | undefined {
  const element = node.element
  if (!node.children.length) {
    if (element.repetition_type === 'REPEATED') return compareList(ours, theirs, v => [node, v], true, element)
    return compareLeaf(element, ours, theirs)
  }
  // a null group is absent here; a null map value is null
  if (theirs === null && (ours === undefined || ours === null)) return undefined
  if (isListNode(node)) {
    const repeated = node.children[0]!
    const twoLevel = !repeated.children.length
    const item = twoLevel ? repeated : repeated.children[0]!
    return compareList(ours, theirs, v => [item, v], twoLevel, twoLevel ? repeated.element : undefined)
  }
  if (isMapNode(node)) {
    const entries = node.children[0]!
    const valueNode = entries.children[1]!
    if (!isRecord(ours) || !Array.isArray(theirs)) return mismatch(ours, theirs)
    const expected = new Map<string, unknown>()
    for (const entry of theirs as { key: unknown; value: unknown }[]) expected.set(keyText(entry.key), entry.value)
    const keys = Object.keys(ours)
    if (keys.length !== expected.size || keys.some(k => !expected.has(k))) return `map keys ${show(keys)}, DuckDB ${show([...expected.keys()])}`
    for (const key of keys) {
      const diff = compareNode(valueNode, ours[key], expected.get(key))
      if (diff) return `[${key}] ${diff}`
    }
    return undefined
  }
  if (element.repetition_type === 'REPEATED') {
    return compareList(ours, theirs, v => [{ ...node, element: { ...element, repetition_type: 'REQUIRED' } }, v], false)
  }
  if (!isRecord(ours) || !isRecord(theirs)) return mismatch(ours, theirs)
  for (const child of node.children) {
    const diff = compareNode(child, ours[child.element.name], theirs[child.element.name])
    if (diff) return `.${child.element.name} ${diff}`
  }
  return undefined
}

function compareList(
  ours: ParquetValue,
  theirs: unknown,
  item: (v: unknown) => [SchemaTree, unknown],
  emptyIsNull: boolean,
  leaf?: SchemaElement,
): string | undefined {
  if (theirs === null && (ours === undefined || ours === null)) return undefined
  if (emptyIsNull && ours === null && Array.isArray(theirs) && theirs.length === 0) return undefined
  if (!Array.isArray(ours) || !Array.isArray(theirs)) return mismatch(ours, theirs)
  if (ours.length !== theirs.length) return `list length ${ours.length}, DuckDB ${theirs.length}: ${mismatch(ours, theirs)}`
  for (let i = 0; i < ours.length; i++) {
    const [node] = item(theirs[i])
    const diff = leaf
      ? compareLeaf(leaf, ours[i], theirs[i])
      : compareNode(node, ours[i], theirs[i])
    if (diff) return `[${i}] ${diff}`
  }
  return undefined
}

function isRecord(value: unknown): value is Record<string, ParquetValue> {
  return typeof value === 'object' && value !== null && !Array.isArray(value) && !(value instanceof Date) && !(value instanceof Uint8Array)
}

function keyText(key: unknown): string {
  if (key instanceof Uint8Array) return utf8.decode(key)
  return String(key)
}

function uuidText(bytes: Uint8Array): string {
  const hex = Array.from(bytes, b => b.toString(16).padStart(2, '0')).join('')
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`
}

function isDecimal(element: SchemaElement): boolean {
  return element.converted_type === 'DECIMAL'
}

function compareLeaf(element: SchemaElement, ours: ParquetValue, theirs: unknown): string | undefined {
  if (theirs === null) return ours === null ? undefined : mismatch(ours, theirs)
  const logical = element.logical_type
  if (isDecimal(element) && typeof ours === 'number' && typeof theirs === 'number') {
    return Math.abs(ours - theirs) <= 1e-12 * Math.max(1, Math.abs(theirs)) ? undefined : mismatch(ours, theirs)
  }
  if (logical?.type === 'DECIMAL' && !isDecimal(element)) {
    // logical-only decimals keep their unscaled integers here
    const scaled = Number(ours) * 10 ** -(logical.scale ?? 0)
    return typeof theirs === 'number' && Math.abs(scaled - theirs) <= 1e-12 * Math.max(1, Math.abs(theirs)) ? undefined : mismatch(ours, theirs)
  }
  const time = element.converted_type === 'TIME_MILLIS' ? 'MILLIS'
    : element.converted_type === 'TIME_MICROS' ? 'MICROS'
      : logical?.type === 'TIME' ? logical.unit : undefined
  if (time && typeof theirs === 'bigint') {
    const raw = BigInt(ours as number | bigint)
    // DuckDB gives microseconds, or nanoseconds for TIME_NS
    const expected = time === 'MILLIS' ? raw * 1000n : raw
    return expected === theirs || (time === 'NANOS' && raw / 1000n === theirs) ? undefined : mismatch(ours, theirs)
  }
  if (element.converted_type === 'JSON' && typeof theirs === 'string') {
    return deepEqual(ours, JSON.parse(theirs)) ? undefined : mismatch(ours, theirs)
  }
  if (ours instanceof Uint8Array && typeof theirs === 'string' && ours.length === 16 && logical?.type === 'UUID') {
    return uuidText(ours) === theirs ? undefined : mismatch(uuidText(ours), theirs)
  }
  if (typeof ours === 'string' && theirs instanceof Uint8Array && element.type === 'BYTE_ARRAY') {
    return ours === utf8.decode(theirs) ? undefined : mismatch(ours, theirs)
  }
  return deepEqual(ours, theirs) ? undefined : mismatch(ours, theirs)
}

function deepEqual(a: unknown, b: unknown): boolean {
  if (Object.is(a, b)) return true
  if (a instanceof Date && b instanceof Date) return Object.is(a.getTime(), b.getTime())
  if (a instanceof Uint8Array && b instanceof Uint8Array) {
    return a.length === b.length && a.every((x, i) => x === b[i])
  }
  if (Array.isArray(a) && Array.isArray(b)) return a.length === b.length && a.every((x, i) => deepEqual(x, b[i]))
  if (isRecord(a) && isRecord(b)) {
    const keys = Object.keys(a)
    return keys.length === Object.keys(b).length && keys.every(k => deepEqual(a[k], (b as Record<string, unknown>)[k]))
  }
  return false
}
