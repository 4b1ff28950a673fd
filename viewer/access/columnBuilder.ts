import { isTextSpans } from '../../parquet/decode/textSpans'
import type { TextSpans } from '../../parquet/decode/textSpans'
import type { DecodedArray, ParquetValue } from '../../parquet/types'
import type { CodeArray, CompactChunk, CompactNumbers, CompactTarget } from '../../parquet/decode/compactChunk'
import { compactColumn, compactValueAt, lazyColumn } from './compactColumn'
import { listSortSpans, listValueAt } from './listTexts'
import type { ListChunk } from './listTexts'
import type { CompactParts } from './compactColumn'
import { appendSpans, builtSpans, createSpanBuilder, nextBase, pushStore, spanColumn, spanPagesNow, spanTextsOf } from './spanTexts'
import type { SpanBuilder } from './spanTexts'
import { PAGE_BITS, PAGE_MASK, PAGE_SIZE, packedColumn } from './paged'
import type { ColumnArray, PackedNumbers } from './paged'
import { largeArray } from '../memory/largeArrays'

const INT64_MIN = -(2n ** 63n)
const INT64_MAX = 2n ** 63n - 1n

type PackedArray = PackedNumbers

/**
 * Gathers one column's values for the whole file, in row order. While every
 * value is a plain number (or every one a 64-bit integer) the column stays a
 * packed array: a tenth of the memory of boxed values, and the sort reads its
 * bits directly. The first value of another kind turns it into pages of values.
 */
export interface ColumnBuilder {
  name: string
  capacity: number
  written: number
  packed: PackedArray | undefined
  pages: ParquetValue[][] | undefined
  /** Texts kept as bytes while every run read comes as spans (see SpanTexts). */
  spans?: SpanBuilder
  /** Compact forms (see compactColumn), while every run read comes in the same one. */
  nulls?: Uint8Array
  /** Set while `packed` is an Int32Array holding 64-bit integers that all fit 32 bits (see ColumnArray.bigints). */
  bigints?: boolean
  flags?: Uint8Array
  /** A byte each while the dictionary has at most 256 entries (see codeArrayFor). */
  codes?: CodeArray
  dictionary?: ParquetValue[]
  /** The merged dictionary's code of each entry, by entryKey. */
  codeOf?: Map<unknown, number>
  /** Lists kept compactly: the row groups' chunks with their first rows, and the texts they order by. */
  lists?: { chunk: ListChunk; at: number }[]
  sortSpans?: SpanBuilder
}

/** Entries past this many in a merged dictionary turn the column into values. */
const DICTIONARY_LIMIT = 1 << 20

export function createColumnBuilder(name: string, capacity: number): ColumnBuilder {
  return { name, capacity, written: 0, packed: undefined, pages: undefined }
}

/** Appends `values[from … to)`; rows must come in file order. */
export function appendColumnValues(builder: ColumnBuilder, values: DecodedArray | TextSpans, from: number, to: number): void {
  if (to <= from) return
  if (builder.capacity - builder.written < to - from) {
    throw new Error(`parquet column ${builder.name} has more than ${builder.capacity} rows`)
  }
  if (isTextSpans(values)) {
    if (builder.written === 0 && builder.spans === undefined) builder.spans = createSpanBuilder(builder.capacity)
    if (builder.spans !== undefined && appendSpans(builder.spans, values, builder.written, from, to)) {
      builder.written += to - from
      return
    }
    // Joined with runs of texts, or past what positions can hold: texts throughout.
    appendColumnValues(builder, spanPagesNow(spanTextsOf(values, from, to)).flat(), 0, to - from)
    return
  }
  if (builder.spans !== undefined) unspan(builder)
  if (builder.flags !== undefined || builder.codes !== undefined || builder.lists !== undefined) unpack(builder)
  if (builder.pages === undefined && builder.packed === undefined) {
    builder.packed = packedFor(values, builder.capacity)
    if (builder.packed === undefined) builder.pages = []
  }
  const packed = builder.packed
  if (packed !== undefined) {
    const copied = copyPacked(packed, builder.written, values, from, to)
    builder.written += copied
    if (copied === to - from) return
    unpack(builder)
    from += copied
  }
  appendBoxed(builder, values, from, to)
}

function appendBoxed(builder: ColumnBuilder, values: DecodedArray, from: number, to: number): void {
  const pages = builder.pages as ParquetValue[][]
  let at = builder.written
  for (let i = from; i < to; i++, at++) {
    const slot = at & PAGE_MASK
    if (slot === 0) pages.push(new Array<ParquetValue>(Math.min(PAGE_SIZE, builder.capacity - at)))
    ;(pages[at >>> PAGE_BITS] as ParquetValue[])[slot] = values[i]
  }
  builder.written = at
}

/** The values gathered so far. */
export function builtColumn(builder: ColumnBuilder): ColumnArray {
  if (builder.spans !== undefined) return spanColumn(builtSpans(builder.spans, builder.written))
  if (builder.lists !== undefined) return listColumn(builder.lists, builtSpans(builder.sortSpans as SpanBuilder, builder.written), builder.written)
  if (builder.flags !== undefined || builder.codes !== undefined || (builder.packed !== undefined && (builder.nulls !== undefined || builder.bigints === true))) {
    const parts = partsOf(builder)
    const cut = <T extends { subarray(start: number, end: number): T; length: number }>(array: T | undefined): T | undefined =>
      array === undefined || array.length === builder.written ? array : array.subarray(0, builder.written)
    return compactColumn({ ...parts, packed: cut(parts.packed), flags: cut(parts.flags), codes: cut(parts.codes), nulls: cut(parts.nulls) })
  }
  if (builder.packed !== undefined) {
    return packedColumn(builder.written === builder.packed.length ? builder.packed : builder.packed.subarray(0, builder.written))
  }
  const pages = builder.pages ?? []
  const last = pages[pages.length - 1]
  // A read stopped early leaves the last page longer than what it holds.
  const lastLength = builder.written - (pages.length - 1) * PAGE_SIZE
  if (last !== undefined && last.length > lastLength) last.length = lastLength
  return { length: builder.written, pages }
}

// Packed kind suggested by the first values seen; a wrong guess costs one unpack.
function packedFor(values: DecodedArray, capacity: number): PackedArray | undefined {
  if (values instanceof BigUint64Array) return largeArray(BigUint64Array, capacity)
  if (values instanceof BigInt64Array) return largeArray(BigInt64Array, capacity)
  if (values instanceof Int32Array) return largeArray(Int32Array, capacity)
  if (!Array.isArray(values)) return largeArray(Float64Array, capacity)
  const first = values.find((value) => value !== undefined)
  if (typeof first === 'number') return largeArray(Float64Array, capacity)
  if (typeof first === 'bigint') return largeArray(BigInt64Array, capacity)
  return undefined
}

/** Copies while the values fit the packed kind; returns how many were copied. */
function copyPacked(packed: PackedArray, at: number, values: DecodedArray, from: number, to: number): number {
  if (packed instanceof Float64Array) {
    if (values instanceof Float64Array || values instanceof Float32Array || values instanceof Int32Array || values instanceof Uint32Array) {
      packed.set(values.subarray(from, to), at)
      return to - from
    }
    if (!Array.isArray(values)) return 0
    for (let i = from; i < to; i++) {
      const value = values[i]
      if (typeof value !== 'number') return i - from
      packed[at + i - from] = value
    }
    return to - from
  }
  if (packed instanceof Int32Array) {
    if (!(values instanceof Int32Array)) return 0
    packed.set(values.subarray(from, to), at)
    return to - from
  }
  if (packed instanceof BigInt64Array) {
    if (values instanceof BigInt64Array) {
      packed.set(values.subarray(from, to), at)
      return to - from
    }
    if (!Array.isArray(values)) return 0
    for (let i = from; i < to; i++) {
      const value = values[i]
      if (typeof value !== 'bigint' || value < INT64_MIN || value > INT64_MAX) return i - from
      packed[at + i - from] = value
    }
    return to - from
  }
  if (values instanceof BigUint64Array) {
    packed.set(values.subarray(from, to), at)
    return to - from
  }
  return 0
}

/** Turns the values gathered so far, packed or compact, into pages of values. */
function unpack(builder: ColumnBuilder): void {
  const written = builder.written
  const values = builder.lists !== undefined ? listValues(builder.lists, written) : new Array<ParquetValue>(written)
  if (builder.lists === undefined) {
    const parts = partsOf(builder)
    for (let i = 0; i < written; i++) values[i] = compactValueAt(parts, i)
  }
  builder.packed = builder.flags = builder.codes = builder.nulls = builder.dictionary = builder.codeOf = builder.bigints = undefined
  builder.lists = builder.sortSpans = undefined
  builder.pages = []
  builder.written = 0
  appendBoxed(builder, values, 0, written)
}

function partsOf(builder: ColumnBuilder): CompactParts {
  const { written, packed, flags, codes, dictionary, nulls, bigints } = builder
  return { length: written, packed, flags, codes, dictionary, nulls, bigints }
}

/** The number of rows a compact chunk holds. */
export function compactLength(chunk: CompactChunk): number {
  return chunk.form === 'codes' ? chunk.codes.length : chunk.form === 'list' ? chunk.offsets.length - 1 : chunk.values.length
}

/** Every row's list of compactly kept list chunks, in file order. */
function listValues(lists: { chunk: ListChunk; at: number }[], rows: number): ParquetValue[] {
  const values = new Array<ParquetValue>(rows)
  for (const { chunk, at } of lists) {
    const n = chunk.offsets.length - 1
    for (let i = 0; i < n && at + i < rows; i++) values[at + i] = listValueAt(chunk, i)
  }
  return values
}

/**
 * Appends a row group's compact chunk (rows in file order). The column stays
 * compact while every chunk comes in the same form; otherwise its values are
 * kept as they come.
 */
export function appendCompactChunk(builder: ColumnBuilder, chunk: CompactChunk): void {
  const n = compactLength(chunk)
  if (builder.capacity - builder.written < n) throw new Error(`parquet column ${builder.name} has more than ${builder.capacity} rows`)
  if (chunk.form === 'list' && compactFits(builder, chunk)) {
    builder.sortSpans ??= createSpanBuilder(builder.capacity)
    const sortSpans = builder.sortSpans
    // Starts written straight into the column's; given up, the rows from `written` on are written again.
    const spans = listSortSpans(chunk, { starts: sortSpans.starts, at: builder.written, base: nextBase(sortSpans) })
    if (pushStore(sortSpans, spans.store)) {
      builder.lists ??= []
      builder.lists.push({ chunk, at: builder.written })
      builder.written += n
      return
    }
  }
  if (chunk.form === 'list') {
    appendColumnValues(builder, listValues([{ chunk, at: 0 }], n), 0, n)
    return
  }
  if (!compactFits(builder, chunk)) {
    const parts: CompactParts = chunk.form === 'codes'
      ? { length: n, codes: chunk.codes, dictionary: chunk.dictionary as ParquetValue[], nulls: chunk.nulls }
      : chunk.form === 'booleans'
        ? { length: n, flags: chunk.values, nulls: chunk.nulls }
        : { length: n, packed: chunk.values as Float64Array, nulls: chunk.nulls }
    const values = new Array<ParquetValue>(n)
    for (let i = 0; i < n; i++) values[i] = compactValueAt(parts, i)
    appendColumnValues(builder, values, 0, n)
    return
  }
  const at = builder.written
  if (chunk.form === 'numbers') {
    builder.packed ??= packedKindOf(chunk.values, builder.capacity)
    // 64-bit integers read without the column's arrays: those held in 32 bits are widened to take them.
    if (builder.bigints === true && chunk.values instanceof BigInt64Array) widenBigInts(builder, at)
    if (!placedAt(chunk.values, builder.packed, at)) (builder.packed as Float64Array).set(chunk.values as Float64Array, at)
  } else if (chunk.form === 'booleans') {
    builder.flags ??= largeArray(Uint8Array, builder.capacity)
    if (!placedAt(chunk.values, builder.flags, at)) builder.flags.set(chunk.values, at)
  } else if (chunk.columnCodes === true) {
    // Read into the column's arrays (see compactTarget): already the column's codes, in place.
    const codes = codeArrayFor(builder)
    if (!placedAt(chunk.codes, codes, at)) codes.set(chunk.codes, at)
  } else {
    const remap = mergedCodes(builder, chunk.dictionary) as Uint32Array
    const codes = codeArrayFor(builder)
    const local = chunk.codes
    for (let i = 0; i < n; i++) codes[at + i] = remap[local[i] as number] as number
  }
  if (chunk.nulls !== undefined) {
    builder.nulls ??= largeArray(Uint8Array, builder.capacity)
    if (!placedAt(chunk.nulls, builder.nulls, at)) builder.nulls.set(chunk.nulls, at)
  }
  builder.written += n
}

/** Whether `part` is the rows of `whole` from `at` on, as a chunk read into the column's own arrays holds. */
function placedAt(part: ArrayBufferView, whole: ArrayBufferView & { BYTES_PER_ELEMENT: number }, at: number): boolean {
  return part.buffer === whole.buffer && part.byteOffset === whole.byteOffset + at * whole.BYTES_PER_ELEMENT
}

/**
 * The builder's arrays as the target of its next row group's compact read
 * (see CompactTarget): values are written once, into the column's arrays,
 * which are made at the column's full length on first use. Arrays made for
 * a read that then gives up are dropped again by `giveUp`.
 */
export function compactTarget(builder: ColumnBuilder): CompactTarget & { giveUp(): void } {
  const made: ('packed' | 'flags' | 'codes' | 'nulls')[] = []
  const usable = () => builder.pages === undefined && builder.spans === undefined && builder.lists === undefined
  return {
    at: builder.written,
    numbers(like: CompactNumbers) {
      if (!usable() || builder.flags !== undefined || builder.codes !== undefined) return null
      if (builder.packed === undefined) {
        made.push('packed')
        // 64-bit integers start in four bytes each, until one does not fit (see widened).
        if (like instanceof BigInt64Array) {
          builder.packed = largeArray(Int32Array, builder.capacity)
          builder.bigints = true
          return builder.packed
        }
        builder.packed = packedKindOf(like, builder.capacity)
      }
      if (like instanceof BigInt64Array && builder.bigints === true) return builder.packed
      return builder.packed.constructor === packedKindOf(like, 0).constructor && builder.bigints !== true ? builder.packed : null
    },
    widened(end) {
      return widenBigInts(builder, end)
    },
    booleans() {
      if (!usable() || builder.packed !== undefined || builder.codes !== undefined) return null
      if (builder.flags === undefined) {
        builder.flags = largeArray(Uint8Array, builder.capacity)
        made.push('flags')
      }
      return builder.flags
    },
    codes(dictionary) {
      if (!usable() || builder.packed !== undefined || builder.flags !== undefined) return null
      if (builder.codes === undefined) made.push('codes')
      const map = mergedCodes(builder, dictionary)
      return map === null ? null : { codes: codeArrayFor(builder), map }
    },
    nulls() {
      if (builder.nulls === undefined) {
        builder.nulls = largeArray(Uint8Array, builder.capacity)
        made.push('nulls')
      }
      return builder.nulls
    },
    giveUp() {
      for (const field of made) builder[field] = undefined
      if (made.includes('packed')) builder.bigints = undefined
      // Entries taken in for codes no row keeps.
      if (made.includes('codes')) builder.dictionary = builder.codeOf = undefined
    },
  }
}

/**
 * Takes a chunk's dictionary entries into the column's, giving each its code
 * there; null (nothing taken) when the column's dictionary could grow past
 * its limit.
 */
export function mergedCodes(builder: ColumnBuilder, entries: ArrayLike<unknown>): Uint32Array | null {
  const dictionary = (builder.dictionary ??= [])
  const codeOf = (builder.codeOf ??= new Map())
  if (dictionary.length + entries.length > DICTIONARY_LIMIT) return null
  const map = new Uint32Array(entries.length)
  for (let e = 0; e < entries.length; e++) {
    const entry = entries[e] as ParquetValue
    const key = entryKey(entry)
    let code = codeOf.get(key)
    if (code === undefined) {
      code = dictionary.length
      dictionary.push(entry)
      codeOf.set(key, code)
    }
    map[e] = code
  }
  return map
}

/** Codes up to 255 take a byte each: a quarter of the memory a word takes, written once. */
const BYTE_CODES = 256

/**
 * The column's codes array, wide enough for its dictionary: made on first
 * use, a byte a row while the dictionary allows, widened (its rows copied)
 * once it no longer does.
 */
function codeArrayFor(builder: ColumnBuilder): CodeArray {
  const size = builder.dictionary?.length ?? 0
  const codes = builder.codes
  if (codes !== undefined && (codes instanceof Uint32Array || size <= BYTE_CODES)) return codes
  const wide = size > BYTE_CODES ? largeArray(Uint32Array, builder.capacity) : largeArray(Uint8Array, builder.capacity)
  if (codes !== undefined) wide.set(codes)
  builder.codes = wide
  return wide
}

/**
 * The column's 64-bit integers held in 32 bits, widened to eight bytes each
 * (the rows before `end` kept): a value that does not fit has come.
 */
function widenBigInts(builder: ColumnBuilder, end: number): BigInt64Array {
  const narrow = builder.packed as Int32Array
  const wide = largeArray(BigInt64Array, builder.capacity)
  const words = new Int32Array(wide.buffer, wide.byteOffset, wide.length * 2)
  for (let i = 0; i < end; i++) {
    const value = narrow[i] as number
    words[2 * i] = value
    words[2 * i + 1] = value >> 31
  }
  builder.packed = wide
  builder.bigints = undefined
  return wide
}

/** Whether the chunk continues the builder's own form. */
function compactFits(builder: ColumnBuilder, chunk: CompactChunk): boolean {
  if (builder.pages !== undefined || builder.spans !== undefined) return false
  const fresh = builder.written === 0
  if (builder.lists !== undefined && chunk.form !== 'list') return false
  switch (chunk.form) {
    case 'list':
      return fresh || builder.lists !== undefined
    case 'numbers':
      if (builder.flags !== undefined || builder.codes !== undefined) return false
      if (builder.bigints === true && chunk.values instanceof BigInt64Array) return true
      return fresh || (builder.packed !== undefined && builder.packed.constructor === packedKindOf(chunk.values, 0).constructor)
    case 'booleans':
      return fresh || builder.flags !== undefined
    case 'codes':
      return (fresh || builder.codes !== undefined) && (builder.dictionary?.length ?? 0) + chunk.dictionary.length <= DICTIONARY_LIMIT
  }
}

/** 32-bit integers keep their kind: a column of them, or of days, takes half the memory of doubles. */
function packedKindOf(values: ArrayLike<unknown>, capacity: number): PackedArray {
  if (values instanceof Int32Array) return largeArray(Int32Array, capacity)
  if (values instanceof BigInt64Array) return largeArray(BigInt64Array, capacity)
  if (values instanceof BigUint64Array) return largeArray(BigUint64Array, capacity)
  return largeArray(Float64Array, capacity)
}

/** One key per distinct dictionary entry: texts by themselves, bytes by their content, others by kind and text. */
function entryKey(entry: ParquetValue): unknown {
  if (typeof entry === 'string' || typeof entry === 'number' || typeof entry === 'boolean' || typeof entry === 'bigint') return entry
  if (entry instanceof Uint8Array) return `bytes:${entry.join(',')}`
  return `value:${JSON.stringify(entry, (_, item: unknown) => (typeof item === 'bigint' ? `${item}n` : item))}`
}

/** Whether the elements' texts tell their values apart: no null element and no −0. */
function elementsWrittenExactly(elements: ListChunk['elements']): boolean {
  if (elements.nulls !== undefined && elements.nulls.includes(1)) return false
  const { values } = elements
  if (!(values instanceof Float64Array || values instanceof Float32Array)) return true
  for (let i = 0; i < values.length; i++) if (values[i] === 0 && 1 / (values[i] as number) < 0) return false
  return true
}

/** Whether each element's text is its text in the list's JSON key: no null element, no 64-bit integer, no NaN or infinity. */
function elementsWrittenAsKeys(elements: ListChunk['elements']): boolean {
  if (elements.nulls !== undefined && elements.nulls.includes(1)) return false
  const { values } = elements
  if (elements.form === 'booleans' || values instanceof Int32Array || values instanceof Uint32Array) return true
  if (!(values instanceof Float64Array || values instanceof Float32Array)) return false
  for (let i = 0; i < values.length; i++) if (!Number.isFinite(values[i] as number)) return false
  return true
}

/** Turns the spans gathered so far into texts. */
function unspan(builder: ColumnBuilder): void {
  const texts = spanPagesNow(builtSpans(builder.spans as SpanBuilder, builder.written))
  builder.spans = undefined
  builder.pages = texts
}

/** A column of lists kept compactly; its pages of lists are made when first asked for. */
function listColumn(lists: { chunk: ListChunk; at: number }[], sortTexts: NonNullable<ColumnArray['sortTexts']>, length: number): ColumnArray {
  const arrays: ArrayBufferView[] = [sortTexts.starts, ...sortTexts.stores]
  for (const { chunk } of lists) {
    arrays.push(chunk.offsets, chunk.elements.values)
    if (chunk.nulls !== undefined) arrays.push(chunk.nulls)
    if (chunk.elements.nulls !== undefined) arrays.push(chunk.elements.nulls)
  }
  const sortTextsExact = lists.every(({ chunk }) => elementsWrittenExactly(chunk.elements))
  const sortTextsOfKeys = lists.every(({ chunk }) => elementsWrittenAsKeys(chunk.elements))
  return lazyColumn(length, { sortTexts, sortTextsExact, sortTextsOfKeys }, (start, end) => {
    const page = new Array<ParquetValue>(end - start)
    for (const { chunk, at } of lists) {
      const rows = chunk.offsets.length - 1
      const from = Math.max(start, at)
      const to = Math.min(end, at + rows)
      for (let row = from; row < to; row++) page[row - start] = listValueAt(chunk, row - at)
    }
    return page
  }, arrays)
}
