// Data page bodies: levels and values.
//
//   version 1 (all of it compressed together)
//     [rep levels: 4-byte length + hybrid runs]   when max repetition level > 0
//     [def levels: 4-byte length + hybrid runs]   when max definition level > 0
//     values, by the header's encoding
//   version 2 (levels stored uncompressed, without length prefixes)
//     rep levels (repetition_levels_byte_length) | def levels (definition_levels_byte_length)
//     | values (the rest, compressed unless is_compressed is false)

import { maxDefinitionLevel, maxRepetitionLevel } from '../schema'
import type { ByteCursor, CompressionCodec, DecodedArray, Encoding, ParquetType, ParquetValue, SchemaElement, SchemaTree } from '../types'
import { decodeByteStreamSplit } from './byteStreamSplit'
import { decodeDeltaBinaryPacked } from './deltaBinaryPacked'
import { decodeDeltaByteArray, decodeDeltaLengthByteArray } from './deltaByteArray'
import { bitWidthOf, decodeHybridFrom, decodeHybridRuns } from './hybrid'
import { decompressPageBytes } from './page'
import type { DecompressorTable, PageHeader } from './page'
import { decodePlain } from './plain'
import { scratchBytes } from './scratch'
import type { Scratch } from './scratch'
import type { PlainRange } from './plain'
import { decodePlainTexts } from './plainText'
import { textCheckOf } from '../convert'
import type { TextOffsets } from './plainText'
import { decodeTextSpans } from './textSpans'
import type { TextSpans } from './textSpans'

/** What a data page body decoding needs of the column. */
export interface PageContext {
  type?: ParquetType
  element: SchemaElement
  schemaPath: SchemaTree[]
  codec?: CompressionCodec
  compressors?: DecompressorTable
  /** PLAIN byte strings are decoded to texts directly (the column's values become standard texts). */
  plainTexts?: boolean
  /** Where the page's text values start, found by an earlier read of the page or left by this one. */
  textOffsets?: TextOffsets
  /** With `plainTexts`, ASCII pages of a flat column come as spans of their bytes (see TextSpans). */
  textSpans?: boolean
  /** Values in their stored form (see `ConvertContext`): texts that are not valid UTF-8 stay bytes. */
  exact?: boolean
  /**
   * Buffers for a page's definition levels and dictionary indices, for
   * callers done with each decoded page before they decode the next. Their
   * indices come as a Uint32Array whatever their width, so that the
   * callers' loops over them meet one kind of array.
   */
  scratch?: { levels: Scratch; indices: Scratch; repetitions?: Scratch }
}

/** Dictionary indices, in the narrowest array their bit width allows. */
export type DictionaryIndices = Uint8Array | Uint16Array | Uint32Array

/** Physical values of a page: typed arrays, lists, or dictionary indices. */
export type PageValues = DecodedArray | DictionaryIndices | TextSpans

export interface DecodedPage {
  /** Empty when the page has none, or (version 1) when every value is present. */
  definitionLevels: ArrayLike<number>
  repetitionLevels: ArrayLike<number>
  /** The non-null values, or dictionary indices for dictionary encodings. */
  dataPage: PageValues
  /**
   * Index of the first value `dataPage` holds, when only the values of some
   * rows were built (the rest are absent); 0 or absent otherwise.
   */
  valueOffset?: number
}

/** Rows of a flat column's page to build values for: `lead` rows dropped, at most `rows` kept. */
export interface RowCut {
  lead: number
  rows: number
}

const NO_LEVELS = new Uint8Array(0)

const FIXED_WIDTHS: Partial<Record<ParquetType, number>> = { INT32: 4, FLOAT: 4, INT64: 8, DOUBLE: 8, INT96: 12 }

/** Bytes of one plain value of the column's type, when all values take the same. */
export function fixedWidthOf(context: Pick<PageContext, 'type' | 'element'>): number | undefined {
  if (context.type === 'FIXED_LEN_BYTE_ARRAY') {
    const length = context.element.type_length
    return length !== undefined && length > 0 ? length : undefined
  }
  return context.type ? FIXED_WIDTHS[context.type] : undefined
}

/** A cursor at the first of `bytes`. */
export function cursorOver(bytes: Uint8Array): ByteCursor {
  return { view: new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength), offset: 0 }
}

export function levelArray(count: number, maxLevel: number): Uint8Array | Uint16Array | Uint32Array {
  if (maxLevel < 256) return new Uint8Array(count)
  return maxLevel < 65536 ? new Uint16Array(count) : new Uint32Array(count)
}

/** One level section: `count` hybrid-encoded levels up to `maxLevel`. */
export function decodeLevels(cursor: ByteCursor, count: number, maxLevel: number, byteLength?: number, scratch?: Scratch): Uint8Array | Uint16Array | Uint32Array {
  // Every entry is written (or the runs fail), so a used buffer serves as well as a new one.
  const levels = scratch !== undefined && maxLevel < 256 ? scratchBytes(scratch, count) : levelArray(count, maxLevel)
  decodeHybridRuns(cursor, bitWidthOf(maxLevel), levels, byteLength)
  return levels
}

/**
 * Whether a level section is one run of `maxLevel` over all `count` entries,
 * as writers store a nullable column's page without nulls; the cursor then
 * stands past the section, as after decoding it. Anything else leaves the
 * cursor where it was, for the full decoding with its checks and messages.
 */
export function skipAllPresentLevels(cursor: ByteCursor, count: number, maxLevel: number): boolean {
  const { view } = cursor
  let at = cursor.offset
  if (count <= 0 || at + 4 > view.byteLength) return false
  const sectionEnd = at + 4 + view.getUint32(at, true)
  if (sectionEnd > view.byteLength) return false
  at += 4
  let header = 0
  let scale = 1
  for (;;) {
    if (at >= sectionEnd || scale > 2 ** 28) return false
    const byte = view.getUint8(at++)
    header += (byte & 0x7f) * scale
    scale *= 128
    if ((byte & 0x80) === 0) break
  }
  // An RLE run (even header) of at least `count` copies …
  if (header % 2 !== 0 || Math.floor(header / 2) < count) return false
  // … of the value `maxLevel`, stored in whole bytes.
  const valueBytes = (bitWidthOf(maxLevel) + 7) >>> 3
  if (at + valueBytes > sectionEnd) return false
  let value = 0
  for (let k = 0; k < valueBytes; k++) value += view.getUint8(at + k) * 2 ** (8 * k)
  if (value !== maxLevel) return false
  cursor.offset = sectionEnd
  return true
}

function countEqual(levels: ArrayLike<number>, level: number): number {
  return countLevel(levels, level, 0, levels.length)
}

/** How many of levels[start … end) equal `level`. */
export function countLevel(levels: ArrayLike<number>, level: number, start: number, end: number): number {
  let n = 0
  for (let i = start; i < end; i++) if (levels[i] === level) n++
  return n
}

export const MARK_BITS = 8

/** How many levels equal `level` before every 256th entry: counts up to any entry then take at most 255 steps. */
export function levelMarks(levels: ArrayLike<number>, level: number): Uint32Array {
  const marks = new Uint32Array((levels.length >>> MARK_BITS) + 1)
  let n = 0
  for (let i = 0; i < levels.length; i++) {
    if ((i & ((1 << MARK_BITS) - 1)) === 0) marks[i >>> MARK_BITS] = n
    if (levels[i] === level) n++
  }
  if ((levels.length & ((1 << MARK_BITS) - 1)) === 0) marks[levels.length >>> MARK_BITS] = n
  return marks
}

/** How many of levels[0 … end) equal `level`, from marks made by levelMarks when given. */
export function countBefore(levels: ArrayLike<number>, level: number, end: number, marks: Uint32Array | undefined): number {
  if (!marks) return countLevel(levels, level, 0, end)
  const mark = end >>> MARK_BITS
  return marks[mark]! + countLevel(levels, level, mark << MARK_BITS, end)
}

/** Fails at the first level above `max`; `first` is the page entry of levels[0], for the message. */
export function checkLevels(levels: ArrayLike<number>, max: number, kind: string, first = 0): void {
  for (let i = 0; i < levels.length; i++) {
    if (levels[i]! > max) throw new Error(`parquet level out of range at entry ${first + i}: ${kind} ${levels[i]} (max ${max})`)
  }
}

/** Decodes a version-1 page body, already decompressed. */
export function decodeDataPageV1(bytes: Uint8Array, header: PageHeader, context: PageContext, cut?: RowCut): DecodedPage {
  const dph = header.data_page_header
  if (!dph) throw new Error('parquet data page header is undefined')
  const cursor = cursorOver(bytes)
  const count = dph.num_values
  const maxRepetition = maxRepetitionLevel(context.schemaPath)
  const maxDefinition = maxDefinitionLevel(context.schemaPath)

  let repetitionLevels: ArrayLike<number> = NO_LEVELS
  if (maxRepetition > 0) repetitionLevels = decodeLevels(cursor, count, maxRepetition, undefined, context.scratch?.repetitions)
  let definitionLevels: ArrayLike<number> = NO_LEVELS
  let valueCount = count
  let levels: ArrayLike<number> | undefined
  if (maxDefinition > 0 && !skipAllPresentLevels(cursor, count, maxDefinition)) {
    const decoded = decodeLevels(cursor, count, maxDefinition, undefined, context.scratch?.levels)
    levels = decoded
    valueCount = countEqual(decoded, maxDefinition)
    // all present: assembly reads missing levels as "every value present"
    if (valueCount < count) definitionLevels = decoded
  }
  const keep = maxRepetition === 0 && cut ? keptValues(cut, count, levels, maxDefinition) : undefined
  const dataPage = decodeValues(cursor, dph.encoding, valueCount, context, 1, bytes.length, keep)
  return { definitionLevels, repetitionLevels, dataPage, valueOffset: valuesFrom(keep, dph.encoding, context.type) }
}

/** Decodes a version-2 page body as stored; only its value section is decompressed. */
export function decodeDataPageV2(bytes: Uint8Array, header: PageHeader, context: PageContext, cut?: RowCut): DecodedPage {
  const dph = header.data_page_header_v2
  if (!dph) throw new Error('parquet data page header v2 is undefined')
  const repetitionBytes = dph.repetition_levels_byte_length
  const definitionBytes = dph.definition_levels_byte_length
  const levelBytes = repetitionBytes + definitionBytes
  if (levelBytes > bytes.length) {
    throw new Error(`parquet page v2 levels of ${levelBytes} bytes exceed the page body of ${bytes.length} bytes`)
  }
  const count = dph.num_values
  const maxRepetition = maxRepetitionLevel(context.schemaPath)
  const maxDefinition = maxDefinitionLevel(context.schemaPath)

  let repetitionLevels: ArrayLike<number> = NO_LEVELS
  if (maxRepetition > 0) {
    repetitionLevels = decodeLevels(cursorOver(bytes.subarray(0, repetitionBytes)), count, maxRepetition, repetitionBytes, context.scratch?.repetitions)
  }
  let definitionLevels: ArrayLike<number> = NO_LEVELS
  // The header's null count should agree with the levels; the levels decide,
  // so that assembly never runs out of values.
  let valueCount = count - dph.num_nulls
  if (maxDefinition > 0) {
    const levels = decodeLevels(cursorOver(bytes.subarray(repetitionBytes, levelBytes)), count, maxDefinition, definitionBytes, context.scratch?.levels)
    definitionLevels = levels
    valueCount = countEqual(levels, maxDefinition)
  }
  if (valueCount < 0) throw new Error(`parquet page v2 has ${dph.num_nulls} nulls in ${count} values`)

  let values = bytes.subarray(levelBytes)
  if (dph.is_compressed) {
    const expected = header.uncompressed_page_size - levelBytes
    if (expected < 0) {
      throw new Error(`parquet page v2 levels of ${levelBytes} bytes exceed uncompressed size ${header.uncompressed_page_size}`)
    }
    values = decompressPageBytes(values, expected, context.codec, context.compressors)
  }
  const keep = maxRepetition === 0 && cut ? keptValues(cut, count, definitionLevels.length ? definitionLevels : undefined, maxDefinition) : undefined
  const dataPage = decodeValues(cursorOver(values), dph.encoding, valueCount, context, 2, values.length, keep)
  return { definitionLevels, repetitionLevels, dataPage, valueOffset: valuesFrom(keep, dph.encoding, context.type) }
}

/** The values of the cut's rows in a page of `count` rows (one level entry each). */
function keptValues(cut: RowCut, count: number, levels: ArrayLike<number> | undefined, maxDefinition: number): PlainRange {
  const first = Math.min(cut.lead, count)
  const last = Math.min(cut.lead + cut.rows, count)
  if (!levels) return { start: first, end: last }
  let start = 0
  for (let i = 0; i < first; i++) if (levels[i] === maxDefinition) start++
  let end = start
  for (let i = first; i < last; i++) if (levels[i] === maxDefinition) end++
  return { start, end }
}

/** Where the built values begin: only PLAIN decoding honours a kept range. */
function valuesFrom(keep: PlainRange | undefined, encoding: Encoding | undefined, type: ParquetType | undefined): number | undefined {
  const honoured = keep && encoding === 'PLAIN' && (type === 'BOOLEAN' || type === 'BYTE_ARRAY')
  return honoured && keep.start ? keep.start : undefined
}

/** Value section by encoding; `sectionEnd` is where the section's bytes end. */
function decodeValues(
  cursor: ByteCursor,
  encoding: Encoding | undefined,
  count: number,
  context: PageContext,
  version: 1 | 2,
  sectionEnd: number,
  keep?: PlainRange,
): PageValues {
  const { type } = context
  const typeLength = context.element.type_length
  switch (encoding) {
    case 'PLAIN':
      if (type === 'BYTE_ARRAY' && context.plainTexts) {
        const spans = context.textSpans && !keep ? decodeTextSpans(cursor, count) : undefined
        return spans ?? decodePlainTexts(cursor, count, keep, context.textOffsets, textCheckOf(context))
      }
      // Only booleans and byte strings honour the range; numbers are views anyway.
      return decodePlain(cursor, type, count, typeLength, type === 'BOOLEAN' || type === 'BYTE_ARRAY' ? keep : undefined)
    case 'RLE':
      if (version === 2 || type === 'BOOLEAN') return decodeRleBooleans(cursor, count)
      return decodeIndices(cursor, count, sectionEnd, true, 0, context.scratch?.indices)
    case 'PLAIN_DICTIONARY':
    case 'RLE_DICTIONARY':
      if (version === 1 && type === 'BOOLEAN') return decodeRleBooleans(cursor, count)
      return decodeIndices(cursor, count, sectionEnd, version === 1, 0, context.scratch?.indices)
    case 'BYTE_STREAM_SPLIT':
      return decodeByteStreamSplit(cursor, count, type, typeLength)
    case 'DELTA_BINARY_PACKED': {
      const output = type === 'INT32' ? new Int32Array(count) : new BigInt64Array(count)
      decodeDeltaBinaryPacked(cursor, count, output)
      return output
    }
    case 'DELTA_LENGTH_BYTE_ARRAY': {
      const output = new Array<Uint8Array>(count)
      decodeDeltaLengthByteArray(cursor, count, output)
      return output
    }
    case 'DELTA_BYTE_ARRAY': {
      // Version-1 pages hold it too (older writers); the layout is the same.
      const output = new Array<Uint8Array>(count)
      decodeDeltaByteArray(cursor, count, output)
      return output
    }
  }
  throw new Error(`parquet unsupported encoding: ${encoding}`)
}

/** Booleans as bit-width-1 hybrid runs behind a 4-byte length. */
function decodeRleBooleans(cursor: ByteCursor, count: number): boolean[] {
  const bits = new Uint8Array(count)
  decodeHybridRuns(cursor, 1, bits)
  const values = new Array<boolean>(count)
  for (let i = 0; i < count; i++) values[i] = bits[i] !== 0
  return values
}

/**
 * Dictionary indices: one byte of bit width, then hybrid runs to the end of
 * the section. On version-1 pages width 0 means every index is 0. With
 * `skip`, the `count` indices after the first `skip` (a window's).
 */
export function decodeIndices(
  cursor: ByteCursor, count: number, sectionEnd: number, zeroWidthShortcut: boolean, skip = 0, scratch?: Scratch,
): DictionaryIndices {
  if (count === 0) return new Uint8Array(0)
  if (cursor.offset >= sectionEnd) {
    throw new Error(`parquet dictionary indices missing: page ends at offset ${cursor.offset}`)
  }
  const bitWidth = cursor.view.getUint8(cursor.offset++)
  // Narrow arrays take a quarter or half of the memory and of the writing.
  const width = scratch !== undefined || bitWidth > 16 ? 4 : bitWidth <= 8 ? 1 : 2
  const indices = scratch === undefined
    ? width === 1 ? new Uint8Array(count) : width === 2 ? new Uint16Array(count) : new Uint32Array(count)
    : indicesIn(scratchBytes(scratch, count * width), width)
  if (bitWidth === 0 && zeroWidthShortcut) return scratch === undefined ? indices : indices.fill(0)
  decodeHybridFrom(cursor, bitWidth, skip, indices, sectionEnd - cursor.offset)
  return indices
}

function indicesIn(bytes: Uint8Array, width: number): DictionaryIndices {
  if (width === 1) return bytes
  return width === 2 ? new Uint16Array(bytes.buffer, bytes.byteOffset, bytes.length / 2) : new Uint32Array(bytes.buffer, bytes.byteOffset, bytes.length / 4)
}

/** Values a page may hold, checked against the dictionary before lookup. */
export function checkDictionaryIndices(indices: ArrayLike<number>, dictionary: ArrayLike<ParquetValue> | DecodedArray): void {
  const size = dictionary.length
  for (let i = 0; i < indices.length; i++) {
    if (indices[i]! >= size) {
      throw new Error(`parquet dictionary index ${indices[i]} out of range, dictionary has ${size} entries`)
    }
  }
}
