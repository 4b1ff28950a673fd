// A dictionary-encoded column known by its pages instead of held whole: every
// distinct value once, with an id, and each row's id decoded from its page
// when asked for. Counting or testing ten million rows this way writes no
// column of ten million slots (tens of megabytes of fresh memory, the larger
// part of a grouping's time); a page's ids go into one reused buffer.
import { standardDecompressors } from '../../parquet/codecs'
import { decodePageIds } from '../../parquet/decode/chunkIds'
import { chunkIdPages } from '../../parquet/decode/chunkIds'
import type { IdContext, IdPage } from '../../parquet/decode/chunkIds'
import { scratchWords, createScratch } from '../../parquet/decode/scratch'
import { resolveParsers } from '../../parquet/parsers'
import { parquetPlan } from '../../parquet/plan'
import { prefetchingByteSource } from '../../parquet/source'
import { isFlatLeafPath, maxDefinitionLevel, schemaTreeOf } from '../../parquet/schema'
import type { AsyncBuffer, DecodedArray, FileMetaData, ParquetValue, SchemaTree } from '../../parquet/types'
import { appendCompactChunk, builtColumn, createColumnBuilder, mergedCodes } from './columnBuilder'
import type { ColumnBuilder } from './columnBuilder'
import { cachedSourceFor, metadataFor } from './metadataMemo'
import type { ColumnArray } from './types'

/** Row groups whose chunks are asked for ahead of the one walked. */
const READ_AHEAD = 2

const DICTIONARY_ENCODINGS = new Set(['PLAIN_DICTIONARY', 'RLE_DICTIONARY'])

/** The share of a column's rows that may lie in chunks without a dictionary (a writer's last, short row group, say). */
const PLAIN_SHARE = 1 / 4

export interface ColumnIds {
  length: number
  /** Every distinct value met, by id; a null row's id is the dictionary's length. */
  dictionary: readonly ParquetValue[]
  /** The data pages in row order, each with its first row. */
  pages: readonly IdPage[]
  firsts: Uint32Array
  context: IdContext
  /** What the values are. */
  values: 'texts' | 'int32' | 'int64'
}

/**
 * The named top-level column by its pages, or null when it is not one this
 * serves: a flat column of texts or of 32- or 64-bit integers (dates and
 * times among them) whose chunks are dictionary-encoded but for a quarter
 * of its rows at most, with at most a million distinct values. Chunks are read one row group at a time through
 * `pause` (which may throw to stop the read).
 */
export async function readColumnIds(source: AsyncBuffer, name: string, pause: () => Promise<void>): Promise<ColumnIds | null> {
  const file = cachedSourceFor(source)
  const metadata = await metadataFor(source)
  const root = schemaTreeOf(metadata)
  const node = root.children.find((child) => child.element.name === name)
  if (node === undefined || node.children.length > 0) return null
  const schemaPath: SchemaTree[] = [root, node]
  const type = node.element.type
  if (!isFlatLeafPath(schemaPath) || (type !== 'INT32' && type !== 'INT64' && type !== 'BYTE_ARRAY')) return null
  const chunks = metadata.row_groups.map((group) => group.columns.find((chunk) => chunk.meta_data?.path_in_schema?.join('.') === name)?.meta_data)
  if (chunks.some((meta) => meta === undefined || meta.type !== type)) return null
  // Rows of chunks stored without a dictionary keep an id each: past a few, the column is better read whole.
  let plainRows = 0
  let allRows = 0
  for (const [g, meta] of chunks.entries()) {
    const rows = Number(metadata.row_groups[g]?.num_rows ?? 0n)
    allRows += rows
    if (!meta?.encodings?.some((encoding) => encoding !== undefined && DICTIONARY_ENCODINGS.has(encoding))) plainRows += rows
  }
  if (plainRows > allRows * PLAIN_SHARE) return null
  const context: IdContext = {
    type,
    element: node.element,
    schemaPath,
    codec: chunks[0]?.codec,
    compressors: standardDecompressors,
    parsers: resolveParsers(undefined),
    exact: true,
    maxDefinition: maxDefinitionLevel(schemaPath),
  }
  const builder = createColumnBuilder(name, 0)
  const ints = intIds()
  let kind: ColumnIds['values'] | undefined
  const named = (values: DecodedArray): Uint32Array | null => {
    const seen = kindOf(values)
    if (seen === undefined || (kind !== undefined && seen !== kind)) return null
    kind = seen
    return values instanceof Int32Array ? ints.name(values) : mergedCodes(builder, values)
  }
  const pages: IdPage[] = []
  const firsts: number[] = []
  let at = 0
  for (let g = 0; g < metadata.row_groups.length; g++) {
    const rows = Number(metadata.row_groups[g]?.num_rows ?? 0n)
    if (g === 0) for (let ahead = 1; ahead < READ_AHEAD; ahead++) prefetchGroup(file, metadata, name, ahead)
    prefetchGroup(file, metadata, name, g + READ_AHEAD)
    const plan = parquetPlan({ metadata, columns: [name], rowStart: at, rowEnd: at + rows })
    const chunk = plan.groups[0]?.chunks[0]
    if (rows > 0) {
      if (chunk?.range === undefined || plan.groups[0]?.groupStart !== at) return null
      const { codec } = chunk.columnMetadata
      if (codec !== context.codec) return null
      const buffer = new Uint8Array(await file.slice(chunk.range.startByte, chunk.range.endByte))
      let found: IdPage[] | null
      try {
        found = chunkIdPages(buffer, rows, context, named)
      } catch {
        // The column's whole read meets the same fault and reports it where it lies.
        return null
      }
      if (found === null) return null
      let first = at
      for (const page of found) {
        pages.push(page)
        firsts.push(first)
        first += page.rows
      }
    }
    at += rows
    await pause()
  }
  return { length: at, dictionary: kind === 'int32' ? ints.dictionary : (builder.dictionary ?? []), pages, firsts: Uint32Array.from(firsts), context, values: kind ?? 'int32' }
}

/** Distinct values past this many make the column one that is read whole, as a held column's dictionary does. */
const DISTINCT_LIMIT = 1 << 20

/**
 * Ids of 32-bit integers, in the order first met: looked up in a table
 * over their range while it spans at most DISTINCT_LIMIT values (a day's
 * dictionaries of ten thousand entries in each of a hundred row groups are
 * then a few milliseconds, where a Map took tens), in a Map beyond.
 */
function intIds(): { dictionary: number[]; name(values: Int32Array): Uint32Array | null } {
  const dictionary: number[] = []
  let low = 0
  let table: Int32Array | undefined
  let byValue: Map<number, number> | undefined
  const widen = (min: number, max: number): void => {
    if (byValue !== undefined) return
    const from = table === undefined ? min : Math.min(low, min)
    const to = table === undefined ? max : Math.max(low + table.length - 1, max)
    if (to - from >= DISTINCT_LIMIT) {
      byValue = new Map(dictionary.map((value, id) => [value, id]))
      table = undefined
      return
    }
    if (table !== undefined && from === low && to < low + table.length) return
    // Slack on both sides: dictionaries of later row groups often reach a little further.
    const slack = Math.min(DISTINCT_LIMIT - (to - from + 1), Math.max(1024, (to - from + 1) >> 1))
    const start = Math.max(from - (slack >> 1), -(2 ** 31))
    const grown = new Int32Array(Math.min(to - start + 1 + slack, 2 ** 31 - start))
    if (table !== undefined) grown.set(table, low - start)
    table = grown
    low = start
  }
  return {
    dictionary,
    name(values) {
      const ids = new Uint32Array(values.length)
      let min = Infinity
      let max = -Infinity
      for (let i = 0; i < values.length; i++) {
        const value = values[i] as number
        if (value < min) min = value
        if (value > max) max = value
      }
      if (values.length > 0) widen(min, max)
      return byValue === undefined ? nameInTable(values, ids, table as Int32Array, low, dictionary) : nameInMap(values, ids, byValue, dictionary)
    },
  }
}

// A loop of its own for each way of looking up, over locals: in one loop over the closure's variables each entry cost 40 ns.
function nameInTable(values: Int32Array, ids: Uint32Array, table: Int32Array, low: number, dictionary: number[]): Uint32Array | null {
  for (let i = 0; i < values.length; i++) {
    const value = values[i] as number
    let id = (table[value - low] as number) - 1
    if (id < 0) {
      if (dictionary.length >= DISTINCT_LIMIT) return null
      id = dictionary.length
      dictionary.push(value)
      table[value - low] = id + 1
    }
    ids[i] = id
  }
  return ids
}

function nameInMap(values: Int32Array, ids: Uint32Array, byValue: Map<number, number>, dictionary: number[]): Uint32Array | null {
  for (let i = 0; i < values.length; i++) {
    const value = values[i] as number
    let id = byValue.get(value)
    if (id === undefined) {
      if (dictionary.length >= DISTINCT_LIMIT) return null
      id = dictionary.length
      dictionary.push(value)
      byValue.set(value, id)
    }
    ids[i] = id
  }
  return ids
}

/** What the values are; undefined for kinds not served (bytes that are not texts, unsigned or other numbers). */
function kindOf(values: DecodedArray): ColumnIds['values'] | undefined {
  if (values instanceof Int32Array) return 'int32'
  if (values instanceof BigInt64Array) return 'int64'
  if (!Array.isArray(values)) return undefined
  for (let i = 0; i < values.length; i++) if (typeof values[i] !== 'string') return undefined
  return 'texts'
}

/** The page holding row `row` (0 ≤ row < length). */
export function pageAt(ids: ColumnIds, row: number): number {
  const { firsts } = ids
  let low = 0
  let high = firsts.length - 1
  while (low < high) {
    const mid = (low + high + 1) >>> 1
    if ((firsts[mid] as number) <= row) low = mid
    else high = mid - 1
  }
  return low
}

/**
 * Decodes page `p`'s ids into `scratch` (grown as needed; the null id is the
 * dictionary's length) and gives them.
 */
export function pageIds(ids: ColumnIds, p: number, scratch: { words: Uint32Array }): Uint32Array {
  const page = ids.pages[p] as IdPage
  if (scratch.words.length < page.rows) scratch.words = new Uint32Array(page.rows)
  decodePageIds(page, ids.context, ids.dictionary.length, scratch.words)
  return scratch.words.subarray(0, page.rows)
}

/** A buffer shared by passes that decode one page at a time and are done with it before the next. */
const shared = createScratch()

/** Page `p`'s ids in a buffer shared by every one-pass walk: valid until the next call. */
export function passingPageIds(ids: ColumnIds, p: number): Uint32Array {
  const page = ids.pages[p] as IdPage
  const words = scratchWords(shared, page.rows)
  decodePageIds(page, ids.context, ids.dictionary.length, words)
  return words
}

/**
 * The dictionary as a column of its own, one row per id and a null row
 * last, in the compact form a whole read of the column holds: a filter that
 * tests it tests each value as it would test the column's rows.
 */
export function dictionaryColumn(ids: ColumnIds): ColumnArray {
  const size = ids.dictionary.length
  const builder: ColumnBuilder = createColumnBuilder('dictionary', size + 1)
  const nulls = new Uint8Array(size + 1)
  nulls[size] = 1
  if (ids.values === 'texts') {
    const codes = new Uint32Array(size + 1)
    for (let i = 0; i < size; i++) codes[i] = i
    appendCompactChunk(builder, { form: 'codes', codes, dictionary: ids.dictionary as ParquetValue[], nulls })
  } else if (ids.values === 'int32') {
    const values = new Int32Array(size + 1)
    for (let i = 0; i < size; i++) values[i] = ids.dictionary[i] as number
    appendCompactChunk(builder, { form: 'numbers', values, nulls })
  } else {
    const values = new BigInt64Array(size + 1)
    for (let i = 0; i < size; i++) values[i] = ids.dictionary[i] as bigint
    appendCompactChunk(builder, { form: 'numbers', values, nulls })
  }
  return builtColumn(builder)
}

/** Asks for a later row group's chunk while this one is walked (see readWholeColumns). */
function prefetchGroup(file: AsyncBuffer, metadata: FileMetaData, name: string, index: number): void {
  const group = metadata.row_groups[index]
  if (group === undefined) return
  let rowStart = 0
  for (let g = 0; g < index; g++) rowStart += Number(metadata.row_groups[g]?.num_rows ?? 0n)
  try {
    prefetchingByteSource(file, parquetPlan({ metadata, columns: [name], rowStart, rowEnd: rowStart + Number(group.num_rows ?? 0n) }))
  } catch {
    // The group's own read meets the same fault and reports it.
  }
}
