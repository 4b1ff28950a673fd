// A window of rows in a large page, decoded without the page's other rows:
// dictionary-index pages of flat columns, and pages of list entries. DuckDB
// writes a row group's column as one page of up to a million rows: a window
// deep inside it would otherwise build and check a million levels and values
// for a few hundred rows. Here the runs before the window are passed over by
// their headers (definition levels counted where rows may be null, repetition
// levels counted to find where rows start), and only the window's levels and
// values are decoded and checked.

import { maxDefinitionLevel, maxRepetitionLevel } from '../schema'
import { decodeVarint } from '../thrift'
import type { ByteCursor } from '../types'
import { packedByteLength, unpackBits } from './bitpack'
import type { PageHeader } from './page'
import { anyAbove, bitWidthOf, countPacked, decodeHybridFrom } from './hybrid'
import { checkLevels, countLevel, cursorOver, decodeIndices, levelArray, skipAllPresentLevels } from './pageData'
import { decodePlain } from './plain'
import { decodePlainTexts } from './plainText'
import type { TextCheck } from './plainText'
import type { DecodedPage, PageContext, RowCut } from './pageData'

const NO_LEVELS = new Uint8Array(0)

/**
 * The rows `lead` … `lead + rows` of a version-1 index page body
 * (decompressed), as the decoded page of only those rows. Undefined when a
 * level before them is out of range: the caller then decodes the page whole,
 * which reports it.
 */
export function indexPageWindow(
  bytes: Uint8Array,
  header: PageHeader,
  context: Pick<PageContext, 'schemaPath'>,
  cut: RowCut,
): { page: DecodedPage; dropped: number; endsWindow: boolean } | undefined {
  const cursor = cursorOver(bytes)
  const window = flatWindow(cursor, header, context.schemaPath, cut)
  if (window === undefined) return undefined
  const { definitionLevels, valueStart, values } = window
  return {
    page: { definitionLevels, repetitionLevels: NO_LEVELS, dataPage: decodeIndices(cursor, values, bytes.length, true, valueStart) },
    dropped: window.lead,
    endsWindow: window.endsWindow,
  }
}

/**
 * The rows `lead` … `lead + rows` of a version-1 page of a flat column of
 * plain fixed-width values, from `head` (the page's start, its level section
 * whole) and `valuesOf(from, to)`, the page's bytes from … to: the values
 * before the window are passed over by their width, so only the window's
 * values need to be at hand. Undefined when a level before them is out of
 * range: the caller then decodes the page whole, which reports it.
 */
export function plainPageWindow(
  head: Uint8Array,
  header: PageHeader,
  context: Pick<PageContext, 'schemaPath' | 'type' | 'element'>,
  cut: RowCut,
  width: number,
  valuesOf: (from: number, to: number) => Uint8Array,
): { page: DecodedPage; dropped: number; endsWindow: boolean } | undefined {
  const cursor = cursorOver(head)
  const window = flatWindow(cursor, header, context.schemaPath, cut)
  if (window === undefined) return undefined
  const { definitionLevels, valueStart, values } = window
  const from = cursor.offset + valueStart * width
  const dataPage = decodePlain(cursorOver(valuesOf(from, from + values * width)), context.type, values, context.element.type_length)
  return { page: { definitionLevels, repetitionLevels: NO_LEVELS, dataPage }, dropped: window.lead, endsWindow: window.endsWindow }
}

/**
 * The rows `lead` … `lead + rows` of a version-1 page of plain texts of a
 * flat column, from `bytes`, the page's start: the values before the window
 * are passed over by their lengths (each checked against the bytes), and only
 * the window's texts are made. 'short' when `bytes` end before the window's
 * last value; undefined when a level before the window is out of range (the
 * caller then decodes the page whole, which reports it).
 */
export function textPageWindow(
  bytes: Uint8Array,
  header: PageHeader,
  context: Pick<PageContext, 'schemaPath'>,
  cut: RowCut,
  check: TextCheck,
): { page: DecodedPage; dropped: number; endsWindow: boolean } | 'short' | undefined {
  if (!header.data_page_header) throw new Error('parquet data page header is undefined')
  const cursor = cursorOver(bytes)
  const { view } = cursor
  // The level section must be at hand whole.
  if (maxDefinitionLevel(context.schemaPath) > 0 && (bytes.length < 4 || 4 + view.getUint32(0, true) > bytes.length)) return 'short'
  const window = flatWindow(cursor, header, context.schemaPath, cut)
  if (window === undefined) return undefined
  const { definitionLevels, valueStart, values } = window
  const end = bytes.length
  let offset = cursor.offset
  for (let i = 0; i < valueStart; i++) {
    if (offset + 4 > end) return 'short'
    offset += 4 + view.getUint32(offset, true)
  }
  // The window's own values: decodePlainTexts checks their lengths.
  let last = offset
  for (let i = 0; i < values; i++) {
    if (last + 4 > end) return 'short'
    last += 4 + view.getUint32(last, true)
  }
  if (last > end) return 'short'
  const dataPage = decodePlainTexts({ view, offset }, values, undefined, undefined, check)
  return { page: { definitionLevels, repetitionLevels: NO_LEVELS, dataPage }, dropped: window.lead, endsWindow: window.endsWindow }
}

/** A window's rows in a version-1 page of a flat column, read from its definition levels. */
interface FlatWindow {
  /** Rows of the page before the window. */
  lead: number
  /** The window's definition levels (none when no row may be null or all are present). */
  definitionLevels: ArrayLike<number>
  /** Values of the page before the window's, and the window's own. */
  valueStart: number
  values: number
  endsWindow: boolean
}

/**
 * Reads the window's definition levels from `cursor` (at the page's start,
 * left at its values), passing over the runs before it; undefined when a
 * level before the window is out of range.
 */
function flatWindow(cursor: ByteCursor, header: PageHeader, schemaPath: PageContext['schemaPath'], cut: RowCut): FlatWindow | undefined {
  const dph = header.data_page_header
  if (!dph) throw new Error('parquet data page header is undefined')
  const count = dph.num_values
  const lead = Math.min(cut.lead, count)
  const rows = Math.min(cut.lead + cut.rows, count) - lead
  const maxDefinition = maxDefinitionLevel(schemaPath)
  let valueStart = lead
  let values = rows
  let definitionLevels: ArrayLike<number> = NO_LEVELS
  if (maxDefinition > 0 && !skipAllPresentLevels(cursor, count, maxDefinition)) {
    const levels = levelArray(rows, maxDefinition)
    valueStart = decodeHybridFrom(cursor, bitWidthOf(maxDefinition), lead, levels, undefined, maxDefinition)
    if (valueStart < 0) return undefined
    checkLevels(levels, maxDefinition, 'definition', lead)
    values = countLevel(levels, maxDefinition, 0, rows)
    definitionLevels = levels
  }
  return { lead, definitionLevels, valueStart, values, endsWindow: lead + rows < count }
}

/**
 * Where rows `first` and `last` of a page start: the entries holding the
 * first-th and last-th repetition level 0 of a section of `count` levels
 * (its 4-byte length first), or `count` for a row the page does not reach,
 * and how many rows start in the page before `last`'s row (all of them when
 * fewer). Bit-packed runs are counted without being decoded unless a wanted
 * row starts inside them. Undefined when a level is above `maxLevel`, or
 * when the first entry continues a row of an earlier page.
 */
function rowStarts(cursor: ByteCursor, bitWidth: number, count: number, maxLevel: number, first: number, last: number): { start: number; end: number; rows: number } | undefined {
  const { view } = cursor
  const end = view.byteLength
  if (cursor.offset + 4 > end) throw new Error(`parquet hybrid length prefix at offset ${cursor.offset} past end ${end}`)
  const byteLength = view.getUint32(cursor.offset, true)
  const sectionStart = cursor.offset + 4
  if (byteLength > end - sectionStart) {
    throw new Error(`parquet hybrid length ${byteLength} at offset ${sectionStart} exceeds the ${end - sectionStart} bytes left`)
  }
  const section: ByteCursor = { view: new DataView(view.buffer, view.byteOffset, sectionStart + byteLength), offset: sectionStart }
  const bytes = new Uint8Array(view.buffer, view.byteOffset, sectionStart + byteLength)
  const valueBytes = (bitWidth + 7) >>> 3
  let position = 0
  let rows = 0
  let start = count
  const found = (row: number, entry: number) => {
    if (row === first) start = entry
  }
  while (position < count) {
    const header = decodeVarint(section)
    if ((header & 1) === 0) {
      const run = Math.min(header >>> 1, count - position)
      const offset = section.offset
      if (offset + valueBytes > section.view.byteLength) throw new Error(`parquet RLE run value at offset ${offset} past end ${section.view.byteLength}`)
      let value = 0
      for (let i = valueBytes - 1; i >= 0; i--) value = value * 256 + bytes[offset + i]!
      section.offset = offset + valueBytes
      if (value > maxLevel || (position === 0 && run > 0 && value !== 0)) return undefined
      if (value === 0) {
        // Every entry of the run starts a row.
        if (first >= rows && first < rows + run) found(first, position + first - rows)
        if (last >= rows && last < rows + run) return { start, end: position + last - rows, rows: last }
        rows += run
      }
      position += run
    } else {
      const groups = header >>> 1
      const offset = section.offset
      const run = Math.min(groups * 8, count - position)
      if (bitWidth > 0) {
        if (offset >= section.view.byteLength) throw new Error(`parquet bitpack offset ${offset} out of range`)
        const needed = packedByteLength(run, bitWidth)
        if (offset + needed > section.view.byteLength) {
          throw new Error(`parquet bitpack run of ${run} values at width ${bitWidth} needs ${needed} bytes at offset ${offset}, ${section.view.byteLength - offset} remain`)
        }
      }
      if (bitWidth > 0 && maxLevel < 2 ** bitWidth - 1 && anyAbove(bytes, offset, bitWidth, run, maxLevel)) return undefined
      if (position === 0 && run > 0 && bitWidth > 0 && countPacked(bytes, offset, bitWidth, 1, 0) === 0) return undefined
      const zeros = bitWidth === 0 ? run : countPacked(bytes, offset, bitWidth, run, 0)
      if ((first >= rows && first < rows + zeros) || (last >= rows && last < rows + zeros)) {
        const levels = new Uint32Array(run)
        if (bitWidth > 0) unpackBits(bytes, offset, bitWidth, run, levels, 0)
        for (let i = 0; i < run; i++) {
          if (levels[i] !== 0) continue
          found(rows, position + i)
          if (rows === last) return { start, end: position + i, rows }
          rows++
        }
      } else {
        rows += zeros
      }
      position += run
      section.offset = offset + groups * bitWidth
    }
  }
  return { start, end: count, rows }
}

/** The entries of a window's rows in a page of a nested column, and where their values lie. */
export interface NestedWindowLevels {
  definitionLevels: ArrayLike<number>
  repetitionLevels: ArrayLike<number>
  /** Values of entries before the window, and in it. */
  valueStart: number
  values: number
  /** Offset of the value section in the page. */
  valuesAt: number
  /** The entry after the window's last, or the page's entry count. */
  entryEnd: number
  dropped: number
  endsWindow: boolean
}

/**
 * Where the rows `lead` … `lead + rows` of a version-1 page of a nested
 * column lie, from its level sections alone (`bytes` may end after them).
 * Undefined where the column has no repetition levels, the page's first
 * entry continues a row of an earlier page, or a level before the window's
 * end is out of range: the caller then decodes it whole (and reports that level).
 */
export function nestedWindowLevels(
  bytes: Uint8Array,
  header: PageHeader,
  context: Pick<PageContext, 'schemaPath'>,
  cut: RowCut,
): NestedWindowLevels | undefined {
  const dph = header.data_page_header
  if (!dph) throw new Error('parquet data page header is undefined')
  const count = dph.num_values
  const maxRepetition = maxRepetitionLevel(context.schemaPath)
  const maxDefinition = maxDefinitionLevel(context.schemaPath)
  if (maxRepetition === 0) return undefined
  const cursor = cursorOver(bytes)
  const found = rowStarts(cursor, bitWidthOf(maxRepetition), count, maxRepetition, cut.lead, cut.lead + cut.rows)
  if (!found) return undefined
  const entryStart = found.start
  const entryEnd = entryStart === count ? count : found.end
  const entries = entryEnd - entryStart
  const repetitionLevels = levelArray(entries, maxRepetition)
  // Leaves the cursor at the definition levels.
  decodeHybridFrom(cursor, bitWidthOf(maxRepetition), entryStart, repetitionLevels)
  checkLevels(repetitionLevels, maxRepetition, 'repetition', entryStart)
  const definitionLevels = levelArray(entries, maxDefinition)
  const valueStart = decodeHybridFrom(cursor, bitWidthOf(maxDefinition), entryStart, definitionLevels, undefined, maxDefinition)
  if (valueStart < 0) return undefined
  checkLevels(definitionLevels, maxDefinition, 'definition', entryStart)
  return {
    definitionLevels,
    repetitionLevels,
    valueStart,
    values: countLevel(definitionLevels, maxDefinition, 0, entries),
    valuesAt: cursor.offset,
    entryEnd,
    dropped: Math.min(cut.lead, found.rows),
    endsWindow: entryEnd < count,
  }
}

/**
 * The window's values of a page whose levels `nestedWindowLevels` found:
 * dictionary indices, or (with `width`) plain fixed-width values. `bytes`
 * holds the page at least up to the window's last value.
 */
export function nestedWindowPage(
  bytes: Uint8Array,
  levels: NestedWindowLevels,
  context: Pick<PageContext, 'type' | 'element'>,
  width: number | undefined,
): DecodedPage {
  const cursor = { ...cursorOver(bytes), offset: levels.valuesAt }
  let dataPage: DecodedPage['dataPage']
  if (width === undefined) {
    dataPage = decodeIndices(cursor, levels.values, bytes.length, true, levels.valueStart)
  } else {
    // The values before the window are passed over by their width; the reading checks the window's bytes are there.
    cursor.offset += levels.valueStart * width
    dataPage = decodePlain(cursor, context.type, levels.values, context.element.type_length)
  }
  return { definitionLevels: levels.definitionLevels, repetitionLevels: levels.repetitionLevels, dataPage }
}

/**
 * The rows `lead` … `lead + rows` of a version-1 page of a nested column
 * (decompressed), whose values are dictionary indices or plain fixed-width
 * values, as the decoded page of only those rows' entries; undefined as for
 * nestedWindowLevels.
 */
export function nestedPageWindow(
  bytes: Uint8Array,
  header: PageHeader,
  context: Pick<PageContext, 'schemaPath' | 'type' | 'element'>,
  cut: RowCut,
  width: number | undefined,
): { page: DecodedPage; dropped: number; endsWindow: boolean } | undefined {
  const levels = nestedWindowLevels(bytes, header, context, cut)
  if (!levels) return undefined
  return { page: nestedWindowPage(bytes, levels, context, width), dropped: levels.dropped, endsWindow: levels.endsWindow }
}
