// Scattered rows of one column chunk in one pass: the rows of a sorted or
// filtered view lie all over a file, a few in every row group. Each of the
// chunk's pages is visited at most once per call, and what is worked out of a
// page is kept for the next call:
//   - the chunk's layout (page headers, where each body starts, the rows
//     each page holds), so that later calls fetch nothing but what they read;
//   - large Snappy PLAIN pages of flat columns as restart points (see
//     rangedPage.ts): a row then decompresses only the stretch holding it;
//   - any other page decoded whole, with its levels and indices checked and
//     marks every few hundred entries, so that finding a row in it takes a
//     few hundred steps at most, wherever it lies in the page; its levels and
//     indices are kept at their bit width (see packedInts.ts).
// The picked entries of every page are gathered and assembled once: the
// values are those a window read gives, in the same forms.

import { convertPageValues, convertValues } from '../convert'
import { standardParsers } from '../parsers'
import { isFlatLeafPath, maxDefinitionLevel, maxRepetitionLevel } from '../schema'
import type { AsyncBuffer, ByteRange, DecodedArray, ParquetValue } from '../types'
import { assembleLevels } from './assemble'
import type { ColumnDecodeContext } from './column'
import { decodePage } from './column'
import { decodePageHeader, decompressPageBytes } from './page'
import type { PageHeader } from './page'
import { keepDecoded, keptDecoded } from './pageCache'
import type { PageCache } from './pageCache'
import { countPacked, MOST_PACKED_BITS, NO_PACKED_INTS, packedAt, packedBytes, packInts } from './packedInts'
import type { PackedInts } from './packedInts'
import { bitWidthOf } from './hybrid'
import { createScratch } from './scratch'
import { checkDictionaryIndices, cursorOver, decodeDataPageV1, decodeDataPageV2, MARK_BITS } from './pageData'
import type { DecodedPage } from './pageData'
import { missingBytesOf, rangedPageOf, rangedWindow, readsByRanges } from './rangedPage'
import type { PageInput, RangedPage } from './rangedPage'

/** One page of a chunk: its header, where its body lies in the file, and its rows once known. */
interface PageEntry {
  header: PageHeader
  at: number
  /** Rows that start in the page; unknown for version-1 pages of nested columns until decoded. */
  rows: number | undefined
}

interface ChunkLayout {
  dictionary: PageEntry | undefined
  pages: PageEntry[]
}

/** A data page decoded whole and checked, ready for rows to be picked out of it. */
interface PickedPage {
  /** Definition levels of every entry; empty when every entry is present. */
  definitionLevels: PackedInts
  repetitionLevels: PackedInts
  /** Non-null values; booleans as bytes of 0 and 1, or as their stored bits. Empty when `indices` holds them. */
  values: ArrayLike<unknown>
  /** The dictionary indices of an index page. */
  indices: PackedInts | undefined
  booleans: 'bytes' | 'bits' | undefined
  /** How many values `values` holds. */
  count: number
  encoding: string | undefined
  /** Present values before every 256th entry, when some entry is null. */
  valueMarks: Uint32Array | undefined
  /** Entry where every ROW_STEP-th row starts, for pages with repetition levels. */
  rowMarks: Uint32Array | undefined
  rows: number
  /** The first entry continues a row of an earlier page. */
  continues: boolean
  dictionary: DecodedArray | undefined
}

/** Rows between two kept row starts of a list page: finding a row walks at most this many rows' entries. */
const ROW_STEP = 64
/** Rows this close share one ranged read: the bytes between them cost less than a second decompression. */
const RANGED_JOIN = 64
/** Most stretches of a ranged page's body fetched for one read before the body is fetched whole. */
const MOST_PIECES = 16

/** Entries gathered over a chunk's pages: levels of the picked rows and their converted values. */
interface Gathered {
  definitionLevels: number[]
  repetitionLevels: number[]
  values: ParquetValue[]
}

/**
 * Values of the column at `rows` (ascending, distinct, counted within the row
 * group) of the chunk at `range`: one entry per row, as assembled from its levels.
 */
export async function pickRows(file: AsyncBuffer, range: ByteRange, rows: readonly number[], context: ColumnDecodeContext): Promise<DecodedArray> {
  const cache = context.pageCache
  if (!cache) throw new Error('parquet row picking needs a page cache')
  // The windows of a sorted view load side by side and share row groups: a
  // second first look at a chunk would fetch and decode its pages again.
  const earlier = cache.visits.get(range.startByte)
  if (earlier) await earlier
  if (keptDecoded<ChunkLayout>(cache, 'layout', range.startByte)) return pickFrom(file, range, rows, context, cache)
  const visit = pickFrom(file, range, rows, context, cache)
  const settled = visit.then(() => undefined, () => undefined)
  cache.visits.set(range.startByte, settled)
  try {
    return await visit
  } finally {
    if (cache.visits.get(range.startByte) === settled) cache.visits.delete(range.startByte)
  }
}

async function pickFrom(file: AsyncBuffer, range: ByteRange, rows: readonly number[], context: ColumnDecodeContext, cache: PageCache): Promise<DecodedArray> {
  let chunkBytes: Uint8Array | undefined
  let layout = keptDecoded<ChunkLayout>(cache, 'layout', range.startByte)
  if (!layout) {
    chunkBytes = new Uint8Array(await file.slice(range.startByte, range.endByte))
    layout = layoutOf(chunkBytes, range.startByte, context)
    keepDecoded(cache, 'layout', range.startByte, layout, 64 + layout.pages.length * 256)
  }
  const bodyOf = async (page: PageEntry): Promise<Uint8Array> => {
    const size = page.header.compressed_page_size
    if (chunkBytes) return chunkBytes.subarray(page.at - range.startByte, page.at - range.startByte + size)
    const bytes = new Uint8Array(await file.slice(page.at, page.at + size))
    if (bytes.length !== size) throw new Error(`parquet page of ${size} bytes at offset ${page.at} exceeds the ${bytes.length} bytes read`)
    return bytes
  }

  const dictionary = layout.dictionary ? await dictionaryOf(layout.dictionary, cache, context, bodyOf) : undefined
  const flat = isFlatLeafPath(context.schemaPath)
  const gathered: Gathered = { definitionLevels: [], repetitionLevels: [], values: [] }
  let next = 0
  let rowAt = 0
  // A list row picked as its page's last may run on into the next page: that page's leading entries are its own.
  let openRow = false
  for (const page of layout.pages) {
    if (next === rows.length && !openRow) break
    const header = page.header
    const ranged = flat && header.type === 'DATA_PAGE' && readsByRanges(header, context)
    let picked: PickedPage | undefined
    if (page.rows === undefined || (!ranged && (openRow || (next < rows.length && rows[next]! < rowAt + page.rows)))) {
      picked = await pickedPageOf(page, cache, context, dictionary, bodyOf)
      page.rows = picked.rows
    }
    const pageRows = page.rows!
    let end = next
    while (end < rows.length && rows[end]! < rowAt + pageRows) end++
    const wanted = rows.slice(next, end).map(row => row - rowAt)
    if (ranged) {
      await pickRanged(file, page, wanted, cache, context, bodyOf, gathered)
    } else if (picked) {
      if (openRow && picked.continues) pickEntries(picked, 0, firstRowStart(picked), context, gathered)
      for (const row of wanted) pickEntries(picked, ...entriesOfRow(picked, row), context, gathered)
    }
    // A page of list entries may end inside its last row; a page holding no row start continues it still.
    const endsOpen = !flat && wanted.length > 0 && wanted[wanted.length - 1] === pageRows - 1
    openRow = endsOpen || (openRow && pageRows === 0)
    next = end
    rowAt += pageRows
  }
  if (next < rows.length) {
    throw new Error(`parquet column ${context.pathInSchema.join('.')} holds ${rowAt} rows of its row group, the read needs row ${rows[next]}`)
  }
  const maxDefinition = maxDefinitionLevel(context.schemaPath)
  const maxRepetition = maxRepetitionLevel(context.schemaPath)
  return assembleLevels(
    [],
    maxDefinition > 0 ? gathered.definitionLevels : undefined,
    maxRepetition > 0 ? gathered.repetitionLevels : undefined,
    gathered.values,
    context.schemaPath,
  )
}

/** The chunk's pages by their headers, walked once. */
function layoutOf(bytes: Uint8Array, chunkStart: number, context: ColumnDecodeContext): ChunkLayout {
  const cursor = cursorOver(bytes)
  const flat = isFlatLeafPath(context.schemaPath)
  const pages: PageEntry[] = []
  let dictionary: PageEntry | undefined
  while (bytes.length - cursor.offset >= 2) {
    const header = decodePageHeader(cursor)
    const at = chunkStart + cursor.offset
    const size = header.compressed_page_size
    if (size > bytes.length - cursor.offset) {
      throw new Error(`parquet page of ${size} bytes at offset ${cursor.offset} exceeds the ${bytes.length - cursor.offset} bytes left in the column chunk`)
    }
    cursor.offset += size
    if (header.type === 'DICTIONARY_PAGE') {
      // The dictionary serves the data pages that follow it.
      if (!pages.length) dictionary = { header, at, rows: 0 }
    } else if (header.type === 'DATA_PAGE') {
      const count = header.data_page_header?.num_values
      if (count === undefined) throw new Error('parquet data page header is undefined')
      checkValueCount(count, context)
      pages.push({ header, at, rows: flat ? count : undefined })
    } else if (header.type === 'DATA_PAGE_V2') {
      const dph = header.data_page_header_v2
      if (!dph) throw new Error('parquet data page header v2 is undefined')
      checkValueCount(dph.num_values, context)
      pages.push({ header, at, rows: dph.num_rows })
    }
    // Index pages and pages of unknown kinds hold no rows.
  }
  return { dictionary, pages }
}

function checkValueCount(count: number, context: ColumnDecodeContext): void {
  const limit = context.numValues
  if (limit !== undefined && count > limit) throw new Error(`parquet page of ${count} values exceeds the column chunk's ${limit} values`)
}

/** The chunk's dictionary, converted as window reads convert it (and kept where they keep it). */
async function dictionaryOf(
  entry: PageEntry,
  cache: PageCache,
  context: ColumnDecodeContext,
  bodyOf: (page: PageEntry) => Promise<Uint8Array>,
): Promise<DecodedArray> {
  const standard = context.parsers === standardParsers && (context.utf8 ?? true)
  const kept = standard ? keptDecoded<DecodedArray>(cache, context.exact ? 'exactDictionary' : 'dictionary', entry.at) : undefined
  if (kept) return kept
  const body = await bodyOf(entry)
  const result = decodePage(cursorOver(body), entry.header, { ...context, chunkOffset: entry.at }, undefined, undefined, 0)
  if (!('dictionary' in result)) throw new Error('parquet dictionary page expected')
  return result.converted ?? convertValues(result.dictionary, context)
}

/** The page decoded whole and checked, from the kept pages or decoded now and kept. */
async function pickedPageOf(
  entry: PageEntry,
  cache: PageCache,
  context: ColumnDecodeContext,
  dictionary: DecodedArray | undefined,
  bodyOf: (page: PageEntry) => Promise<Uint8Array>,
): Promise<PickedPage> {
  const kept = keptDecoded<PickedPage>(cache, 'picked', entry.at)
  if (kept) {
    if (kept.dictionary !== dictionary) {
      // Checked against a dictionary decoded again since: check its indices anew.
      if (kept.indices) checkIndices(unpacked(kept.indices), kept.encoding, dictionary)
      else if (isIndexPage(kept.values, kept.encoding)) checkIndices(kept.values as ArrayLike<number>, kept.encoding, dictionary)
      kept.dictionary = dictionary
    }
    return kept
  }
  const body = await bodyOf(entry)
  const header = entry.header
  let page: DecodedPage
  let encoding: string | undefined
  let bits: Uint8Array | undefined
  if (header.type === 'DATA_PAGE') {
    encoding = header.data_page_header?.encoding
    const bytes = decompressPageBytes(body, header.uncompressed_page_size, context.codec, context.compressors)
    bits = encoding === 'PLAIN' && context.type === 'BOOLEAN' && isFlatLeafPath(context.schemaPath) ? plainBits(bytes, header, context) : undefined
    // Booleans picked from their bits are not built: the levels alone are decoded.
    page = decodeDataPageV1(bytes, header, { ...context, scratch: pickScratch }, bits ? { lead: header.data_page_header!.num_values, rows: 0 } : undefined)
  } else {
    encoding = header.data_page_header_v2?.encoding
    page = decodeDataPageV2(body, header, { ...context, scratch: pickScratch })
  }
  const maxDefinition = maxDefinitionLevel(context.schemaPath)
  const maxRepetition = maxRepetitionLevel(context.schemaPath)
  // Checked over the whole page, picked rows or not: a bad file fails the same whatever the rows.
  // Levels and indices are in scratch buffers until packed, before anything is awaited.
  const definitions = page.definitionLevels.length ? packDefinitions(page.definitionLevels, maxDefinition) : undefined
  const repetitions = page.repetitionLevels.length ? packRepetitions(page.repetitionLevels, maxRepetition) : undefined
  let values = bits ?? page.dataPage as ArrayLike<unknown>
  let count = values.length
  if (bits) {
    count = definitions ? definitions.present : header.data_page_header!.num_values
    if (bits.length * 8 < count) throw new Error(`parquet page of ${count} booleans holds ${bits.length} bytes of them`)
  }
  let indices: PackedInts | undefined
  if (isIndexPage(values, encoding)) {
    checkIndices(values as ArrayLike<number>, encoding, dictionary)
    const width = bitWidthOf(Math.max(0, dictionary!.length - 1))
    if (width <= MOST_PACKED_BITS) {
      indices = packInts(values as ArrayLike<number>, width)
      values = []
    }
  }
  // Whatever else lies in a scratch buffer gets its own.
  if (ArrayBuffer.isView(values) && isScratch(values.buffer)) values = (values as Uint8Array).slice()
  const booleans = bits ? 'bits' : Array.isArray(values) && context.type === 'BOOLEAN' ? 'bytes' : undefined
  // A page of booleans takes a byte each instead of a slot each.
  if (booleans === 'bytes') {
    const bytes = new Uint8Array(values.length)
    for (let i = 0; i < bytes.length; i++) if ((values as boolean[])[i]) bytes[i] = 1
    values = bytes
  }
  // Numbers viewing a buffer mostly of other bytes (an uncompressed page in its fetched chunk) get their own.
  else if (ArrayBuffer.isView(values) && values.byteLength * 2 < values.buffer.byteLength) values = (values as Uint8Array).slice()
  const entries = Math.max(page.definitionLevels.length, page.repetitionLevels.length)
  let rows = entries
  if (repetitions) {
    rows = repetitions.rows
  } else if (!definitions) {
    rows = header.type === 'DATA_PAGE' ? header.data_page_header!.num_values : header.data_page_header_v2!.num_rows
  }
  const reps = repetitions?.packed ?? NO_PACKED_INTS
  const picked: PickedPage = {
    definitionLevels: definitions?.packed ?? NO_PACKED_INTS, repetitionLevels: reps,
    values, indices, booleans, count, encoding, valueMarks: definitions?.marks, rowMarks: repetitions?.marks, rows,
    continues: reps.length > 0 && packedAt(reps, 0) !== 0, dictionary,
  }
  keepDecoded(cache, 'picked', entry.at, picked, pickedBytes(picked))
  return picked
}

/**
 * The stored bits of a version-1 PLAIN page of flat booleans (after its
 * definition levels, a 4-byte length and the runs), copied; undefined when
 * the levels' length runs past the page.
 */
function plainBits(bytes: Uint8Array, header: PageHeader, context: ColumnDecodeContext): Uint8Array | undefined {
  let at = 0
  if (maxDefinitionLevel(context.schemaPath) > 0) {
    if (bytes.length < 4) return undefined
    at = 4 + ((bytes[0]! | (bytes[1]! << 8) | (bytes[2]! << 16)) + bytes[3]! * 0x1000000)
    if (at > bytes.length) return undefined
  }
  return bytes.slice(at, Math.min(bytes.length, at + Math.ceil(header.data_page_header!.num_values / 8)))
}

// Levels and indices are decoded into these, then checked and packed.
const pickScratch = { levels: createScratch(), indices: createScratch(), repetitions: createScratch() }

function isScratch(buffer: ArrayBufferLike): boolean {
  return buffer === pickScratch.levels.buffer || buffer === pickScratch.indices.buffer || buffer === pickScratch.repetitions.buffer
}

/**
 * Definition levels checked (failing at the first above `max`, as
 * checkLevels) and counted at `max` before every 256th entry (as
 * levelMarks) in one walk, then packed.
 */
function packDefinitions(levels: ArrayLike<number>, max: number): { packed: PackedInts; marks: Uint32Array; present: number } {
  const length = levels.length
  const marks = new Uint32Array((length >>> MARK_BITS) + 1)
  const step = (1 << MARK_BITS) - 1
  let present = 0
  for (let i = 0; i < length; i++) {
    const level = levels[i]!
    if (level > max) throw new Error(`parquet level out of range at entry ${i}: definition ${level} (max ${max})`)
    if ((i & step) === 0) marks[i >>> MARK_BITS] = present
    if (level === max) present++
  }
  if ((length & step) === 0) marks[length >>> MARK_BITS] = present
  return { packed: packInts(levels, bitWidthOf(max)), marks, present }
}

/**
 * Repetition levels checked and the rows starting among them (entries of
 * level 0) counted with the entry of every ROW_STEP-th in one walk, then packed.
 */
function packRepetitions(levels: ArrayLike<number>, max: number): { packed: PackedInts; marks: Uint32Array; rows: number } {
  const length = levels.length
  // A row starts at most at every entry: room for the marks of as many rows.
  const marks = new Uint32Array(Math.ceil(length / ROW_STEP))
  let rows = 0
  for (let i = 0; i < length; i++) {
    const level = levels[i]!
    if (level > max) throw new Error(`parquet level out of range at entry ${i}: repetition ${level} (max ${max})`)
    if (level === 0) {
      if ((rows & (ROW_STEP - 1)) === 0) marks[Math.floor(rows / ROW_STEP)] = i
      rows++
    }
  }
  const used = Math.ceil(rows / ROW_STEP)
  return { packed: packInts(levels, bitWidthOf(max)), marks: used === marks.length ? marks : marks.slice(0, used), rows }
}

function isIndexPage(values: ArrayLike<unknown>, encoding: string | undefined): boolean {
  return encoding?.endsWith('_DICTIONARY') === true && (values instanceof Uint32Array || values instanceof Uint16Array || values instanceof Uint8Array)
}

function checkIndices(indices: ArrayLike<number>, encoding: string | undefined, dictionary: DecodedArray | undefined): void {
  if (!dictionary) throw new Error(`parquet ${encoding} page without a dictionary page`)
  checkDictionaryIndices(indices, dictionary)
}

function pickedBytes(page: PickedPage): number {
  const size = (values: ArrayLike<unknown>): number => ArrayBuffer.isView(values) ? values.byteLength : values.length * 16
  return 256 + packedBytes(page.definitionLevels) + packedBytes(page.repetitionLevels) + size(page.values) + (page.indices ? packedBytes(page.indices) : 0) +
    (page.valueMarks?.byteLength ?? 0) + (page.rowMarks?.byteLength ?? 0)
}

/** Where the page's first row starts (its entries before it continue an earlier row). */
function firstRowStart(page: PickedPage): number {
  const reps = page.repetitionLevels
  const entries = Math.max(page.definitionLevels.length, reps.length, page.indices?.length ?? page.values.length)
  if (!reps.length) return 0
  return page.rows > 0 ? page.rowMarks![0]! : entries
}

/** Entries [start, end) of a row of the page; a row that runs on into the next page ends at the page's end. */
function entriesOfRow(page: PickedPage, row: number): [number, number] {
  const reps = page.repetitionLevels
  if (!reps.length) return [row, row + 1]
  let entry = page.rowMarks![Math.floor(row / ROW_STEP)]!
  for (let k = row - (row % ROW_STEP); k < row; k++) {
    entry++
    while (entry < reps.length && packedAt(reps, entry) !== 0) entry++
  }
  let end = entry + 1
  while (end < reps.length && packedAt(reps, end) !== 0) end++
  return [entry, end]
}

/** Appends entries [start, end) of the page: their levels and their values, converted. */
function pickEntries(page: PickedPage, start: number, end: number, context: ColumnDecodeContext, gathered: Gathered): void {
  if (end <= start) return
  const defs = page.definitionLevels
  const reps = page.repetitionLevels
  const maxDefinition = maxDefinitionLevel(context.schemaPath)
  let value = defs.length ? countPackedBefore(defs, maxDefinition, start, page.valueMarks!) : start
  const indices: number[] = []
  for (let entry = start; entry < end; entry++) {
    const level = defs.length ? packedAt(defs, entry) : maxDefinition
    gathered.definitionLevels.push(level)
    if (reps.length) gathered.repetitionLevels.push(packedAt(reps, entry))
    if (level !== maxDefinition) continue
    if (value >= page.count) {
      throw new Error(`parquet page holds ${page.count} values, its levels need more`)
    }
    indices.push(value++)
  }
  if (!indices.length) return
  const raw = page.indices ? gatherIndices(page.indices, indices) : gatherValues(page.values, indices, page.booleans)
  appendConverted(gathered.values, convertPageValues(raw as DecodedArray, page.dictionary, page.encoding, context))
}

/** The dictionary indices at `at`. */
function gatherIndices(indices: PackedInts, at: number[]): Uint32Array {
  const out = new Uint32Array(at.length)
  for (let k = 0; k < at.length; k++) out[k] = packedAt(indices, at[k]!)
  return out
}

function unpacked(packed: PackedInts): Uint32Array {
  const out = new Uint32Array(packed.length)
  for (let i = 0; i < out.length; i++) out[i] = packedAt(packed, i)
  return out
}

/** How many levels before entry `end` equal `level`, from the marks levelMarks made. */
function countPackedBefore(levels: PackedInts, level: number, end: number, marks: Uint32Array): number {
  const mark = end >>> MARK_BITS
  return marks[mark]! + countPacked(levels, level, mark << MARK_BITS, end)
}

/** The values at `indices`, in an array of the same kind as `values`. */
function gatherValues(values: ArrayLike<unknown>, indices: number[], booleans: PickedPage['booleans']): ArrayLike<unknown> {
  if (booleans === 'bytes') return indices.map(i => values[i] !== 0)
  if (booleans === 'bits') return indices.map(i => (((values[i >>> 3] as number) >>> (i & 7)) & 1) === 1)
  if (ArrayBuffer.isView(values)) {
    const Kind = values.constructor as new (length: number) => { [i: number]: unknown; length: number }
    const out = new Kind(indices.length)
    for (let k = 0; k < indices.length; k++) out[k] = values[indices[k]!]
    return out
  }
  return indices.map(i => values[i])
}

/** Appends converted values; byte strings that view a larger buffer are copied, so they don't keep a page alive. */
function appendConverted(into: ParquetValue[], values: DecodedArray): void {
  for (let i = 0; i < values.length; i++) {
    const value = values[i] as ParquetValue
    into.push(value instanceof Uint8Array && value.byteLength < value.buffer.byteLength ? value.slice() : value)
  }
}

/**
 * Rows of a large Snappy PLAIN page of a flat column, by its restart points:
 * rows close together share one stretch. A body no longer kept is fetched by
 * the stretches the rows need, or whole once too many are.
 */
async function pickRanged(
  file: AsyncBuffer,
  entry: PageEntry,
  rows: number[],
  cache: PageCache,
  context: ColumnDecodeContext,
  bodyOf: (page: PageEntry) => Promise<Uint8Array>,
  gathered: Gathered,
): Promise<void> {
  if (!rows.length) return
  let page = keptDecoded<RangedPage>(cache, 'ranged', entry.at)
  let input: PageInput
  if (page) {
    const body = keptDecoded<Uint8Array>(cache, 'body', entry.at)
    input = body ? { body } : { pieces: [], at: entry.at }
  } else {
    const made = rangedPageOf(await bodyOf(entry), entry.header, context)
    if (!made) {
      // Not a page that goes by ranges after all: decoded whole like any other.
      const picked = await pickedPageOf(entry, cache, context, undefined, bodyOf)
      for (const row of rows) pickEntries(picked, ...entriesOfRow(picked, row), context, gathered)
      return
    }
    page = made.page
    input = { body: made.body }
    keepDecoded(cache, 'ranged', entry.at, made.page, made.page.bytes)
    keepDecoded(cache, 'body', entry.at, made.body, made.bodyBytes)
  }
  const maxDefinition = maxDefinitionLevel(context.schemaPath)
  for (let first = 0; first < rows.length;) {
    let last = first
    while (last + 1 < rows.length && rows[last + 1]! - rows[last]! <= RANGED_JOIN) last++
    const lead = rows[first]!
    const window = await rangedWithPieces(file, page, input, { lead, rows: rows[last]! - lead + 1 }, context, entry.at)
    const defs = window.page.definitionLevels
    const values = window.page.dataPage as ArrayLike<unknown>
    let value = 0
    const indices: number[] = []
    let k = first
    for (let i = 0; i <= rows[last]! - lead; i++) {
      const present = !defs.length || defs[i] === maxDefinition
      if (rows[k] === lead + i) {
        gathered.definitionLevels.push(present ? maxDefinition : defs[i]!)
        if (present) indices.push(value)
        k++
      }
      if (present) value++
    }
    if (indices.length) appendConverted(gathered.values, convertPageValues(gatherValues(values, indices, undefined) as DecodedArray, undefined, 'PLAIN', context))
    first = last + 1
  }
}

/** A ranged window, fetching the stretches of the body it needs when the body is not kept. */
async function rangedWithPieces(
  file: AsyncBuffer,
  page: RangedPage,
  input: PageInput,
  cut: { lead: number; rows: number },
  context: ColumnDecodeContext,
  at: number,
): Promise<ReturnType<typeof rangedWindow>> {
  for (let fetched = 0; ; fetched++) {
    try {
      return rangedWindow(page, input, cut, context)
    } catch (error) {
      const missing = missingBytesOf(error)
      if (!missing || !input.pieces || fetched > MOST_PIECES) throw error
      const [start, end] = fetched < MOST_PIECES ? [missing.start, missing.end] : [0, page.size]
      const bytes = new Uint8Array(await file.slice(at + start, at + end))
      if (bytes.length !== end - start) throw new Error(`parquet page body of ${page.size} bytes at offset ${at}: ${bytes.length} of bytes ${start} to ${end} read`)
      input.pieces.push({ start, bytes })
    }
  }
}
