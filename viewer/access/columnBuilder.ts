import { isTextSpans } from '../../parquet/decode/textSpans'
import type { TextSpans } from '../../parquet/decode/textSpans'
import type { DecodedArray, ParquetValue } from '../../parquet/types'
import { appendSpans, builtSpans, createSpanBuilder, spanColumn, spanPagesNow, spanTextsOf } from './spanTexts'
import type { SpanBuilder } from './spanTexts'
import { PAGE_BITS, PAGE_MASK, PAGE_SIZE, packedColumn } from './paged'
import type { ColumnArray } from './paged'

const INT64_MIN = -(2n ** 63n)
const INT64_MAX = 2n ** 63n - 1n

type PackedArray = Float64Array | BigInt64Array | BigUint64Array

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
}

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
  if (values instanceof BigUint64Array) return new BigUint64Array(capacity)
  if (values instanceof BigInt64Array) return new BigInt64Array(capacity)
  if (!Array.isArray(values)) return new Float64Array(capacity)
  const first = values.find((value) => value !== undefined)
  if (typeof first === 'number') return new Float64Array(capacity)
  if (typeof first === 'bigint') return new BigInt64Array(capacity)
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

function unpack(builder: ColumnBuilder): void {
  const packed = builder.packed as PackedArray
  const written = builder.written
  builder.packed = undefined
  builder.pages = []
  builder.written = 0
  appendBoxed(builder, packed.subarray(0, written) as unknown as ParquetValue[], 0, written)
}

/** Turns the spans gathered so far into texts. */
function unspan(builder: ColumnBuilder): void {
  const texts = spanPagesNow(builtSpans(builder.spans as SpanBuilder, builder.written))
  builder.spans = undefined
  builder.pages = texts
}
