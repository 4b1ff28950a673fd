// Group assembly: the row entries of a group's leaf columns (nested lists, as
// assembleLevels builds them) combined into lists, maps, records and variant
// values. Columns live in a mapping from dotted path to column; assembling a
// group replaces its leaves' entries by one entry under the group's path.
//
// Depth is the number of list levels that wrap a node's entries, counted from
// the row: every non-REQUIRED ancestor adds one.
import type { DecodedArray, ParquetValue, SchemaTree, ValueParsers } from '../types'
import { isListNode, isMapNode } from '../schema'
import { decodeVariantColumn } from './variant'
import { isRecord, setRecordEntry, type ValueRecord } from './variantRecord'

const utf8 = new TextDecoder('utf-8')

// A node without a repetition type is read like an OPTIONAL one, as the level
// counting does; only REQUIRED nodes add no list level.
function addsLevel(node: SchemaTree): boolean {
  return node.element.repetition_type !== 'REQUIRED'
}

function isOptional(node: SchemaTree): boolean {
  const repetition = node.element.repetition_type
  return repetition !== 'REQUIRED' && repetition !== 'REPEATED'
}

/** Assembles `node` (its descendants first) within the path-to-column mapping. */
export function assembleGroup(
  columns: Map<string, DecodedArray>,
  node: SchemaTree,
  parsers: ValueParsers,
  depth: number,
): void {
  if (!node.children.length) return
  const path = node.path.join('.')
  const inner = addsLevel(node) ? depth + 1 : depth

  if (isListNode(node)) {
    // Three-level form: the repeated group's single child is the element;
    // two-level form: the repeated child is the element (a leaf) itself.
    let element = node.children[0]!
    let elementDepth = inner
    if (element.children.length === 1) {
      element = element.children[0]!
      elementDepth++
    }
    assembleGroup(columns, element, parsers, elementDepth)
    const elementPath = element.path.join('.')
    const elements = columns.get(elementPath)
    if (!elements) throw new Error('parquet list column missing values')
    columns.delete(elementPath)
    columns.set(path, isOptional(node) ? unwrapOptional(elements, depth) : elements)
    return
  }

  if (isMapNode(node)) {
    const entries = node.children[0]!
    for (const child of entries.children.slice(0, 2)) assembleGroup(columns, child, parsers, inner + 1)
    const entriesPath = entries.path.join('.')
    const keysPath = `${entriesPath}.key`
    const valuesPath = `${entriesPath}.value`
    const keys = columns.get(keysPath)
    if (!keys) throw new Error('parquet map column missing keys')
    const values = columns.get(valuesPath)
    if (!values) throw new Error('parquet map column missing values')
    if (keys.length !== values.length) throw new Error('parquet map column key/value length mismatch')
    const maps = zipMapEntries(keys, values, inner)
    columns.delete(keysPath)
    columns.delete(valuesPath)
    columns.set(path, isOptional(node) ? unwrapOptional(maps, depth) : maps)
    return
  }

  const fields = new Map<string, DecodedArray>()
  for (const child of node.children) {
    assembleGroup(columns, child, parsers, inner)
    const column = columns.get(child.path.join('.'))
    if (!column) throw new Error('parquet struct missing child data')
    fields.set(child.element.name, column)
  }
  for (const child of node.children) columns.delete(child.path.join('.'))
  let records: DecodedArray = zipStructFields(fields, inner)
  if (node.element.logical_type?.type === 'VARIANT') records = decodeVariantColumn(records, parsers)
  columns.set(path, isOptional(node) ? unwrapOptional(records, depth) : records)
}

/**
 * Drops an OPTIONAL node's wrapper lists at the given depth: each wrapper
 * becomes its element, or absent when empty (the node was null).
 */
export function unwrapOptional(column: ArrayLike<ParquetValue>, depth: number): ParquetValue[] {
  const out = new Array<ParquetValue>(column.length)
  for (let i = 0; i < column.length; i++) {
    const entry = column[i]
    if (!Array.isArray(entry)) out[i] = entry
    else out[i] = depth === 0 ? entry[0] : unwrapOptional(entry, depth - 1)
  }
  return out
}

/** The text form of a map key: texts as they are, numbers in decimal. */
export function mapKeyText(key: ParquetValue): string {
  if (typeof key === 'string') return key
  if (key instanceof Uint8Array) return utf8.decode(key)
  if (key instanceof Date) return Number.isNaN(key.getTime()) ? String(key) : key.toISOString()
  if (Array.isArray(key) || isRecord(key)) {
    return JSON.stringify(key, (_, value: unknown) => (typeof value === 'bigint' ? value.toString() : value))
  }
  return String(key)
}

/**
 * Makes one record per map from the key and value lists, position by
 * position; a missing or null value is null and a later equal key replaces
 * the earlier entry. A row without a key list gives an absent map.
 */
export function zipMapEntries(
  keys: ArrayLike<ParquetValue>,
  values: ArrayLike<ParquetValue>,
  depth: number,
): ParquetValue[] {
  const out = new Array<ParquetValue>(keys.length)
  for (let i = 0; i < keys.length; i++) {
    const rowKeys = keys[i]
    const rowValues = values[i]
    if (!Array.isArray(rowKeys)) {
      out[i] = undefined
    } else if (depth > 0) {
      out[i] = zipMapEntries(rowKeys, Array.isArray(rowValues) ? rowValues : [], depth - 1)
    } else {
      const record: ValueRecord = {}
      for (let k = 0; k < rowKeys.length; k++) {
        const value = Array.isArray(rowValues) ? rowValues[k] : undefined
        setRecordEntry(record, mapKeyText(rowKeys[k]), value ?? null)
      }
      out[i] = record
    }
  }
  return out
}

/**
 * Makes one record per row from the children's columns (child name to
 * column); at greater depth it descends into the lists of all children
 * together and returns lists of records. Every child must have as many
 * entries as the first.
 */
export function zipStructFields(childColumns: Map<string, ArrayLike<ParquetValue>>, depth: number): ParquetValue[] {
  return zipFields([...childColumns.keys()], [...childColumns.values()], depth)
}

function zipFields(names: string[], columns: ArrayLike<ParquetValue>[], depth: number): ParquetValue[] {
  const rows = columns[0]?.length ?? 0
  for (const column of columns) {
    if (column.length !== rows) throw new Error('parquet struct parsing error')
  }
  const out = new Array<ParquetValue>(rows)
  for (let row = 0; row < rows; row++) {
    if (depth === 0) {
      const record: ValueRecord = {}
      for (let c = 0; c < names.length; c++) setRecordEntry(record, names[c]!, columns[c]![row])
      out[row] = record
    } else {
      const lists: ParquetValue[][] = []
      for (const column of columns) {
        const entry = column[row]
        if (!Array.isArray(entry)) throw new Error('parquet struct parsing error')
        lists.push(entry)
      }
      out[row] = zipFields(names, lists, depth - 1)
    }
  }
  return out
}
