// Windows into large Snappy pages without decompressing them whole. DuckDB
// writes a row group's column as one page of up to a million rows; a window
// deep inside it, or the scattered rows of a sorted view, would otherwise
// decompress megabytes for a few hundred rows, and keeping whole decompressed
// pages fills memory fast.
//
// The page's elements are walked once (no output written) to find restart
// points about every 64 KiB of output; a window then decompresses from the
// last point before its bytes. What is worked out once per page: the points,
// the definition levels (checked) and, for texts, where every 16th value
// starts (found by one walk over the decompressed page, which stays in the
// decoder's own memory). The compressed body is kept apart, as page bytes
// that may be let go: a window then fetches only the stretch it needs.
//
// Only version-1 PLAIN pages of flat fixed-width or text columns go this way.
// Any failure while looking a page over gives undefined: the page is then
// decoded whole, which fails with its own message.

import { maxDefinitionLevel, maxRepetitionLevel } from '../schema'
import type { PageHeader } from './page'
import { checkLevels, countBefore, countLevel, cursorOver, decodeLevels, fixedWidthOf, levelMarks, skipAllPresentLevels } from './pageData'
import type { DecodedPage, PageContext } from './pageData'
import { decodePlain } from './plain'
import { decodePlainTexts } from './plainText'
import { textCheckOf } from '../convert'
import { literalSpans, snappyDecompressFrom } from './snappy'
import { snappyScanWasm } from './wasm/snappyWasm'

/** Output bytes between restart points: the block size Snappy writers compress in. */
const SPACING = 64 * 1024
/** Smaller pages decompress whole in about the time a walk over them takes. */
export const RANGED_FROM = 256 * 1024
// A Snappy element of 3 input bytes writes at most 64 output bytes.
const SNAPPY_MAX_RATIO = 64 / 3

const NO_LEVELS = new Uint8Array(0)
/** Text offsets are kept for every this many values: a window walks at most as many lengths more. */
const TEXT_STEP = 16

/**
 * A page looked over once: enough to find any row's values and the stretch
 * of its compressed body that holds them. The body itself is kept apart: it
 * is most of the bytes, and without it a window fetches just its stretch.
 */
export interface RangedPage {
  /** Compressed body length. */
  size: number
  /**
   * Pairs of input and output positions where decoding may begin; for a
   * page of literals alone, where each literal's bytes begin instead.
   */
  points: Uint32Array
  /** The page is literals alone: its bytes are read from the body as they are (see literalSpans). */
  literal?: boolean
  rows: number
  /** Definition levels of every row, when the column has them and some value is null. */
  levels: ArrayLike<number> | undefined
  marks: Uint32Array | undefined
  /** Values of the page (non-null rows). */
  values: number
  /** Where the values begin in the decompressed page. */
  valuesAt: number
  width: number | undefined
  /** Texts: where every TEXT_STEP-th value starts, from `valuesAt`. */
  offsets: Uint32Array | undefined
  /** Texts: where the last value ends, from `valuesAt`. */
  textEnd: number
  /** Bytes the page's index holds, for the page cache's count. */
  bytes: number
}

/** Where a window's compressed bytes come from: the whole body, or stretches fetched for it. */
export interface PageInput {
  body?: Uint8Array
  /** Stretches of the body, by their start in it. */
  pieces?: { start: number; bytes: Uint8Array }[]
  /** The body's place in the file, for asking for a stretch. */
  at?: number
}

/** A window needs compressed bytes [start, end) of the page body that are not at hand. */
export interface MissingBytes {
  /** The body's place in the file. */
  at: number | undefined
  start: number
  end: number
}

const MISSING = 'parquet page bytes not at hand'

/** The error `rangedWindow` raises for bytes not at hand, with their place in the body. */
export function missingBytesOf(error: unknown): MissingBytes | undefined {
  return error instanceof Error && error.message === MISSING ? (error as Error & { missing: MissingBytes }).missing : undefined
}

/** Value width of the column's plain values, or 'text' for texts, when its pages may go this way. */
function rangedKind(header: PageHeader, context: PageContext): number | 'text' | undefined {
  const dph = header.data_page_header
  if (!dph || dph.encoding !== 'PLAIN' || context.codec !== 'SNAPPY' || context.compressors?.SNAPPY) return undefined
  if (header.uncompressed_page_size < RANGED_FROM || maxRepetitionLevel(context.schemaPath) > 0) return undefined
  if (context.type === 'BYTE_ARRAY') return context.plainTexts ? 'text' : undefined
  return fixedWidthOf(context)
}

/** Whether pages of this header and column may be read by ranges. */
export function readsByRanges(header: PageHeader, context: PageContext): boolean {
  return rangedKind(header, context) !== undefined
}

/**
 * Looks a whole page body over: restart points, levels, and for texts the
 * value offsets. Undefined when the page can't go this way or anything in it
 * is wrong.
 */
export function rangedPageOf(body: Uint8Array, header: PageHeader, context: PageContext): { page: RangedPage; body: Uint8Array; bodyBytes: number } | undefined {
  const kind = rangedKind(header, context)
  const dph = header.data_page_header
  if (kind === undefined || !dph) return undefined
  const size = header.uncompressed_page_size
  if (size > body.length * SNAPPY_MAX_RATIO + 16) return undefined
  try {
    // Numbers that don't compress are stored as literals: their points come
    // from the element headers alone, without the body being read through.
    // Read where they lie: a scattered row then takes its own bytes, not up to 64 KiB before them.
    const literal = kind === 'text' ? undefined : literalSpans(body, size)
    const scan = literal ? { points: literal, decoded: undefined } : snappyScanWasm(body, size, SPACING, kind === 'text')
    if (!scan) return undefined
    // A page that is most of its fetched buffer keeps the buffer; otherwise
    // its own copy, so that a kept page doesn't hold a whole chunk.
    const whole = body.byteLength * 2 >= body.buffer.byteLength
    const kept = whole ? body : body.slice()
    const page: RangedPage = {
      size: body.length, points: scan.points, rows: dph.num_values, levels: undefined, marks: undefined, values: dph.num_values, valuesAt: 0,
      width: kind === 'text' ? undefined : kind, offsets: undefined, textEnd: 0, bytes: 0,
    }
    if (literal) page.literal = true
    const bytesOf = (from: number, to: number) => scan.decoded ? scan.decoded.subarray(from, to) : rangeOf(page, { body: kept }, from, to)
    const maxDefinition = maxDefinitionLevel(context.schemaPath)
    if (maxDefinition > 0) {
      if (size < 4) return undefined
      const head = bytesOf(0, 4)
      const end = 4 + ((head[0]! | (head[1]! << 8) | (head[2]! << 16)) + head[3]! * 0x1000000)
      if (end > size) return undefined
      page.valuesAt = end
      const levelBytes = bytesOf(0, end)
      if (skipAllPresentLevels(cursorOver(levelBytes), page.rows, maxDefinition)) {
        page.values = page.rows
      } else {
        const levels = decodeLevels(cursorOver(levelBytes), page.rows, maxDefinition)
        checkLevels(levels, maxDefinition, 'definition')
        page.values = countLevel(levels, maxDefinition, 0, levels.length)
        if (page.values < page.rows) {
          page.levels = levels
          page.marks = levelMarks(levels, maxDefinition)
        }
      }
    }
    if (page.width !== undefined) {
      if (size - page.valuesAt < page.values * page.width) return undefined
    } else {
      const texts = textStepsOf(bytesOf(page.valuesAt, size), page.values)
      if (!texts) return undefined
      page.offsets = texts.offsets
      page.textEnd = texts.end
    }
    const levelBytes = page.levels && ArrayBuffer.isView(page.levels) ? page.levels.byteLength : 0
    page.bytes = page.points.byteLength + levelBytes + (page.marks?.byteLength ?? 0) + (page.offsets?.byteLength ?? 0) + 256
    return { page, body: kept, bodyBytes: whole ? body.buffer.byteLength : kept.length }
  } catch {
    return undefined
  }
}

/**
 * Where every TEXT_STEP-th of `count` plain texts starts in `bytes`, and
 * where the last ends: one walk over the lengths, each checked to stay in
 * `bytes`. Undefined when one does not.
 */
function textStepsOf(bytes: Uint8Array, count: number): { offsets: Uint32Array; end: number } | undefined {
  const length = bytes.length
  // Each value takes at least its 4-byte length: a forged count fails before anything of its size is made.
  if (count * 4 > length) return undefined
  const view = new DataView(bytes.buffer, bytes.byteOffset, length)
  const step = TEXT_STEP
  const offsets = new Uint32Array(Math.floor(count / step) + 1)
  let offset = 0
  let next = 0
  for (let i = 0; i < count; i++) {
    if (i === next) {
      offsets[i / step] = offset
      next += step
    }
    if (offset + 4 > length) return undefined
    offset += 4 + view.getUint32(offset, true)
    if (offset > length) return undefined
  }
  if (count === next) offsets[count / step] = offset
  return { offsets, end: offset }
}

/**
 * Decompressed bytes [from, to) of the page, from the last restart point at
 * or before `from`; raises the missing-bytes error when `input` lacks the
 * compressed stretch that takes.
 */
export function rangeOf(page: Pick<RangedPage, 'points' | 'size' | 'literal'>, input: PageInput, from: number, to: number): Uint8Array {
  const { points } = page
  if (page.literal) return literalRange(points, page.size, input, from, to)
  const last = points.length / 2 - 1
  let low = 0
  let high = last
  while (low < high) {
    const middle = (low + high + 1) >>> 1
    if (points[2 * middle + 1]! <= from) low = middle
    else high = middle - 1
  }
  // The elements before the first point at or past `to` write every byte up to it.
  let after = low
  while (after <= last && points[2 * after + 1]! < to) after++
  const start = points[2 * low]!
  const end = after <= last ? points[2 * after]! : page.size
  const skip = from - points[2 * low + 1]!
  const output = new Uint8Array(to - from)
  if (input.body) {
    snappyDecompressFrom(input.body.subarray(start, end), output, skip)
  } else {
    const piece = input.pieces?.find(p => p.start <= start && p.start + p.bytes.length >= end)
    if (!piece) throw Object.assign(new Error(MISSING), { missing: { at: input.at, start, end } })
    snappyDecompressFrom(piece.bytes.subarray(start - piece.start, end - piece.start), output, skip)
  }
  return output
}

/** Bytes [from, to) of a page of literals alone, copied from the literals that hold them. */
function literalRange(spans: Uint32Array, size: number, input: PageInput, from: number, to: number): Uint8Array {
  const output = new Uint8Array(to - from)
  const last = spans.length / 2 - 1
  let low = 0
  let high = last
  while (low < high) {
    const middle = (low + high + 1) >>> 1
    if (spans[2 * middle + 1]! <= from) low = middle
    else high = middle - 1
  }
  for (let k = low, at = from; at < to; k++) {
    if (k > last) throw new Error(`parquet page bytes ${at} to ${to} lie past its literals`)
    const outEnd = k < last ? spans[2 * k + 3]! : Number.POSITIVE_INFINITY
    const take = Math.min(to, outEnd) - at
    const start = spans[2 * k]! + (at - spans[2 * k + 1]!)
    output.set(bodyBytes(input, start, start + take, size), at - from)
    at += take
  }
  return output
}

/** Body bytes [start, end), from the body or a fetched stretch; raises the missing-bytes error without them. */
function bodyBytes(input: PageInput, start: number, end: number, size: number): Uint8Array {
  if (end > size) throw new Error(`parquet page bytes ${start} to ${end} lie past its body of ${size} bytes`)
  if (input.body) return input.body.subarray(start, end)
  const piece = input.pieces?.find(p => p.start <= start && p.start + p.bytes.length >= end)
  if (!piece) throw Object.assign(new Error(MISSING), { missing: { at: input.at, start, end } })
  return piece.bytes.subarray(start - piece.start, end - piece.start)
}

/** The rows `lead` … `lead + rows` of a looked-over page, as the decoded page of only those rows. */
export function rangedWindow(
  page: RangedPage,
  input: PageInput,
  cut: { lead: number; rows: number },
  context: PageContext,
): { page: DecodedPage; dropped: number; endsWindow: boolean } {
  const entryStart = Math.min(cut.lead, page.rows)
  const entryEnd = Math.min(cut.lead + cut.rows, page.rows)
  const maxDefinition = maxDefinitionLevel(context.schemaPath)
  const { levels } = page
  const valueStart = levels ? countBefore(levels, maxDefinition, entryStart, page.marks) : entryStart
  const valueEnd = valueStart + (levels ? countLevel(levels, maxDefinition, entryStart, entryEnd) : entryEnd - entryStart)
  const count = valueEnd - valueStart
  let dataPage: DecodedPage['dataPage']
  if (page.offsets) {
    // From the kept offset at or before the first value to the one at or after the last.
    const first = Math.floor(valueStart / TEXT_STEP)
    const past = Math.ceil(valueEnd / TEXT_STEP)
    const to = past < page.offsets.length ? page.offsets[past]! : page.textEnd
    const bytes = rangeOf(page, input, page.valuesAt + page.offsets[first]!, page.valuesAt + to)
    const cursor = cursorOver(bytes)
    for (let skip = valueStart - first * TEXT_STEP; skip > 0; skip--) cursor.offset += 4 + cursor.view.getUint32(cursor.offset, true)
    dataPage = decodePlainTexts(cursor, count, undefined, undefined, textCheckOf(context))
  } else {
    const width = page.width!
    const bytes = rangeOf(page, input, page.valuesAt + valueStart * width, page.valuesAt + valueEnd * width)
    dataPage = decodePlain(cursorOver(bytes), context.type, count, context.element.type_length)
  }
  const definitionLevels = levels ? sliceLevels(levels, entryStart, entryEnd) : NO_LEVELS
  return { page: { definitionLevels, repetitionLevels: NO_LEVELS, dataPage }, dropped: entryStart, endsWindow: entryEnd < page.rows }
}

function sliceLevels(levels: ArrayLike<number>, start: number, end: number): ArrayLike<number> {
  return ArrayBuffer.isView(levels) ? (levels as Uint8Array).subarray(start, end) : Array.prototype.slice.call(levels, start, end)
}
