// Whole column chunks in compact forms, for callers that go over every row of
// a column at once: numbers and date-times as one typed array with a null
// mask, booleans as bytes, dictionary-encoded texts as codes into their
// dictionary. One JavaScript value per row would cost ten times the memory
// and most of the time of a ten-million-row column.

import { convertValues } from '../convert'
import { resolveParsers } from '../parsers'
import { parquetPlan } from '../plan'
import { isFlatLeafPath, isListNode, maxDefinitionLevel, schemaTreeOf } from '../schema'
import type { AsyncBuffer, ByteCursor, DecodedArray, FileMetaData, SchemaTree } from '../types'
import { decodePageHeader, decompressPageBytes } from './page'
import type { DecompressorTable, PageHeader } from './page'
import { bitWidthOf, decodeHybridRuns } from './hybrid'
import { checkDictionaryIndices, cursorOver, decodeDataPageV1, decodeDataPageV2, decodeIndices, decodeLevels, skipAllPresentLevels } from './pageData'
import type { DecodedPage, PageContext } from './pageData'
import { decodePlain } from './plain'
import { createScratch, scratchBytes, scratchWords } from './scratch'
import { codesFor, gather, numbersFor, numbersWith, placeCodes, placeIndexed, placeIndexRuns, placeNarrow, scatter, widenedOutput } from './compactOutput'
import type { Output } from './compactOutput'

/** Dictionary codes: a byte each while the dictionary has at most 256 entries. */
export type CodeArray = Uint8Array | Uint32Array

/** Typed arrays that numbers and date-times come in, in their exact (stored) form. */
export type CompactNumbers = Int32Array | Uint32Array | Float32Array | Float64Array | BigInt64Array | BigUint64Array

/**
 * One row group's column, one slot per row. `nulls` (1 for a null row) is
 * absent when no row is null; the slot of a null row holds 0.
 */
export type CompactChunk =
  | { form: 'numbers'; values: CompactNumbers; nulls?: Uint8Array }
  | { form: 'booleans'; values: Uint8Array; nulls?: Uint8Array }
  /**
   * Each row's index into `dictionary` (its entries converted as the reader
   * converts values); read into a target, each row's code in the target's
   * own dictionary instead (see CompactTarget.codes), and `columnCodes` set.
   */
  | { form: 'codes'; codes: CodeArray; dictionary: DecodedArray; nulls?: Uint8Array; columnCodes?: boolean }
  /**
   * Lists of numbers or booleans: row i's elements are `elements` from
   * `offsets[i]` to `offsets[i + 1]`; `nulls` marks null lists (no elements).
   */
  | { form: 'list'; offsets: Uint32Array; elements: Exclude<CompactChunk, { form: 'list' | 'codes' }>; nulls?: Uint8Array }

export interface CompactReadOptions {
  file: AsyncBuffer
  metadata: FileMetaData
  /** A top-level column's name. */
  column: string
  rowGroup: number
  compressors?: DecompressorTable
  /** The column's own arrays, for a flat column's rows to be written straight into (see CompactTarget). */
  target?: CompactTarget
}

/**
 * Arrays of a whole column that a flat chunk's rows are written into from
 * row `at` on, so that each value is written once rather than into the
 * chunk's arrays and then copied. Each function gives the column's array of
 * its form (made at the column's length on first use), or null when the
 * column holds another form. The chunk then returned holds views of these
 * arrays; numbers come in the array's kind, which must hold the chunk's
 * values exactly, and a null row's slot keeps what the array held there.
 * Returned null, the chunk leaves the arrays' rows from `at` on as they
 * were, apart from values that the next write there replaces.
 */
export interface CompactTarget {
  at: number
  /**
   * The array for numbers read in the kind of `like`. For 64-bit integers it
   * may be an Int32Array, which then takes only values that fit 32 bits
   * (each row's value its number), until `widened` is asked for.
   */
  numbers(like: CompactNumbers): CompactNumbers | null
  /**
   * The column's 64-bit integers held in 32 bits, widened to a BigInt64Array
   * keeping the rows before `end`, the first row of the page under way (a
   * column is read in row order: the rows from there on are written again
   * or later): a value that does not fit has come.
   */
  widened(end: number): BigInt64Array
  booleans(): Uint8Array | null
  /**
   * The column's codes, and for each entry of a chunk's `dictionary` its code
   * there (the entries taken into the column's own dictionary): each row is
   * written with its entry's code. Null when the column holds another form or
   * its dictionary would grow too large.
   */
  codes(dictionary: DecodedArray): { codes: CodeArray; map: Uint32Array } | null
  nulls(): Uint8Array
}

const DICTIONARY_ENCODINGS = new Set(['PLAIN_DICTIONARY', 'RLE_DICTIONARY'])

/**
 * The column of one row group in a compact form, with values as the
 * `exactValues` read option gives them; null when the column has no compact
 * form here (nested, texts stored plainly, values that convert to objects, a
 * chunk the walk cannot make sense of) — the caller then reads it the usual
 * way, which also reports whatever is wrong with the chunk.
 */
export async function readCompactChunk(options: CompactReadOptions): Promise<CompactChunk | null> {
  const { metadata, column, rowGroup } = options
  const root = schemaTreeOf(metadata)
  const node = root.children.find((child) => child.element.name === column)
  if (node === undefined) return null
  const schemaPath = node.children.length > 0 ? listPath(root, node) : [root, node]
  if (schemaPath === null || (schemaPath.length === 2 && !isFlatLeafPath(schemaPath))) return null
  const leaf = schemaPath[schemaPath.length - 1] as SchemaTree
  const type = leaf.element.type
  if (schemaPath.length > 2 && type === 'BYTE_ARRAY') return null
  if (type !== 'BOOLEAN' && type !== 'INT32' && type !== 'INT64' && type !== 'FLOAT' && type !== 'DOUBLE' && type !== 'BYTE_ARRAY') return null
  let groupStart = 0
  for (let g = 0; g < rowGroup; g++) groupStart += Number(metadata.row_groups[g]?.num_rows ?? 0n)
  const rows = Number(metadata.row_groups[rowGroup]?.num_rows ?? 0n)
  const plan = parquetPlan({ metadata, columns: [column], rowStart: groupStart, rowEnd: groupStart + rows })
  const chunk = plan.groups[0]?.chunks[0]
  if (chunk?.range === undefined || plan.groups[0]?.groupStart !== groupStart) return null
  const meta = chunk.columnMetadata
  if (meta.type !== type) return null
  // Texts have a compact form only as dictionary codes.
  if (type === 'BYTE_ARRAY' && !meta.encodings?.some((encoding) => encoding !== undefined && DICTIONARY_ENCODINGS.has(encoding))) return null
  const buffer = await options.file.slice(chunk.range.startByte, chunk.range.endByte)
  const context: PageContext & { parsers: ReturnType<typeof resolveParsers> } = {
    type,
    element: leaf.element,
    schemaPath,
    codec: meta.codec,
    compressors: options.compressors,
    parsers: resolveParsers(undefined),
    exact: true,
  }
  if (schemaPath.length > 2) {
    if (options.target !== undefined) return null
    try {
      return walkListPages(new Uint8Array(buffer), rows, Number(meta.num_values ?? 0n), { ...context, scratch: listScratch })
    } catch {
      return null
    }
  }
  const out: Output = { rows, base: options.target?.at ?? 0, filled: 0, nulls: undefined, target: options.target, marked: false }
  let compact: CompactChunk | null = null
  try {
    compact = walkPages(new Uint8Array(buffer), out, { ...context, scratch: flatScratch })
  } catch {
    compact = null
  }
  // Nulls marked by a chunk given up would outlive the read that takes its rows over.
  if (compact === null && out.marked && out.target !== undefined) out.nulls?.fill(0, out.base, out.base + rows)
  return compact
}

/**
 * Root, list, repeated group and element of a list in the standard three
 * levels (an optional or required list of optional or required elements);
 * null for any other shape.
 */
function listPath(root: SchemaTree, node: SchemaTree): SchemaTree[] | null {
  if (node.element.repetition_type === 'REPEATED' || !isListNode(node)) return null
  const repeated = node.children[0] as SchemaTree
  if (repeated.element.repetition_type !== 'REPEATED' || repeated.children.length !== 1) return null
  const element = repeated.children[0] as SchemaTree
  if (element.children.length > 0 || element.element.repetition_type === 'REPEATED') return null
  return [root, node, repeated, element]
}

/**
 * A list chunk: the rows' element ranges and null lists, and the elements in
 * their own compact form, each page placed before the next is decoded. The
 * chunk's value count (one per level entry) bounds its elements, so their
 * arrays are made once at that length; what the lists leave unused past the
 * last element is never written.
 */
function walkListPages(bytes: Uint8Array, rows: number, valueCount: number, context: PageContext & { parsers: ReturnType<typeof resolveParsers> }): CompactChunk | null {
  const [, list, , element] = context.schemaPath as SchemaTree[]
  // Definition levels: below `present` the list is null, below `filled` it is empty, below `defined` its element is null.
  const present = list?.element.repetition_type === 'OPTIONAL' ? 1 : 0
  const filled = present + 1
  const defined = element?.element.repetition_type === 'OPTIONAL' ? filled + 1 : filled
  const offsets = new Uint32Array(rows + 1)
  const nulls: { lists?: Uint8Array } = {}
  const walk = { row: -1, elements: 0 }
  const out: Output = { rows: valueCount, base: 0, filled: 0, nulls: undefined, marked: false }
  for (const { page, encoding, dictionary } of dataPages(bytes, context)) {
    const repetitions = page.repetitionLevels
    const definitions = page.definitionLevels
    const entries = repetitions.length
    if (entries === 0 || (definitions.length !== 0 && definitions.length !== entries) || entries > valueCount - walk.elements) return null
    // The page's elements as a flat column's rows, 1 for an element present.
    const levels = scratchBytes(elementLevelScratch, entries)
    const kept = listRows(repetitions as Uint8Array, definitions as Uint8Array, entries, rows, present, filled, defined, offsets, nulls, walk, levels)
    if (kept < 0) return null
    const elementPage: DecodedPage = { definitionLevels: levels.subarray(0, kept), repetitionLevels: NO_LEVELS, dataPage: page.dataPage }
    if (!placePage(out, elementPage, kept, 1, encoding, dictionary, context)) return null
    out.filled += kept
  }
  const elementCount = walk.elements
  if (walk.row !== rows - 1 || out.filled !== elementCount) return null
  offsets[rows] = elementCount
  const cut = <T extends { subarray(start: number, end: number): T }>(array: T): T => array.subarray(0, elementCount)
  const elementNulls = out.marked && out.nulls !== undefined ? cut(out.nulls) : undefined
  const elements = out.booleans !== undefined
    ? { form: 'booleans' as const, values: cut(out.booleans), nulls: elementNulls }
    : { form: 'numbers' as const, values: out.numbers === undefined ? emptyNumbers(context, elementCount) : cut(out.numbers as Float64Array), nulls: elementNulls }
  if (elements.values === null) return null
  return { form: 'list', offsets, elements: elements as Exclude<CompactChunk, { form: 'list' | 'codes' }>, nulls: nulls.lists }
}

const NO_LEVELS = new Uint8Array(0)

/**
 * Walks a page's levels: each new row's first element and null lists go to
 * `offsets` and `nulls`, each element's presence to `levels`. Gives the
 * page's element count, or -1 where the levels make no lists of `rows` rows.
 */
function listRows(
  repetitions: Uint8Array,
  definitions: Uint8Array,
  entries: number,
  rows: number,
  present: number,
  filled: number,
  defined: number,
  offsets: Uint32Array,
  nulls: { lists?: Uint8Array },
  walk: { row: number; elements: number },
  levels: Uint8Array,
): number {
  const all = definitions.length === 0
  let { row, elements } = walk
  let kept = 0
  for (let i = 0; i < entries; i++) {
    const d = all ? defined : (definitions[i] as number)
    if (repetitions[i] === 0) {
      row++
      if (row >= rows) return -1
      offsets[row] = elements
      if (d < present) {
        nulls.lists ??= new Uint8Array(rows)
        nulls.lists[row] = 1
        continue
      }
      if (d < filled) continue
    } else if (row < 0 || d < filled) {
      return -1
    }
    levels[kept++] = d === defined ? 1 : 0
    elements++
  }
  walk.row = row
  walk.elements = elements
  return kept
}

function emptyNumbers(context: PageContext & { parsers: ReturnType<typeof resolveParsers> }, rows: number): CompactNumbers | null {
  if (context.type === 'BOOLEAN') return null
  const Physical = context.type === 'INT32' ? Int32Array : context.type === 'INT64' ? BigInt64Array : context.type === 'FLOAT' ? Float32Array : Float64Array
  const kind = convertValues(new Physical(0), context)
  return ArrayBuffer.isView(kind) ? new (kind.constructor as new (length: number) => CompactNumbers)(rows) : null
}

/** A data page of a chunk, decoded, with its value count and the dictionary read before it. */
interface DataPage {
  page: DecodedPage
  /**
   * Set for a flat page of dictionary indices with every row present: the
   * cursor at the indices' bit width, which are left for placePage to
   * translate straight into the output; `page` then holds none.
   */
  indexRuns?: ByteCursor
  encoding: string | undefined
  entries: number
  dictionary: DecodedArray | undefined
}

/**
 * The chunk's data pages in order; index pages and pages of unknown kinds are
 * passed over. Throws where the walk cannot go on (the caller then reads the
 * chunk the usual way). With `flatDefinition` (a flat column's definition
 * level), version-1 pages of booleans come as bytes.
 */
function* dataPages(bytes: Uint8Array, context: PageContext & { parsers: ReturnType<typeof resolveParsers> }, flatDefinition?: number): Generator<DataPage> {
  // A walk with scratch buffers places each page before asking for the next: its pages, and their booleans, may share buffers.
  const into = context.scratch === undefined ? undefined : (length: number) => scratchBytes(pageScratch, length)
  const cursor = { view: new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength), offset: 0 }
  let dictionary: DecodedArray | undefined
  while (bytes.length - cursor.offset >= 2) {
    const header = decodePageHeader(cursor)
    const size = header.compressed_page_size
    if (size > bytes.length - cursor.offset) throw new Error('parquet page runs past its column chunk')
    const body = bytes.subarray(cursor.offset, cursor.offset + size)
    cursor.offset += size
    if (header.type === 'DICTIONARY_PAGE') {
      const entries = dictionaryOf(body, header, context)
      if (entries === null) throw new Error('parquet dictionary page without a value count')
      dictionary = entries
    } else if (header.type === 'DATA_PAGE' && header.data_page_header) {
      const { encoding, num_values: entries } = header.data_page_header
      const page = decompressPageBytes(body, header.uncompressed_page_size, context.codec, context.compressors, into)
      // Booleans straight to bytes: a list of a million booleans per page costs several times more.
      const booleans = context.type === 'BOOLEAN' && flatDefinition !== undefined ? booleanPageV1(page, entries, encoding, flatDefinition) : null
      const indexRuns = context.type !== 'BOOLEAN' && flatDefinition !== undefined && encoding !== undefined && DICTIONARY_ENCODINGS.has(encoding)
        ? presentIndices(page, entries, flatDefinition)
        : undefined
      if (indexRuns !== undefined) {
        yield { page: { definitionLevels: NO_LEVELS, repetitionLevels: NO_LEVELS, dataPage: NO_LEVELS }, indexRuns, encoding, entries, dictionary }
        continue
      }
      yield { page: booleans ?? decodeDataPageV1(page, header, context), encoding, entries, dictionary }
    } else if (header.type === 'DATA_PAGE_V2' && header.data_page_header_v2) {
      const { encoding, num_values: entries } = header.data_page_header_v2
      yield { page: decodeDataPageV2(body, header, context), encoding, entries, dictionary }
    }
  }
}

/** A cursor at a flat page's dictionary indices when its levels say every row is present. */
function presentIndices(page: Uint8Array, entries: number, maxDefinition: number): ByteCursor | undefined {
  const cursor = cursorOver(page)
  return maxDefinition === 0 || skipAllPresentLevels(cursor, entries, maxDefinition) ? cursor : undefined
}

/** A dictionary page's entries, converted as values are; null when the header lacks their count. */
function dictionaryOf(body: Uint8Array, header: PageHeader, context: PageContext & { parsers: ReturnType<typeof resolveParsers> }): DecodedArray | null {
  const count = header.dictionary_page_header?.num_values
  if (count === undefined) return null
  const page = decompressPageBytes(body, header.uncompressed_page_size, context.codec, context.compressors)
  const raw = decodePlain({ view: new DataView(page.buffer, page.byteOffset, page.byteLength), offset: 0 }, context.type, count, context.element.type_length)
  return convertValues(raw, context)
}

/** Temporary buffers of a flat walk, which runs without a pause from its first page to its last. */
const pageScratch = createScratch()
const flagScratch = createScratch()
const rowScratch = createScratch()
const flatScratch = { levels: createScratch(), indices: createScratch() }
const listScratch = { levels: createScratch(), indices: createScratch(), repetitions: createScratch() }
const elementLevelScratch = createScratch()

function walkPages(bytes: Uint8Array, out: Output, context: PageContext & { parsers: ReturnType<typeof resolveParsers> }): CompactChunk | null {
  const maxDefinition = maxDefinitionLevel(context.schemaPath as SchemaTree[])
  const { rows, base, target } = out
  for (const { page, indexRuns, encoding, entries, dictionary } of rows > 0 ? dataPages(bytes, context, maxDefinition) : []) {
    if (entries > rows - out.filled || (page.valueOffset ?? 0) !== 0) return null
    let placed = indexRuns === undefined ? undefined : placeIndexRuns(out, indexRuns, entries, dictionary, context)
    // Kinds the runs are not translated for: their indices decoded, then placed as any page's.
    if (placed === undefined) {
      const decoded = indexRuns === undefined ? page : { ...page, dataPage: decodeIndices(indexRuns, entries, indexRuns.view.byteLength, true, 0, flatScratch.indices) }
      placed = placePage(out, decoded, entries, maxDefinition, encoding, dictionary, context)
    }
    if (!placed) return null
    out.filled += entries
    if (out.filled >= rows) break
  }
  if (out.filled !== rows) return null
  const nulls = out.marked ? out.nulls?.subarray(base, base + rows) : undefined
  const rowsOf = <T extends { subarray(start: number, end: number): T }>(array: T): T => target === undefined ? array : array.subarray(base, base + rows)
  if (out.codes !== undefined) return { form: 'codes', codes: rowsOf(out.codes), dictionary: out.dictionary as DecodedArray, nulls, columnCodes: target !== undefined }
  if (out.booleans !== undefined) return { form: 'booleans', values: rowsOf(out.booleans), nulls }
  if (out.numbers !== undefined) return { form: 'numbers', values: rowsOf(out.numbers as Float64Array), nulls }
  // Every row null (or none at all): the kind the column's values convert to, all masked.
  if (context.type === 'BOOLEAN') {
    const values = target === undefined ? new Uint8Array(rows) : target.booleans()?.subarray(base, base + rows)
    return values === undefined ? null : { form: 'booleans', values, nulls }
  }
  if (context.type === 'BYTE_ARRAY') return null
  const Physical = context.type === 'INT32' ? Int32Array : context.type === 'INT64' ? BigInt64Array : context.type === 'FLOAT' ? Float32Array : Float64Array
  const kind = convertValues(new Physical(0), context)
  if (!ArrayBuffer.isView(kind)) return null
  if (target === undefined) return { form: 'numbers', values: new (kind.constructor as new (length: number) => CompactNumbers)(rows), nulls }
  const values = target.numbers(kind as CompactNumbers)
  return values === null ? null : { form: 'numbers', values: (values as Float64Array).subarray(base, base + rows), nulls }
}

/** A version-1 page of booleans with its values as bytes (1 true); null for encodings left to the page decoder. */
function booleanPageV1(bytes: Uint8Array, count: number, encoding: string | undefined, maxDefinition: number): DecodedPage | null {
  if (encoding !== 'PLAIN' && encoding !== 'RLE') return null
  const cursor = cursorOver(bytes)
  let definitionLevels: ArrayLike<number> = new Uint8Array(0)
  let values = count
  if (maxDefinition > 0 && !skipAllPresentLevels(cursor, count, maxDefinition)) {
    const levels = decodeLevels(cursor, count, maxDefinition, undefined, flatScratch.levels)
    values = 0
    for (let i = 0; i < count; i++) if (levels[i] === maxDefinition) values++
    if (values < count) definitionLevels = levels
  }
  const flags = scratchBytes(flagScratch, values)
  if (encoding === 'RLE') {
    decodeHybridRuns(cursor, bitWidthOf(1), flags)
  } else {
    const start = cursor.offset
    if (bytes.length - start < Math.ceil(values / 8)) throw new Error(`parquet page ends before its ${values} BOOLEAN values`)
    for (let i = 0; i < values; i++) flags[i] = ((bytes[start + (i >>> 3)] as number) >>> (i & 7)) & 1
  }
  return { definitionLevels, repetitionLevels: new Uint8Array(0), dataPage: flags }
}

/**
 * The rows of the page's present values (marking the others null), null when
 * every row is present in order, false when levels and values disagree.
 */
function presentRows(out: Output, levels: ArrayLike<number>, entries: number, maxDefinition: number, values: number): Uint32Array | null | false {
  if (levels.length === 0) return values === entries ? null : false
  if (levels.length !== entries) return false
  const at = out.base + out.filled
  const present = scratchWords(rowScratch, values)
  let next = 0
  for (let i = 0; i < entries; i++) {
    if (levels[i] === maxDefinition) {
      if (next >= values) return false
      present[next++] = at + i
    } else {
      out.nulls ??= out.target?.nulls() ?? new Uint8Array(out.rows)
      out.nulls[at + i] = 1
      out.marked = true
    }
  }
  return next === values ? (next === entries ? null : present) : false
}

function placePage(
  out: Output,
  page: DecodedPage,
  entries: number,
  maxDefinition: number,
  encoding: string | undefined,
  dictionary: DecodedArray | undefined,
  context: PageContext & { parsers: ReturnType<typeof resolveParsers> },
): boolean {
  const indexed = encoding !== undefined && DICTIONARY_ENCODINGS.has(encoding) && context.type !== 'BOOLEAN'
  const data = page.dataPage
  if (!ArrayBuffer.isView(data) && !Array.isArray(data)) return false
  const count = data.length
  if (indexed && data instanceof Uint32Array) {
    const levels = page.definitionLevels
    if (levels.length === 0 ? count === entries : levels instanceof Uint8Array && levels.length === entries) {
      const placed = placeIndexed(out, levels.length === 0 ? null : (levels as Uint8Array), data, entries, maxDefinition, dictionary, context)
      if (placed !== undefined) return placed
    }
  }
  // null: every row of the page is present, in order.
  const present = presentRows(out, page.definitionLevels, entries, maxDefinition, count)
  if (present === false) return false
  // A page of nulls alone holds no values to look up or convert.
  if (count === 0) return true
  const at = out.base + out.filled
  if (indexed) {
    if (dictionary === undefined) return false
    const indices = data as ArrayLike<number>
    checkDictionaryIndices(indices, dictionary)
    if (context.type === 'BYTE_ARRAY') {
      const codes = codesFor(out, dictionary)
      if (codes === null) return false
      placeCodes(codes, out.codeMap as Uint32Array, indices, present, at)
      return true
    }
    if (ArrayBuffer.isView(dictionary) && !(dictionary instanceof DataView)) {
      const kinds = numbersWith(out, dictionary as CompactNumbers)
      if (kinds === null) return false
      gather(kinds.numbers, kinds.entries, indices, present, at)
      return true
    }
    return false
  }
  if (context.type === 'BYTE_ARRAY' || out.codes !== undefined) return false
  if (context.type === 'BOOLEAN') {
    out.booleans ??= (out.target === undefined ? new Uint8Array(out.rows) : out.target.booleans()) ?? undefined
    if (out.booleans === undefined) return false
    const target = out.booleans
    if (data instanceof Uint8Array) {
      if (present === null) target.set(data, at)
      else for (let i = 0; i < count; i++) target[present[i] as number] = data[i] as number
      return true
    }
    const flags = data as ArrayLike<unknown>
    if (present === null) for (let i = 0; i < count; i++) target[at + i] = flags[i] === true ? 1 : 0
    else for (let i = 0; i < count; i++) target[present[i] as number] = flags[i] === true ? 1 : 0
    return true
  }
  const converted = convertValues(data as DecodedArray, context)
  if (!ArrayBuffer.isView(converted)) return false
  let target = numbersFor(out, converted as CompactNumbers)
  if (target === null) return false
  if (target instanceof Int32Array && converted instanceof BigInt64Array) {
    // 64-bit integers held in 32 bits: the page widens the column at its first value that does not fit, then is placed again.
    if (placeNarrow(target, converted, present, at) === count) return true
    target = widenedOutput(out)
  }
  if (present === null) (target as Float64Array).set(converted as Float64Array, at)
  else scatter(target, converted as ArrayLike<number>, present, at)
  return true
}
