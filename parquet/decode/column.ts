// One column chunk, page by page: header, body, levels and values, then
// conversion and assembly into column arrays with one entry per row.
//
// Flat columns (a top-level leaf that is not repeated) have one value entry
// per row, so whole version-1 pages before the window are skipped by their
// value count and the walk stops after the page that reaches the window's
// end. Version-2 pages state their row count and are skipped for any column.

import { convertOnUse, convertPageValues, convertValues } from '../convert'
import { standardParsers } from '../parsers'
import type { ConvertContext } from '../convert'
import { isFlatLeafPath, maxDefinitionLevel, maxRepetitionLevel } from '../schema'
import type { ByteCursor, CompressionCodec, DecodedArray, DecodedChunk, ParquetType, ParquetValue, SchemaTree } from '../types'
import { assembleLevels } from './assemble'
import { decodePageHeader, decompressPageBytes, decompressPagePrefix } from './page'
import type { DecompressorTable, PageHeader } from './page'
import { checkDictionaryIndices, checkLevels, countBefore, countLevel, decodeDataPageV1, decodeDataPageV2, fixedWidthOf, levelMarks } from './pageData'
import type { DecodedPage, DictionaryIndices } from './pageData'
import { decodePlain } from './plain'
import { indexPageWindow, nestedPageWindow, plainPageWindow } from './pageWindow'
import { isIndexEncoding, NEARLY_WHOLE, nestedPrefix, nestedStartWindow, slowCodec, textsStartWindow, uint32At, valuePrefix } from './pageStart'
import type { PageStart } from './pageStart'
import { keepDecoded, keepPageStart, keptDecoded, keptPageLength, keptPageStart } from './pageCache'
import type { PageCache } from './pageCache'
import type { TextOffsets } from './plainText'
import { isTextSpans, spansAtRows } from './textSpans'
import { rangedPageOf, rangedWindow, readsByRanges } from './rangedPage'
import type { PageInput, RangedPage } from './rangedPage'

/** Everything one column chunk's decoding needs, built by the read driver. */
export interface ColumnDecodeContext extends ConvertContext {
  pathInSchema: string[]
  type?: ParquetType
  codec?: CompressionCodec
  compressors?: DecompressorTable
  /**
   * The chunk's value count from its metadata. A page claiming more values
   * is refused before its levels are allocated.
   */
  numValues?: number
  /**
   * Set when nobody sees whole pages (no page or chunk callbacks): rows of a
   * page outside the window are then left out before conversion and assembly.
   * DuckDB writes pages of up to a whole row group, so a 500-row window would
   * otherwise convert a million values per column.
   */
  windowOnly?: boolean
  /**
   * The cursor holds only the start of the chunk: a page body cut short by
   * its end is decoded as far as its bytes go, and any failure may just mean
   * that more bytes are needed.
   */
  chunkStartOnly?: boolean
  /** PLAIN byte strings are decoded to texts directly (the column's values become standard texts). */
  plainTexts?: boolean
  /** With `plainTexts`, ASCII pages come as spans of their bytes (see TextSpans); whole-page reads of flat columns only. */
  textSpans?: boolean
  /** Decompressed pages kept between reads of the file, with the file offset of the cursor's first byte. */
  pageCache?: PageCache
  chunkOffset?: number
  /** Stretches of page bodies fetched for this read, by the file offset of their page's body. */
  pieces?: Map<number, { start: number; bytes: Uint8Array }[]>
}

/** The wanted rows of one row group; select bounds count rows within the group. */
export interface ChunkWindow {
  groupStart: number
  selectStart: number
  selectEnd: number
}

/** One completed leaf-column array and the file rows it covers. */
export interface PageEvent {
  pathInSchema: string[]
  columnData: DecodedArray
  rowStart: number
  rowEnd: number
}

/** A page's outcome: rows skipped undecoded, rows decoded, or a dictionary. */
export type PageResult =
  | { skip: number }
  | { data: DecodedArray; dropped?: number; endsWindow?: boolean }
  | { dictionary: DecodedArray; converted?: DecodedArray }

/**
 * The rows of a page to keep, counted from the page's first row: `lead` rows
 * before the window are dropped, at most `rows` after them are kept.
 */
export interface PageCut {
  lead: number
  rows: number
  /** Rows of earlier pages were dropped: entries continuing the last of them are dropped too. */
  continues: boolean
}

/** A chunk walk's outcome and whether it got as far as the window's end. */
export interface WalkedChunk extends DecodedChunk {
  reachedWindowEnd: boolean
}

/** Decodes the chunk's pages that the window needs; runs to completion without waiting. */
export function decodeColumnChunk(
  cursor: ByteCursor,
  window: ChunkWindow,
  context: ColumnDecodeContext,
  onPage?: (event: PageEvent) => void,
): DecodedChunk {
  const { data, skipped } = walkChunk(cursor, window, context, onPage, undefined)
  return { data, skipped }
}

/** The chunk walk, optionally starting with a dictionary read elsewhere (offset-index reads). */
export function walkChunk(
  cursor: ByteCursor,
  window: ChunkWindow,
  context: ColumnDecodeContext,
  onPage: ((event: PageEvent) => void) | undefined,
  dictionary: DecodedArray | undefined,
): WalkedChunk {
  const { groupStart, selectStart, selectEnd } = window
  const flat = isFlatLeafPath(context.schemaPath)
  // A nested column is cut only when it is its group's one leaf: the leaves
  // of one group must cover the same rows for assembly.
  const cuttable = context.windowOnly === true && (flat || leafCount(context.schemaPath[1]) === 1)
  let ended = false
  const end = cursor.view.byteLength
  const data: DecodedArray[] = []
  let current: DecodedArray | undefined
  let rowsRead = 0
  let skipped = 0

  const report = (array: DecodedArray) => {
    onPage?.({ pathInSchema: context.pathInSchema, columnData: array, rowStart: groupStart + rowsRead - array.length, rowEnd: groupStart + rowsRead })
  }

  while (end - cursor.offset >= 2 && (!flat || rowsRead < selectEnd) && !ended) {
    const header = decodePageHeader(cursor)
    const lengthBefore = current?.length ?? 0
    // Nested pages may continue the last row: cut only before any row is kept.
    const cut = cuttable && (flat || !current)
      ? { lead: Math.max(selectStart - rowsRead, 0), rows: Math.max(selectEnd - Math.max(selectStart, rowsRead), 0), continues: rowsRead > 0 }
      : undefined
    const result = decodePage(cursor, header, context, dictionary, current, selectStart - rowsRead, cut)
    if ('data' in result && result.dropped) {
      rowsRead += result.dropped
      if (!current) skipped += result.dropped
    }
    if ('data' in result && result.endsWindow) ended = true
    if ('dictionary' in result) {
      dictionary = result.converted ?? convertValues(result.dictionary, context)
    } else if ('skip' in result) {
      rowsRead += result.skip
      if (!current) skipped += result.skip
    } else if (result.data === current) {
      rowsRead += current.length - lengthBefore
    } else if (result.data.length) {
      if (current) report(current)
      data.push(result.data)
      current = result.data
      rowsRead += result.data.length
    }
  }
  if (current) report(current)
  return { data, skipped, reachedWindowEnd: ended || (flat && rowsRead >= selectEnd) }
}

/**
 * Consumes one page body (the cursor moves past it first) and yields a skip,
 * the decoded rows (grown into `previous` where the column has levels), or
 * a dictionary page's values.
 */
export function decodePage(
  cursor: ByteCursor,
  header: PageHeader,
  context: ColumnDecodeContext,
  dictionary: DecodedArray | undefined,
  previous: DecodedArray | undefined,
  rowsToSkip: number,
  cut?: PageCut,
): PageResult {
  const { view } = cursor
  const size = header.compressed_page_size
  const left = view.byteLength - cursor.offset
  if (size > left && !context.chunkStartOnly) throw new Error(truncatedPage(size, cursor.offset, left))
  const body = new Uint8Array(view.buffer, view.byteOffset + cursor.offset, Math.min(size, left))
  const bodyOffset = context.chunkOffset === undefined ? undefined : context.chunkOffset + cursor.offset
  cursor.offset += size
  // The first `length` decompressed bytes of the body, from the kept pages when they hold them.
  const cache = context.pageCache
  const keeps = cache !== undefined && bodyOffset !== undefined
  const start: PageStart = (length, whole) => {
    const kept = keeps ? keptPageStart(cache, bodyOffset, length) : undefined
    if (kept) return kept
    if (whole) {
      // A chunk's start may end inside this page: a whole page can't come out
      // of part of its body, and decoding the part only to fail costs as much
      // as decoding the page.
      if (body.length < size) throw new Error(truncatedPage(size, cursor.offset - size, left))
      const bytes = decompressPageBytes(body, length, context.codec, context.compressors)
      // Only a page's own buffer is kept: an uncompressed page's body is a view of the fetched chunk.
      if (keeps && bytes !== body) keepPageStart(cache, bodyOffset, bytes)
      return bytes
    }
    // Windows that move on through a page ask for ever longer starts: a start
    // kept before is at least doubled, so the page is decompressed a few times
    // rather than once per window. Only a body at hand in full can give more.
    const total = header.uncompressed_page_size
    const before = keeps ? Math.max(keptPageLength(cache, bodyOffset), keptDecoded<number>(cache, REACHED, bodyOffset) ?? 0) : 0
    const unit = (context.codec && context.compressors?.[context.codec]?.startUnit) || 0
    const grown = keeps && body.length === size ? Math.min(total, Math.max(length, before * 2, unit)) : length
    const bytes = decompressPagePrefix(body, grown, total, size, context.codec, context.compressors)
    if (keeps) keepPageStart(cache, bodyOffset, bytes)
    return grown === length ? bytes : bytes.subarray(0, length)
  }

  switch (header.type) {
    case 'DATA_PAGE': {
      const dph = header.data_page_header
      if (!dph) throw new Error('parquet data page header is undefined')
      checkValueCount(dph.num_values, context)
      if (isFlatLeafPath(context.schemaPath) && rowsToSkip > dph.num_values) return { skip: dph.num_values }
      // Large Snappy pages of numbers or texts: the window's bytes alone, by restart points.
      if (keeps && cut && isFlatLeafPath(context.schemaPath) && readsByRanges(header, context)) {
        let ranged = keptDecoded<RangedPage>(cache, 'ranged', bodyOffset)
        let input: PageInput | undefined
        if (ranged) {
          const keptBody = body.length === size ? body : keptDecoded<Uint8Array>(cache, 'body', bodyOffset)
          input = keptBody ? { body: keptBody } : { pieces: context.pieces?.get(bodyOffset), at: bodyOffset }
        } else if (body.length === size) {
          const made = rangedPageOf(body, header, context)
          if (made) {
            ranged = made.page
            input = { body: made.body }
            keepDecoded(cache, 'ranged', bodyOffset, made.page, made.page.bytes)
            keepDecoded(cache, 'body', bodyOffset, made.body, made.bodyBytes)
          }
        }
        if (ranged && input) {
          const window = rangedWindow(ranged, input, cut, context)
          return { data: assemblePage(window.page, dph.encoding, context, dictionary, previous), dropped: window.dropped, endsWindow: window.endsWindow }
        }
      }
      // Index pages and plain fixed-width pages of windows that come back to
      // them are decoded once, whole, and kept: a window then only cuts its
      // rows out of them (fixed-width values at an unaligned place would
      // otherwise be copied whole for every window). A nested page is decoded
      // whole only for a window past its start: nearer the start, decoding its
      // levels up to the window costs less.
      const decodedOnce = isIndexEncoding(dph.encoding, context) || (dph.encoding === 'PLAIN' && fixedWidthOf(context) !== undefined)
      if (keeps && cut && decodedOnce) {
        const kept = keptDecoded<CheckedPage>(cache, 'decoded', bodyOffset)
        // Its levels and indices were checked when it was kept, against the same dictionary.
        if (kept && kept.dictionary === dictionary) {
          return assembleCutPage(kept.page, dph.num_values, dph.encoding, context, dictionary, previous, cut, true, kept.marks)
        }
        const flat = isFlatLeafPath(context.schemaPath)
        // Pages of slow codecs decompress only the start a window needs (see
        // valuePrefix), flat or not, however far into the page it ends.
        const pastStart = !slowCodec(context) && (flat || cut.lead + cut.rows >= dph.num_values * NEARLY_WHOLE)
        // A window into a page of list entries decodes only its own rows: finding
        // them by counting repetition runs costs less than cutting them out of
        // a kept page. So does the first window into an index page of a flat
        // column; a page that windows come back to is then decoded whole and
        // kept, which makes each later window a lookup.
        const indexed = isIndexEncoding(dph.encoding, context)
        const pageAtHand = body.length === size || keptPageLength(cache, bodyOffset) >= header.uncompressed_page_size
        if (!kept && pageAtHand && pastStart && (!flat || (indexed && !keptDecoded<boolean>(cache, 'visited', bodyOffset)))) {
          if (flat) keepDecoded(cache, 'visited', bodyOffset, true, VISITED_BYTES)
          const bytes = start(header.uncompressed_page_size, true)
          const window = flat
            ? indexPageWindow(bytes, header, context, cut)
            : nestedPageWindow(bytes, header, context, cut, indexed ? undefined : fixedWidthOf(context))
          if (window) {
            if (indexed) {
              if (!dictionary) throw new Error(`parquet ${dph.encoding} page without a dictionary page`)
              checkDictionaryIndices(window.page.dataPage as DictionaryIndices, dictionary)
            }
            return { data: assemblePage(window.page, dph.encoding, context, dictionary, previous), dropped: window.dropped, endsWindow: window.endsWindow }
          }
        }
        if ((pageAtHand || kept) && pastStart) {
          const page = kept?.page ?? decodeDataPageV1(start(header.uncompressed_page_size, true), header, context)
          const result = assembleCutPage(page, dph.num_values, dph.encoding, context, dictionary, previous, cut)
          const defs = page.definitionLevels
          const marks = defs.length && isFlatLeafPath(context.schemaPath) ? levelMarks(defs, maxDefinitionLevel(context.schemaPath)) : undefined
          keepDecoded(cache, 'decoded', bodyOffset, { page, dictionary, marks }, decodedBytes(page) + (marks?.byteLength ?? 0))
          return result
        }
      }
      // A page of texts keeps where its values start, so that a window coming
      // back to it goes straight to its own values.
      const keptOffsets = keeps && context.plainTexts && dph.encoding === 'PLAIN' ? keptDecoded<TextOffsets>(cache, 'offsets', bodyOffset) : undefined
      const textOffsets = keeps && context.plainTexts && dph.encoding === 'PLAIN' ? keptOffsets ?? {} : undefined
      const pageContext = textOffsets ? { ...context, textOffsets } : context
      const decodeV1 = (bytes: Uint8Array, pageHeader: PageHeader): DecodedPage => {
        const page = decodeDataPageV1(bytes, pageHeader, pageContext, cut)
        if (keeps && textOffsets?.offsets && textOffsets !== keptOffsets) keepDecoded(cache, 'offsets', bodyOffset, textOffsets, textOffsets.offsets.byteLength)
        return page
      }
      const window = cut && slowCodec(context) && !isFlatLeafPath(context.schemaPath) ? nestedStartWindow(start, header, context, cut) : undefined
      if (window) {
        if (isIndexEncoding(dph.encoding, context)) {
          if (!dictionary) throw new Error(`parquet ${dph.encoding} page without a dictionary page`)
          checkDictionaryIndices(window.page.dataPage as DictionaryIndices, dictionary)
        }
        return { data: assemblePage(window.page, dph.encoding, context, dictionary, previous), dropped: window.dropped, endsWindow: window.endsWindow }
      }
      const nested = cut && !isFlatLeafPath(context.schemaPath) ? nestedPrefix(start, header, context, cut) : undefined
      if (nested) {
        // Only the entries of the rows up to the window's end, and the next row's first.
        const page = decodeV1(nested.bytes, { ...header, data_page_header: { ...dph, num_values: nested.entries } })
        return assembleCutPage(page, nested.entries, dph.encoding, context, dictionary, previous, cut)
      }
      const width = dph.encoding === 'PLAIN' ? fixedWidthOf(context) : undefined
      if (cut && width && slowCodec(context) && isFlatLeafPath(context.schemaPath) && !(keeps && keptDecoded<number>(cache, REACHED, bodyOffset))) {
        // A slow codec's first window into a page of numbers: the start up to
        // the window is decompressed, but only the window's values are copied
        // out, and nothing is kept but how far it went. A window that comes
        // back then decompresses at least twice as far and keeps it.
        const size = header.uncompressed_page_size
        const levelBytes = maxDefinitionLevel(context.schemaPath) > 0 && size >= 4 ? 4 + uint32At(start(4, false), 0) : 0
        const window = levelBytes <= size
          ? plainPageWindow(levelBytes ? start(levelBytes, false) : new Uint8Array(0), header, context, cut, width, (from, to) => {
            if (to > size) throw new Error(`parquet page values end at byte ${to}, past the page's ${size} bytes`)
            const kept = keeps ? keptPageStart(cache, bodyOffset, to) : undefined
            if (kept) return kept.subarray(from, to)
            const bytes = to === from ? new Uint8Array(0) : decompressPagePrefix(body, to, size, header.compressed_page_size, context.codec, context.compressors, from)
            if (keeps) keepDecoded(cache, REACHED, bodyOffset, to, VISITED_BYTES)
            return bytes
          })
          : undefined
        if (window) return { data: assemblePage(window.page, dph.encoding, context, dictionary, previous), dropped: window.dropped, endsWindow: window.endsWindow }
      }
      // Once a start of the page is kept, the windows below look it up or grow it.
      const texts = cut && slowCodec(context) && !(keeps && (keptDecoded<number>(cache, REACHED, bodyOffset) || keptPageLength(cache, bodyOffset)))
        ? textsStartWindow(body, header, context, cut)
        : undefined
      if (texts) {
        if (keeps) keepDecoded(cache, REACHED, bodyOffset, texts.reached, VISITED_BYTES)
        return { data: assemblePage(texts.window.page, dph.encoding, context, dictionary, previous), dropped: texts.window.dropped, endsWindow: texts.window.endsWindow }
      }
      const prefix = cut ? valuePrefix(start, header, context, cut) : undefined
      if (prefix && cut && slowCodec(context) && isIndexEncoding(dph.encoding, context)) {
        // A slow codec's window deep into an index page: of the start, only
        // the window's own levels and indices are decoded.
        const window = indexPageWindow(prefix.bytes, header, context, cut)
        if (window) {
          if (!dictionary) throw new Error(`parquet ${dph.encoding} page without a dictionary page`)
          checkDictionaryIndices(window.page.dataPage as DictionaryIndices, dictionary)
          return { data: assemblePage(window.page, dph.encoding, context, dictionary, previous), dropped: window.dropped, endsWindow: window.endsWindow }
        }
      }
      if (prefix) {
        // Only the rows up to the window's end are decompressed and decoded.
        const page = decodeV1(prefix.bytes, { ...header, data_page_header: { ...dph, num_values: prefix.rows } })
        return assembleCutPage(page, prefix.rows, dph.encoding, context, dictionary, previous, cut)
      }
      const page = decodeV1(start(header.uncompressed_page_size, true), header)
      return assembleCutPage(page, dph.num_values, dph.encoding, context, dictionary, previous, cut)
    }
    case 'DATA_PAGE_V2': {
      const dph = header.data_page_header_v2
      if (!dph) throw new Error('parquet data page header v2 is undefined')
      checkValueCount(dph.num_values, context)
      if (rowsToSkip > dph.num_rows) return { skip: dph.num_rows }
      const page = decodeDataPageV2(body, header, context, cut)
      return assembleCutPage(page, dph.num_values, dph.encoding, context, dictionary, previous, cut)
    }
    case 'DICTIONARY_PAGE': {
      const dph = header.dictionary_page_header
      if (!dph) throw new Error('parquet dictionary page header is undefined')
      // Converted entries are kept only for the standard conversion, which any read of the file shares.
      const standard = keeps && context.parsers === standardParsers && (context.utf8 ?? true)
      // Exact reads convert differently, so their entries are kept apart.
      const kind = context.exact ? 'exactDictionary' : 'dictionary'
      const converted = standard ? keptDecoded<DecodedArray>(cache, kind, bodyOffset) : undefined
      if (converted) return { dictionary: converted, converted }
      const decompressed = decompressPageBytes(body, header.uncompressed_page_size, context.codec, context.compressors)
      // Kept entries are converted on first use and keep the page's values
      // until then: an uncompressed page's body, a view of the fetched chunk,
      // is copied first so that it does not keep the whole chunk.
      const bytes = standard && decompressed.byteLength * 2 < decompressed.buffer.byteLength ? decompressed.slice() : decompressed
      const cursor = { view: new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength), offset: 0 }
      const raw = decodePlain(cursor, context.type, dph.num_values, context.element.type_length)
      if (!standard) return { dictionary: raw }
      const entries = convertOnUse(raw, context)
      keepDecoded(cache, kind, bodyOffset, entries, bytes.length + entries.length * 16)
      return { dictionary: raw, converted: entries }
    }
  }
  throw new Error(`parquet unsupported page type: ${header.type}`)
}

function truncatedPage(size: number, offset: number, left: number): string {
  return `parquet page of ${size} bytes at offset ${offset} exceeds the ${left} bytes left in the column chunk`
}

/** A whole decoded page kept once checked, with the dictionary it was checked against. */
interface CheckedPage {
  page: DecodedPage
  dictionary: DecodedArray | undefined
  /** Present values before every 256th row of a flat page with nulls. */
  marks?: Uint32Array
}

/** Bytes a decoded page holds, for the cache's count. */
function decodedBytes(page: DecodedPage): number {
  const size = (values: ArrayLike<unknown>) => ArrayBuffer.isView(values) ? values.byteLength : values.length * 16
  return size(page.definitionLevels) + size(page.repetitionLevels) + size(page.dataPage as ArrayLike<unknown>)
}

/** What a page's mark of having been visited counts for in the cache. */
const VISITED_BYTES = 64

/** How far into a page a window read without keeping the start went (see the plain page windows of slow codecs). */
const REACHED = 'reached'

/** Levels are allocated by the page's value count: it may not exceed the chunk's. */
function checkValueCount(count: number, context: ColumnDecodeContext): void {
  const limit = context.numValues
  if (limit !== undefined && count > limit) {
    throw new Error(`parquet page of ${count} values exceeds the column chunk's ${limit} values`)
  }
}

function assembleCutPage(
  page: DecodedPage,
  entries: number,
  encoding: string | undefined,
  context: ColumnDecodeContext,
  dictionary: DecodedArray | undefined,
  previous: DecodedArray | undefined,
  cut: PageCut | undefined,
  checked = false,
  marks?: Uint32Array,
): PageResult {
  // Checked over the whole page, kept rows or not: a bad file fails the same
  // whatever the window.
  const indices = isIndexPage(page, encoding) ? page.dataPage as ArrayLike<number> : undefined
  if (indices) {
    if (!dictionary) throw new Error(`parquet ${encoding} page without a dictionary page`)
    if (!checked) checkDictionaryIndices(indices, dictionary)
  }
  const kept = cut ? cutPage(page, entries, cut, context.schemaPath, checked, marks) : undefined
  if (!kept && page.valueOffset) throw new Error('parquet page values were cut but its rows were not')
  if (!kept) return { data: assemblePage(page, encoding, context, dictionary, previous) }
  return { data: assemblePage(kept.page, encoding, context, dictionary, previous), dropped: kept.dropped, endsWindow: kept.endsWindow }
}

/**
 * Only pages decoded to indices look values up; a dictionary-encoded boolean
 * page already holds its values. Indices come in the narrowest array their
 * bit width allows.
 */
function isIndexPage(page: DecodedPage, encoding: string | undefined): boolean {
  const values = page.dataPage
  return encoding?.endsWith('_DICTIONARY') === true && (values instanceof Uint32Array || values instanceof Uint16Array || values instanceof Uint8Array)
}

/**
 * The page's entries of the kept rows, with the count of rows dropped before
 * them and whether rows after them were dropped. Undefined where the page
 * can't be cut at a row start (it continues an earlier page's row).
 */
function cutPage(
  page: DecodedPage,
  entries: number,
  cut: PageCut,
  schemaPath: ColumnDecodeContext['schemaPath'],
  checked: boolean,
  marks?: Uint32Array,
): { page: DecodedPage; dropped: number; endsWindow: boolean } | undefined {
  const { definitionLevels: defs, repetitionLevels: reps, dataPage: values } = page
  const maxDefinition = maxDefinitionLevel(schemaPath)
  const maxRepetition = maxRepetitionLevel(schemaPath)
  // Levels outside the kept rows are range-checked here, as assembly would.
  if (!checked) {
    checkLevels(defs, maxDefinition, 'definition')
    checkLevels(reps, maxRepetition, 'repetition')
  }
  let entryStart: number
  let entryEnd: number
  let dropped: number
  if (!reps.length) {
    entryStart = Math.min(cut.lead, entries)
    entryEnd = Math.min(cut.lead + cut.rows, entries)
    dropped = entryStart
  } else {
    if (reps[0] !== 0 && !cut.continues) return undefined
    // Row k of the page starts at its k-th entry of repetition level 0.
    entryStart = entries
    entryEnd = entries
    let row = 0
    for (let i = 0; i < entries; i++) {
      if (reps[i] !== 0) continue
      if (row === cut.lead) entryStart = i
      if (row === cut.lead + cut.rows) { entryEnd = i; break }
      row++
    }
    dropped = Math.min(cut.lead, row)
    if (entryStart === entries) entryEnd = entries
  }
  const offset = page.valueOffset ?? 0
  if (entryStart === 0 && entryEnd === entries && !offset) return { page, dropped: 0, endsWindow: false }
  let valueStart = entryStart
  let valueEnd = entryEnd
  if (defs.length) {
    valueStart = countBefore(defs, maxDefinition, entryStart, reps.length ? undefined : marks)
    valueEnd = valueStart + countLevel(defs, maxDefinition, entryStart, entryEnd)
  }
  const kept: DecodedPage = {
    definitionLevels: defs.length ? sliceOf(defs, entryStart, entryEnd) : defs,
    repetitionLevels: reps.length ? sliceOf(reps, entryStart, entryEnd) : reps,
    dataPage: sliceOf(values as DecodedArray, valueStart - offset, valueEnd - offset) as DecodedPage['dataPage'],
  }
  return { page: kept, dropped, endsWindow: entryEnd < entries }
}


function sliceOf<T extends ArrayLike<unknown>>(values: T, start: number, end: number): T {
  const sliced = Array.isArray(values) ? values.slice(start, end) : (values as unknown as Uint8Array).subarray(start, end)
  return sliced as unknown as T
}

function leafCount(node: SchemaTree | undefined): number {
  if (!node) return 0
  if (!node.children.length) return 1
  let n = 0
  for (const child of node.children) n += leafCount(child)
  return n
}

function assemblePage(
  page: DecodedPage,
  encoding: string | undefined,
  context: ColumnDecodeContext,
  dictionary: DecodedArray | undefined,
  previous: DecodedArray | undefined,
): DecodedArray {
  const indices = isIndexPage(page, encoding) ? page.dataPage as DictionaryIndices : undefined
  if (isTextSpans(page.dataPage)) {
    // Only whole pages of flat columns come as spans; they travel as the
    // chunk's arrays do, and only callers that asked for them meet them.
    return spansAtRows(page.dataPage, page.definitionLevels, maxDefinitionLevel(context.schemaPath)) as unknown as DecodedArray
  }
  let values: DecodedArray
  if (indices) {
    if (!dictionary) throw new Error(`parquet ${encoding} page without a dictionary page`)
    values = convertPageValues(indices, dictionary, encoding, context)
  } else {
    values = convertValues(page.dataPage as DecodedArray, context)
  }
  const output = Array.isArray(previous) ? previous as ParquetValue[] : []
  return assembleLevels(output, page.definitionLevels, page.repetitionLevels, values, context.schemaPath)
}
