// The start of a page that a window needs, for codecs that decompress a
// page's first bytes alone: how long a start holds the window's rows, and for
// slow codecs (no restart points) windows decoded from a start without
// keeping it or decoding the rows before them.

import { textCheckOf } from '../convert'
import { isFlatLeafPath, maxDefinitionLevel, maxRepetitionLevel } from '../schema'
import type { ColumnDecodeContext, PageCut } from './column'
import { bitWidthOf, decodeHybridRuns } from './hybrid'
import { decompressesPrefix } from './page'
import type { PageHeader } from './page'
import { cursorOver, fixedWidthOf } from './pageData'
import { nestedPageWindow, nestedWindowLevels, nestedWindowPage, plainPageWindow, textPageWindow } from './pageWindow'

/**
 * Past this share of a page the whole page is decompressed instead: once
 * kept it serves any later window in the page, and windows that land all
 * over a file (the rows of a sorted view) come back to the same pages.
 */
export const NEARLY_WHOLE = 0.25

/** Pages whose values are dictionary indices (a boolean page so encoded holds its values). */
export function isIndexEncoding(encoding: string | undefined, context: ColumnDecodeContext): boolean {
  return (encoding === 'PLAIN_DICTIONARY' || encoding === 'RLE_DICTIONARY') && context.type !== 'BOOLEAN'
}

/** The first `length` bytes of a page, decompressed; `whole` when that is all of it. */
export type PageStart = (length: number, whole: boolean) => Uint8Array

/**
 * A codec that decompresses slower than Snappy (GZIP, ZSTD, BROTLI in the
 * standard table) and has a start decoder: without Snappy's restart
 * points, a window decompresses only the page's start up to its rows, however
 * far into the page they are, rather than the page whole; the start is kept,
 * and a later window past it decompresses at least twice as much. (LZ4_RAW
 * measured faster the Snappy way, the page whole and kept.)
 */
export function slowCodec(context: ColumnDecodeContext): boolean {
  const decompressor = context.codec === undefined ? undefined : context.compressors?.[context.codec]
  return decompressor?.slow === true && decompressor.start !== undefined
}

/**
 * For a version-1 page of a flat column (plain fixed-width values, byte
 * strings or dictionary indices) whose codec decompresses a page's start
 * alone (decompressesPrefix), the decompressed start of the page
 * that holds the rows up to the cut's end, when that is short of a quarter
 * of the page: the definition levels (a 4-byte length, then runs) and the
 * values of those rows.
 */
export function valuePrefix(start: PageStart, header: PageHeader, context: ColumnDecodeContext, cut: PageCut): { rows: number; bytes: Uint8Array } | undefined {
  const dph = header.data_page_header
  const width = fixedWidthOf(context)
  const indexed = isIndexEncoding(dph?.encoding, context)
  const plain = dph?.encoding === 'PLAIN' && (width !== undefined || context.type === 'BYTE_ARRAY')
  if (!dph || !(plain || indexed) || !decompressesPrefix(context.codec, context.compressors)) return undefined
  if (!isFlatLeafPath(context.schemaPath)) return undefined
  const size = header.uncompressed_page_size
  const rows = Math.min(cut.lead + cut.rows, dph.num_values)
  const maxDefinition = maxDefinitionLevel(context.schemaPath)
  const slow = slowCodec(context)
  const limit = slow ? size : size * NEARLY_WHOLE
  // A slow codec's every start decompresses from the page's beginning, so its
  // first guess is the rows' share of the page's values.
  const guessFor = (levelBytes: number) => width && !indexed
    ? levelBytes + rows * width
    : Math.ceil(levelBytes + (slow ? Math.max(size - levelBytes, 0) * rows / Math.max(dph.num_values, 1) * 1.1 : rows * (indexed ? 2 : 64)) + 4096)
  let levelBytes = 0
  let head: Uint8Array | undefined
  if (maxDefinition > 0) {
    if (size < 4) return undefined
    // A slow codec asks all it expects to need at once, the levels counted at
    // their bit-packed size, rather than their length first: a second start
    // would decompress the first again.
    head = start(slow ? Math.min(size, guessFor(4 + Math.ceil(dph.num_values * bitWidthOf(maxDefinition) / 8 * 1.05) + 64)) : 4, false)
    levelBytes = 4 + uint32At(head, 0)
  }
  const startOf = (length: number) => head && length <= head.length ? head.subarray(0, length) : start(length, false)
  if (width && !indexed) {
    const length = guessFor(levelBytes)
    return length < limit ? { rows, bytes: startOf(length) } : undefined
  }
  // Byte strings and dictionary indices: grow the start until it holds the
  // values of those rows.
  let length = guessFor(levelBytes)
  while (length < limit) {
    const bytes = startOf(length)
    const end = indexed ? indexRunsEnd(bytes, levelBytes, rows, maxDefinition) : byteArraysEnd(bytes, levelBytes, rows, maxDefinition)
    if (end !== undefined) return { rows, bytes: bytes.subarray(0, end) }
    length *= 2
  }
  return undefined
}

/**
 * For a version-1 page of a nested column, codec as above, the decompressed
 * start that holds the entries of the cut's rows and the first entry of the row after
 * them (so that the walk knows the window ends in this page): the repetition
 * levels whole, the definition levels whole, and the values of those entries.
 * Undefined when the page holds no row after the window, or the values are
 * neither fixed-width plain values nor dictionary indices.
 */
export function nestedPrefix(start: PageStart, header: PageHeader, context: ColumnDecodeContext, cut: PageCut): { entries: number; bytes: Uint8Array } | undefined {
  const dph = header.data_page_header
  if (!dph || !decompressesPrefix(context.codec, context.compressors) || cut.continues) return undefined
  const width = dph.encoding === 'PLAIN' ? fixedWidthOf(context) : undefined
  const indexed = isIndexEncoding(dph.encoding, context)
  if (!width && !indexed) return undefined
  const maxRepetition = maxRepetitionLevel(context.schemaPath)
  const maxDefinition = maxDefinitionLevel(context.schemaPath)
  const size = header.uncompressed_page_size
  const count = dph.num_values
  if (maxRepetition === 0 || maxDefinition === 0 || size < 8) return undefined
  // The level sections come first and are needed whole; what is saved is
  // decoding the levels and values of the page's later entries.
  const repetitionEnd = 4 + uint32At(start(4, false), 0)
  if (repetitionEnd + 4 > size) return undefined
  const levels = start(repetitionEnd + 4, false)
  const definitionEnd = repetitionEnd + 4 + uint32At(levels, repetitionEnd)
  if (definitionEnd > size) return undefined
  const sections = start(definitionEnd, false)
  // The entry that starts row lead + rows: found in a growing count of repetition levels.
  const wanted = cut.lead + cut.rows
  let entries = -1
  for (let guess = Math.min(count, wanted * 4 + 64); entries < 0; guess = Math.min(count, guess * 4)) {
    const repetitions = new Uint8Array(guess)
    decodeHybridRuns({ view: new DataView(sections.buffer, sections.byteOffset, repetitionEnd), offset: 0 }, bitWidthOf(maxRepetition), repetitions)
    let row = -1
    for (let i = 0; i < guess; i++) {
      if (repetitions[i] !== 0) continue
      if (++row === wanted) { entries = i + 1; break }
    }
    if (entries < 0 && guess === count) return undefined
  }
  const values = valuesInRows(sections, repetitionEnd, entries, maxDefinition)
  if (width) {
    const length = definitionEnd + values * width
    return length <= size ? { entries, bytes: start(length, false) } : undefined
  }
  const guess = slowCodec(context) ? (size - definitionEnd) * entries / Math.max(count, 1) * 1.1 : values * 2
  for (let length = Math.ceil(definitionEnd + guess + 4096); ; length *= 2) {
    const bytes = start(Math.min(length, size), length >= size)
    const end = indexRunsEndFor(bytes, definitionEnd, values)
    if (end !== undefined) return { entries, bytes: bytes.subarray(0, end) }
    if (length >= size) return undefined
  }
}

/**
 * A slow codec's first window into a version-1 page of texts of a flat
 * column: the page's start up to the window is decompressed and read where
 * the decoder wrote it, and only the window's texts are made (nothing of
 * the page is copied or kept but how far it went). Undefined where the codec
 * can't lend its output, the values aren't plain texts, the rows' values
 * don't end before the page does, or a level is out of range.
 */
export function textsStartWindow(body: Uint8Array, header: PageHeader, context: ColumnDecodeContext, cut: PageCut): { window: NonNullable<ReturnType<typeof plainPageWindow>>; reached: number } | undefined {
  const dph = header.data_page_header
  const startWith = context.codec === undefined ? undefined : context.compressors?.[context.codec]?.startWith
  if (!dph || !startWith || dph.encoding !== 'PLAIN' || context.type !== 'BYTE_ARRAY' || !context.plainTexts || !isFlatLeafPath(context.schemaPath)) return undefined
  const size = header.uncompressed_page_size
  const rows = Math.min(cut.lead + cut.rows, dph.num_values)
  const check = textCheckOf(context)
  for (let length = Math.min(size, Math.ceil(size * rows / Math.max(dph.num_values, 1) * 1.1 + 4096)); ; length = Math.min(size, length * 2)) {
    const window = startWith(body, length, size, header.compressed_page_size, bytes => {
      const found = textPageWindow(bytes, header, context, cut, check)
      if (typeof found !== 'object') return found
      // Texts are the window's own; a value kept as bytes (not valid text) is copied out of the decoder's memory.
      const values = found.page.dataPage as unknown[]
      for (let i = 0; i < values.length; i++) if (values[i] instanceof Uint8Array) values[i] = (values[i] as Uint8Array).slice()
      return found
    })
    if (window !== 'short') return window && { window, reached: length }
    if (length >= size) return undefined
  }
}

/** What a slow codec's first start of a nested page asks for at least: the level sections come first and are needed whole. */
const FIRST_NESTED_START = 64 * 1024

/**
 * For a version-1 page of a nested column whose codec is slow (slowCodec),
 * the window's rows decoded from the page's start: the level sections are
 * decompressed whole, the rows before the window found by counting
 * repetition runs, and only the window's levels and values decoded.
 * Undefined as for nestedWindowLevels, or where the values are neither
 * fixed-width plain values nor dictionary indices: the caller then decodes
 * the page's start up to the window.
 */
export function nestedStartWindow(start: PageStart, header: PageHeader, context: ColumnDecodeContext, cut: PageCut): ReturnType<typeof nestedPageWindow> {
  const dph = header.data_page_header
  if (!dph || cut.continues) return undefined
  const width = dph.encoding === 'PLAIN' ? fixedWidthOf(context) : undefined
  const indexed = isIndexEncoding(dph.encoding, context)
  if (!width && !indexed) return undefined
  const size = header.uncompressed_page_size
  if (maxRepetitionLevel(context.schemaPath) === 0 || maxDefinitionLevel(context.schemaPath) === 0 || size < 8) return undefined
  // Each start decodes from the page's beginning: one generous first start
  // usually holds both level lengths, often both sections.
  const first = start(Math.min(size, FIRST_NESTED_START), size <= FIRST_NESTED_START)
  const repetitionEnd = 4 + uint32At(first, 0)
  if (repetitionEnd + 4 > size) return undefined
  const head = repetitionEnd + 4 <= first.length ? first : start(repetitionEnd + 4, false)
  const definitionEnd = repetitionEnd + 4 + uint32At(head, repetitionEnd)
  if (definitionEnd > size) return undefined
  const sections = definitionEnd <= head.length ? head : start(definitionEnd, definitionEnd === size)
  const levels = nestedWindowLevels(sections, header, context, cut)
  if (!levels) return undefined
  const valueEnd = levels.valueStart + levels.values
  let bytes: Uint8Array | undefined
  if (width) {
    const length = levels.valuesAt + valueEnd * width
    if (length > size) return undefined
    bytes = length <= sections.length ? sections : start(length, length === size)
  } else {
    const guess = (size - levels.valuesAt) * levels.entryEnd / Math.max(dph.num_values, 1) * 1.1
    for (let length = Math.ceil(levels.valuesAt + guess + 4096); ; length *= 2) {
      const tried = length <= sections.length ? sections : start(Math.min(length, size), length >= size)
      if (indexRunsEndFor(tried, levels.valuesAt, valueEnd) !== undefined) { bytes = tried; break }
      if (length >= size) return undefined
    }
  }
  return { page: nestedWindowPage(bytes, levels, context, width), dropped: levels.dropped, endsWindow: levels.endsWindow }
}

/** A 4-byte little-endian length, read in plain arithmetic so that it may reach 2^32. */
export function uint32At(bytes: Uint8Array, at: number): number {
  return (bytes[at]! | (bytes[at + 1]! << 8) | (bytes[at + 2]! << 16)) + bytes[at + 3]! * 0x1000000
}

/**
 * How many of a page's first `rows` entries hold a value, from the definition
 * levels (length first) at `offset` of `bytes`.
 */
function valuesInRows(bytes: Uint8Array, offset: number, rows: number, maxDefinition: number): number {
  if (maxDefinition === 0) return rows
  const levels = new Uint8Array(rows)
  decodeHybridRuns({ ...cursorOver(bytes), offset }, bitWidthOf(maxDefinition), levels)
  let values = 0
  for (let i = 0; i < rows; i++) if (levels[i] === maxDefinition) values++
  return values
}

/**
 * Where the dictionary indices of a page's first `rows` rows end within
 * `bytes` (the page's start): after the width byte, whole runs up to the one
 * holding the last wanted index. Undefined when they run past `bytes`.
 */
function indexRunsEnd(bytes: Uint8Array, levelBytes: number, rows: number, maxDefinition: number): number | undefined {
  return indexRunsEndFor(bytes, levelBytes, valuesInRows(bytes, 0, rows, maxDefinition))
}

/** Where the section of dictionary indices starting at `levelBytes` has held `values` indices, as above. */
function indexRunsEndFor(bytes: Uint8Array, levelBytes: number, values: number): number | undefined {
  if (levelBytes >= bytes.length) return undefined
  const bitWidth = bytes[levelBytes]!
  let offset = levelBytes + 1
  if (values === 0 || bitWidth === 0) return offset
  let found = 0
  while (found < values) {
    let header = 0
    let shift = 0
    let byte: number
    do {
      if (offset >= bytes.length || shift > 28) return undefined
      byte = bytes[offset++]!
      header += (byte & 0x7f) * 2 ** shift
      shift += 7
    } while (byte & 0x80)
    if (header % 2 === 0) {
      offset += (bitWidth + 7) >>> 3
      found += Math.floor(header / 2)
    } else {
      offset += Math.floor(header / 2) * bitWidth
      found += Math.floor(header / 2) * 8
    }
    if (offset > bytes.length) return undefined
  }
  return offset
}

/**
 * Where the values of a page's first `rows` rows end within `bytes` (the
 * page's start), or undefined when they run past it.
 */
function byteArraysEnd(bytes: Uint8Array, levelBytes: number, rows: number, maxDefinition: number): number | undefined {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength)
  const values = valuesInRows(bytes, 0, rows, maxDefinition)
  let offset = levelBytes
  for (let i = 0; i < values; i++) {
    if (offset + 4 > bytes.length) return undefined
    offset += 4 + view.getUint32(offset, true)
  }
  return offset <= bytes.length ? offset : undefined
}
