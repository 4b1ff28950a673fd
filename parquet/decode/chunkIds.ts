// A flat column chunk read as one small number per row: the id its value has
// in a dictionary the caller keeps for the whole column, or a null mark. For
// callers that count or test a column's values without holding the column:
// a dictionary page's entries are named once, and each data page is decoded
// on demand into a buffer the caller reuses, or counted or tested, its
// indices taken straight from their runs. Pages of other encodings (a writer's fallback once its
// dictionary grew too large) are named when the chunk is walked, each row's
// id kept.
//
//   chunk   [dictionary page] data page* ; each data page, version 1 or 2:
//           [definition levels] dictionary indices (bit width byte, hybrid runs)

import { convertValues } from '../convert'
import type { DecodedArray, ValueParsers } from '../types'
import { decodePageHeader, decompressPageBytes } from './page'
import type { PageHeader } from './page'
import { bitWidthOf, countHybridMapped, decodeHybridFrom, decodeHybridMapped, decodeHybridRuns, keepHybridPassing } from './hybrid'
import { cursorOver, decodeDataPageV1, decodeDataPageV2, skipAllPresentLevels } from './pageData'
import type { PageContext } from './pageData'
import { decodePlain } from './plain'
import { createScratch, scratchBytes } from './scratch'

/** The id a null row is decoded with, before the caller's own null id replaces it. */
export const NULL_MARK = 0xffffffff

export type IdContext = PageContext & { parsers: ValueParsers; maxDefinition: number }

/** One data page of a chunk, not yet decoded. */
export interface IdPage {
  header: PageHeader
  body: Uint8Array
  /** The page's rows (one entry each: the column is flat). */
  rows: number
  /** For a page of dictionary indices: each entry's id. */
  map?: Uint32Array
  /** For a page of another encoding: each row's id, NULL_MARK for a null. */
  ids?: Uint32Array
}

/**
 * Names values with ids: the ids of `values` in order, or null when the
 * column's dictionary would grow past what the caller keeps.
 */
export type NameValues = (values: DecodedArray) => Uint32Array | null

const DICTIONARY_ENCODINGS = new Set(['PLAIN_DICTIONARY', 'RLE_DICTIONARY'])

/**
 * The chunk's data pages, dictionaries named by `name`; null where a page's
 * values cannot be named (a page of booleans, values of an unknown kind, too
 * many values). Malformed pages throw, as a whole read of them would.
 */
export function chunkIdPages(bytes: Uint8Array, rows: number, context: IdContext, name: NameValues): IdPage[] | null {
  const cursor = cursorOver(bytes)
  const pages: IdPage[] = []
  let map: Uint32Array | undefined
  let total = 0
  while (bytes.length - cursor.offset >= 2 && total < rows) {
    const header = decodePageHeader(cursor)
    const size = header.compressed_page_size
    if (size > bytes.length - cursor.offset) throw new Error('parquet page runs past its column chunk')
    const body = bytes.subarray(cursor.offset, cursor.offset + size)
    cursor.offset += size
    if (header.type === 'DICTIONARY_PAGE') {
      const entries = dictionaryEntries(body, header, context)
      const named = entries === null ? null : name(entries)
      if (named === null) return null
      map = named
      continue
    }
    const sub = header.type === 'DATA_PAGE' ? header.data_page_header : header.type === 'DATA_PAGE_V2' ? header.data_page_header_v2 : undefined
    if (sub === undefined) continue
    const count = sub.num_values
    if (count > rows - total) throw new Error(`parquet column chunk holds more than its ${rows} rows`)
    const page: IdPage = { header, body, rows: count }
    if (sub.encoding !== undefined && DICTIONARY_ENCODINGS.has(sub.encoding)) {
      if (map === undefined) throw new Error('parquet dictionary-encoded page without a dictionary page before it')
      page.map = map
    } else {
      const ids = otherPageIds(page, context, name)
      if (ids === null) return null
      page.ids = ids
    }
    pages.push(page)
    total += count
  }
  if (total !== rows) throw new Error(`parquet column chunk holds ${total} rows, expected ${rows}`)
  return pages
}

/** A dictionary page's entries, converted as values are; null when the header lacks their count. */
export function dictionaryEntries(body: Uint8Array, header: PageHeader, context: IdContext): DecodedArray | null {
  const count = header.dictionary_page_header?.num_values
  if (count === undefined) return null
  const page = decompressPageBytes(body, header.uncompressed_page_size, context.codec, context.compressors)
  const raw = decodePlain(cursorOver(page), context.type, count, context.element.type_length)
  return convertValues(raw, context)
}

/** A page of another encoding decoded as a whole read decodes it, its values named. */
function otherPageIds(page: IdPage, context: IdContext, name: NameValues): Uint32Array | null {
  const { header, body } = page
  const decoded = header.type === 'DATA_PAGE'
    ? decodeDataPageV1(decompressPageBytes(body, header.uncompressed_page_size, context.codec, context.compressors), header, context)
    : decodeDataPageV2(body, header, context)
  const values = decoded.dataPage
  if (!ArrayBuffer.isView(values) && !Array.isArray(values)) return null
  const named = name(convertValues(values as DecodedArray, context))
  if (named === null) return null
  return spread(named, decoded.definitionLevels, page.rows, context.maxDefinition)
}

/** Ids of the present values spread over the page's rows, NULL_MARK at the others. */
function spread(present: Uint32Array, levels: ArrayLike<number>, rows: number, max: number): Uint32Array {
  const ids = new Uint32Array(rows)
  if (levels.length === 0) {
    if (present.length !== rows) throw new Error(`parquet page holds ${present.length} values for ${rows} rows`)
    ids.set(present)
    return ids
  }
  let k = 0
  for (let i = 0; i < rows; i++) ids[i] = levels[i] === max ? (present[k++] as number) : NULL_MARK
  if (k !== present.length) throw new Error(`parquet page holds ${present.length} values for ${k} present rows`)
  return ids
}

const pageScratch = createScratch()
const valueScratch = createScratch()
const levelScratch = createScratch()

/** A dictionary page's sections: its definition levels (decoded, or only counted), and its indices. */
interface IndexSections {
  /** Null when every row is present, or when the levels were only counted. */
  levels: Uint8Array | null
  /** Rows present. */
  present: number
  /** The bit width byte and the runs after it. */
  indices: Uint8Array
}

const NO_OUTPUT = new Uint8Array(0)

function indexSections(page: IdPage, context: IdContext, decodeLevels: boolean): IndexSections {
  const { header, body, rows } = page
  const max = context.maxDefinition
  let levels: Uint8Array | null = null
  let present = rows
  let indices: Uint8Array
  // Levels, hybrid runs whose length comes first (version 1) or from the header (version 2).
  const readLevels = (cursor: ReturnType<typeof cursorOver>, byteLength?: number): void => {
    if (decodeLevels) {
      levels = scratchBytes(levelScratch, rows)
      decodeHybridRuns(cursor, bitWidthOf(max), levels, byteLength)
      present = 0
      for (let i = 0; i < rows; i++) {
        if (levels[i] === max) present++
        else if ((levels[i] as number) > max) throw new Error(`parquet level out of range at entry ${i}: definition ${levels[i]} (max ${max})`)
      }
      return
    }
    // Passed over, counting the present rows run by run.
    present = decodeHybridFrom(cursor, bitWidthOf(max), rows, NO_OUTPUT, byteLength, max)
    if (present < 0) throw new Error(`parquet definition level above ${max} in a page of ${rows} rows`)
  }
  if (header.type === 'DATA_PAGE') {
    indices = decompressPageBytes(body, header.uncompressed_page_size, context.codec, context.compressors, (length) => scratchBytes(pageScratch, length))
    const cursor = cursorOver(indices)
    if (max > 0 && !skipAllPresentLevels(cursor, rows, max)) readLevels(cursor)
    indices = indices.subarray(cursor.offset)
  } else {
    const v2 = header.data_page_header_v2
    if (v2 === undefined) throw new Error('parquet data page header v2 is undefined')
    const levelBytes = v2.repetition_levels_byte_length + v2.definition_levels_byte_length
    if (levelBytes > body.length) throw new Error(`parquet page v2 levels of ${levelBytes} bytes exceed the page body of ${body.length} bytes`)
    if (max > 0) readLevels(cursorOver(body.subarray(v2.repetition_levels_byte_length, levelBytes)), v2.definition_levels_byte_length)
    indices = body.subarray(levelBytes)
    if (v2.is_compressed) {
      const expected = header.uncompressed_page_size - levelBytes
      if (expected < 0) throw new Error(`parquet page v2 levels of ${levelBytes} bytes exceed uncompressed size ${header.uncompressed_page_size}`)
      indices = decompressPageBytes(indices, expected, context.codec, context.compressors, (length) => scratchBytes(valueScratch, length))
    }
  }
  return { levels, present, indices }
}

/**
 * Writes the page's rows' ids into `out` from 0 (at least `page.rows` long),
 * `nullId` for a null row. The page's buffers are scratch: `out` is all that
 * stays valid.
 */
export function decodePageIds(page: IdPage, context: IdContext, nullId: number, out: Uint32Array): void {
  const { rows, map, ids } = page
  if (ids !== undefined) {
    for (let i = 0; i < rows; i++) {
      const id = ids[i] as number
      out[i] = id === NULL_MARK ? nullId : id
    }
    return
  }
  const { levels, present, indices } = indexSections(page, context, true)
  if (present > 0) placeIndices(indices, present, map as Uint32Array, page.header.type === 'DATA_PAGE', out)
  // Present rows' ids moved to their rows from the last on: a row's place is never before its value's.
  if (levels !== null && present < rows) {
    const max = context.maxDefinition
    let k = present - 1
    for (let i = rows - 1; i >= 0; i--) out[i] = levels[i] === max ? (out[k--] as number) : nullId
  }
}

/**
 * Counts the page's rows by id into `counts` (`nullId` for a null row),
 * the indices straight from their runs; gives how many ids were met for
 * the first time.
 */
export function countPageIds(page: IdPage, context: IdContext, nullId: number, counts: Uint32Array): number {
  const { rows, map, ids } = page
  let fresh = 0
  if (ids !== undefined) {
    for (let i = 0; i < rows; i++) {
      const id = ids[i] as number
      if (counts[id === NULL_MARK ? nullId : id]!++ === 0) fresh++
    }
    return fresh
  }
  const { present, indices } = indexSections(page, context, false)
  if (present < rows) {
    if (counts[nullId] === 0) fresh++
    counts[nullId]! += rows - present
  }
  if (present === 0) return fresh
  if (indices.length === 0) throw new Error('parquet dictionary indices missing')
  const table = map as Uint32Array
  const bitWidth = indices[0] as number
  if (bitWidth === 0 && page.header.type === 'DATA_PAGE') {
    if (table.length === 0) throw new Error('parquet dictionary index 0 out of range, dictionary has 0 entries')
    if (counts[table[0] as number] === 0) fresh++
    counts[table[0] as number]! += present
    return fresh
  }
  const cursor = cursorOver(indices)
  cursor.offset = 1
  const found = countHybridMapped(cursor, bitWidth, present, table, counts, indices.length - 1)
  if (found < 0) throw new Error(`parquet dictionary index out of range, dictionary has ${table.length} entries`)
  return fresh + found
}

/**
 * Writes the rows of a page whose ids pass (`pass[id]` 1), as `first` plus
 * their place, into `rows` from `kept`, straight from the indices' runs;
 * gives the new count, or -1 for a page this does not serve (one with null
 * rows or of another encoding), whose ids are then decoded.
 */
export function keepPageRows(page: IdPage, context: IdContext, pass: Uint8Array, rows: Uint32Array, kept: number, first: number): number {
  if (page.map === undefined) return -1
  // Levels only counted: a page with null rows is left to the decoding of its ids.
  const { present, indices } = indexSections(page, context, false)
  if (present < page.rows) return -1
  if (present === 0) return kept
  if (indices.length === 0) throw new Error('parquet dictionary indices missing')
  const byIndex = passByIndex(page.map, pass)
  const bitWidth = indices[0] as number
  if (bitWidth === 0 && page.header.type === 'DATA_PAGE') {
    if (byIndex.length === 0) throw new Error('parquet dictionary index 0 out of range, dictionary has 0 entries')
    if (byIndex[0] === 1) for (let i = 0; i < present; i++) rows[kept++] = first + i
    return kept
  }
  const cursor = cursorOver(indices)
  cursor.offset = 1
  const next = keepHybridPassing(cursor, bitWidth, present, byIndex, rows, kept, first, indices.length - 1)
  if (next < 0) throw new Error(`parquet dictionary index out of range, dictionary has ${byIndex.length} entries`)
  return next
}

/** Whether each entry of a chunk's dictionary passes, by the ids it maps to; one table per dictionary and test. */
const passTables = new WeakMap<Uint32Array, { pass: Uint8Array; byIndex: Uint8Array }>()

function passByIndex(map: Uint32Array, pass: Uint8Array): Uint8Array {
  const known = passTables.get(map)
  if (known !== undefined && known.pass === pass) return known.byIndex
  const byIndex = new Uint8Array(map.length)
  for (let i = 0; i < map.length; i++) byIndex[i] = pass[map[i] as number] as number
  passTables.set(map, { pass, byIndex })
  return byIndex
}

/** `count` dictionary indices (a bit width byte, then hybrid runs) written as their ids. */
function placeIndices(bytes: Uint8Array, count: number, map: Uint32Array, version1: boolean, out: Uint32Array): void {
  if (bytes.length === 0) throw new Error('parquet dictionary indices missing')
  const bitWidth = bytes[0] as number
  // Width 0 on a version-1 page: every index is 0, with or without runs.
  if (bitWidth === 0 && version1) {
    if (map.length === 0) throw new Error('parquet dictionary index 0 out of range, dictionary has 0 entries')
    out.fill(map[0] as number, 0, count)
    return
  }
  const cursor = cursorOver(bytes)
  cursor.offset = 1
  if (!decodeHybridMapped(cursor, bitWidth, count, { map, output: out }, 0, bytes.length - 1)) {
    throw new Error(`parquet dictionary index out of range, dictionary has ${map.length} entries`)
  }
}
