// What the viewer's kept values cost in memory, in bytes, as the budget counts them.

import { madeTextPages } from '../access/spanTexts'
import { lazyColumnParts } from '../access/compactColumn'
import type { ColumnArray, RowRecord } from '../access'
import type { ValueCounts } from '../pipeline'
import type { ParquetValue } from '../../parquet/types'
import type { ColumnIds } from '../access/columnIds'

/**
 * Rough costs of the engine's values: a slot of a plain array or object is 8
 * bytes; a text is a cell and a header beside its characters; a 64-bit
 * integer, a date and an object are cells of a few words. Estimates, not
 * measurements: the budget needs the scale right, not the last byte.
 */
const SLOT = 8
const TEXT_OVERHEAD = 40
const CELL = 32
const OBJECT_OVERHEAD = 64

/** Values looked at per page of a column of plain values; the page is counted as their mean. */
const SAMPLES = 256

/**
 * The bytes a whole column holds: its packed array, or the bytes and
 * positions of its span texts, or its pages of values (estimated from a
 * sample of each page); span texts made into pages count as well. Every
 * buffer is counted whole, once, even where the column holds only views of it.
 */
/** A column known by its pages: the page bytes and id maps it keeps. */
export function columnIdsBytes(ids: ColumnIds): number {
  const buffers = new Set<ArrayBufferLike>()
  let bytes = ids.firsts.byteLength
  const add = (view: ArrayBufferView | undefined) => {
    if (view === undefined || buffers.has(view.buffer)) return
    buffers.add(view.buffer)
    bytes += view.buffer.byteLength
  }
  for (const page of ids.pages) {
    add(page.body)
    add(page.map)
    add(page.ids)
  }
  return bytes
}

export function columnArrayBytes(column: ColumnArray): number {
  const buffers = new Set<ArrayBufferLike>()
  let bytes = 0
  const buffer = (view: ArrayBufferView): void => {
    if (buffers.has(view.buffer)) return
    buffers.add(view.buffer)
    bytes += view.buffer.byteLength
  }
  // Compact columns: their arrays, a dictionary's values, and their pages of values once made.
  const lazy = lazyColumnParts(column)
  if (lazy !== undefined) {
    for (const part of lazy.parts) buffer(part)
    if (column.dictionary !== undefined) bytes += pageBytes(column.dictionary, buffers)
    if (lazy.pages !== undefined) for (const page of lazy.pages) bytes += pageBytes(page, buffers)
    return bytes
  }
  if (column.packed !== undefined) {
    buffer(column.packed)
    return bytes
  }
  if (column.spans !== undefined) {
    buffer(column.spans.starts)
    for (const store of column.spans.stores) buffer(store)
    const made = madeTextPages(column)
    if (made !== undefined) for (const page of made) bytes += pageBytes(page, buffers)
    return bytes
  }
  for (const page of column.pages) bytes += ArrayBuffer.isView(page) ? (buffer(page), 0) : pageBytes(page, buffers)
  return bytes
}

function pageBytes(page: ArrayLike<ParquetValue>, buffers: Set<ArrayBufferLike>): number {
  const n = page.length
  if (n === 0) return 0
  const step = Math.max(1, Math.floor(n / SAMPLES))
  const texts = new Set<string>()
  let sampled = 0
  let textSamples = 0
  let textBytes = 0
  let otherBytes = 0
  for (let i = 0; i < n; i += step) {
    const value = page[i]
    sampled++
    if (typeof value === 'string') {
      textSamples++
      if (!texts.has(value)) {
        texts.add(value)
        textBytes += TEXT_OVERHEAD + value.length
      }
    } else {
      otherBytes += valueBytes(value, buffers)
    }
  }
  // Texts repeated within the sample are taken for one shared text each (a
  // dictionary's values): counted once per page, not once per row.
  const shared = textSamples > 0 && texts.size * 2 < textSamples
  const perPageTexts = shared ? textBytes : (textBytes * n) / sampled
  return n * SLOT + perPageTexts + (otherBytes * n) / sampled
}

/** The bytes of one value beyond its slot; byte strings count their whole buffer, once per `buffers`. */
export function valueBytes(value: ParquetValue, buffers: Set<ArrayBufferLike>): number {
  if (value === null || value === undefined || typeof value === 'number' || typeof value === 'boolean') return 0
  if (typeof value === 'string') return TEXT_OVERHEAD + value.length
  if (typeof value === 'bigint') return CELL
  if (value instanceof Date) return CELL
  if (ArrayBuffer.isView(value)) {
    if (buffers.has(value.buffer)) return CELL
    buffers.add(value.buffer)
    return CELL + value.buffer.byteLength
  }
  if (Array.isArray(value)) {
    let bytes = OBJECT_OVERHEAD + value.length * SLOT
    for (const item of value) bytes += valueBytes(item, buffers)
    return bytes
  }
  let bytes = OBJECT_OVERHEAD
  for (const item of Object.values(value as Record<string, ParquetValue>)) bytes += SLOT + valueBytes(item, buffers)
  return bytes
}

/** The bytes of one row record: its slots and values (byte strings by the buffers they keep alive). */
export function rowBytes(record: RowRecord): number {
  return valueBytes(record, new Set())
}

/** The bytes of a column's value list. */
export function valueCountsBytes(list: ValueCounts): number {
  // Entries are made when shown; a list holds a row, a count and a place per entry.
  return list.size * SLOT * 3
}

/** A view over a buffer at least this many times its size is copied out before a row keeps it. */
const VIEW_SHARE = 4

/**
 * Replaces byte strings that are small views of a big buffer (a decoded
 * page) by copies of their own, in the record, its lists and its records,
 * so that a kept row keeps its own bytes alive and not the whole page.
 */
export function copySmallViews<T extends ParquetValue | RowRecord>(value: T): T {
  if (value === null || typeof value !== 'object' || value instanceof Date) return value
  if (value instanceof Uint8Array) {
    return (value.byteLength * VIEW_SHARE <= value.buffer.byteLength ? value.slice() : value) as T
  }
  if (ArrayBuffer.isView(value)) return value
  if (Array.isArray(value)) {
    for (let i = 0; i < value.length; i++) {
      const copy = copySmallViews(value[i] as ParquetValue)
      if (copy !== value[i]) value[i] = copy
    }
    return value
  }
  const record = value as Record<string, ParquetValue>
  for (const key of Object.keys(record)) {
    const copy = copySmallViews(record[key] as ParquetValue)
    // An own "__proto__" member is written as the member it is, not as the prototype.
    if (copy !== record[key]) Object.defineProperty(record, key, { value: copy, enumerable: true, writable: true, configurable: true })
  }
  return value
}
