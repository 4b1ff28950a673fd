import type { ParquetValue } from '../../parquet/types'
import type { ColumnArray } from '../access'
import { NO_TEXT } from '../access/spanTexts'
import type { WorkClock } from './workClock'

/**
 * What a column holds, as far as ordering goes. Values of one kind order by
 * value; "text" covers texts, bytes, lists and records, which all order by
 * the collation of their plain texts; "mixed" means kinds that order across
 * each other as texts but among themselves by value, which no key can express.
 */
export type OrderKind = 'float' | 'int64' | 'uint64' | 'boolean' | 'date' | 'text' | 'empty' | 'mixed'

export interface ColumnProfile {
  kind: OrderKind
  hasNull: boolean
  /** Every value is a text (no null, bytes, list or record). */
  allStrings: boolean
  /**
   * For numbers and date-times: every value v (as a number of milliseconds
   * for date-times) is min + k × unit for a whole k below 2^32 − 1, so that k
   * alone orders them. Integer columns and days.
   */
  span?: Span
}

export interface Span {
  min: number
  max: number
  unit: number
}

const DAY_MS = 86400000
const WORD_LIMIT = 0xffffffff

const INT64_MIN = -(2n ** 63n)
const INT64_LIMIT = 2n ** 63n
const UINT64_LIMIT = 2n ** 64n

const profiles = new WeakMap<ColumnArray, ColumnProfile>()

/** The column's profile, worked out once per column array. */
export async function columnProfile(values: ColumnArray, clock: WorkClock): Promise<ColumnProfile> {
  let profile = profiles.get(values)
  if (profile === undefined) {
    profile = await scanProfile(values, clock)
    profiles.set(values, profile)
  }
  return profile
}

interface Scan {
  kind: OrderKind
  hasNull: boolean
  negative: boolean
  aboveInt64: boolean
  allStrings: boolean
  range: Range
}

/** Bounds of the numbers seen, whether all are whole, and whether all are whole days. */
interface Range {
  min: number
  max: number
  whole: boolean
  days: boolean
}

const SLICE = 1 << 16

function spanOf(range: Range): Span | undefined {
  if (!range.whole) return undefined
  if (range.min > range.max) return { min: 0, max: 0, unit: 1 }
  const unit = range.days ? DAY_MS : 1
  return (range.max - range.min) / unit < WORD_LIMIT ? { min: range.min, max: range.max, unit } : undefined
}

function widen(range: Range, value: number, date: boolean): void {
  // NaN, infinities and fractions have no place on a whole-number scale.
  if (!Number.isInteger(value)) {
    range.whole = false
    return
  }
  if (value < range.min) range.min = value
  if (value > range.max) range.max = value
  if (!date || value % DAY_MS !== 0) range.days = false
}

function packedRange(packed: Float64Array, range: Range, start: number, end: number): void {
  for (let i = start; i < end && range.whole; i++) widen(range, packed[i] as number, false)
}

/** Bounds of 32-bit integers (all whole), the null rows passed over. */
function intRange(packed: Int32Array, nulls: Uint8Array | undefined, range: Range, start: number, end: number): void {
  let { min, max } = range
  for (let i = start; i < end; i++) {
    if (nulls !== undefined && nulls[i] === 1) continue
    const value = packed[i] as number
    if (value < min) min = value
    if (value > max) max = value
  }
  range.min = min
  range.max = max
}

async function intProfile(packed: Int32Array, nulls: Uint8Array | undefined, hasNull: boolean, clock: WorkClock): Promise<ColumnProfile> {
  const range: Range = { min: Infinity, max: -Infinity, whole: true, days: false }
  for (let start = 0; start < packed.length; start += SLICE) {
    intRange(packed, nulls, range, start, Math.min(packed.length, start + SLICE))
    if (clock.due()) await clock.pause()
  }
  return { kind: 'float', hasNull, allStrings: false, span: spanOf(range) }
}

async function scanProfile(values: ColumnArray, clock: WorkClock): Promise<ColumnProfile> {
  if (values.flags !== undefined || values.codes !== undefined || (values.packed !== undefined && (values.nulls !== undefined || values.bigints === true))) {
    return compactProfile(values, clock)
  }
  const { packed } = values
  const spans = values.spans ?? values.sortTexts
  if (spans !== undefined) {
    // Texts kept as bytes: only nulls to look for.
    let nulls = 0
    for (let start = 0; start < spans.length; start += SLICE) {
      nulls += nullsIn(spans.starts, start, Math.min(spans.length, start + SLICE))
      if (clock.due()) await clock.pause()
    }
    const hasNull = nulls > 0
    if (nulls === spans.length) return { kind: 'empty', hasNull, allStrings: false }
    return { kind: 'text', hasNull, allStrings: !hasNull && values.sortTexts === undefined }
  }
  if (packed instanceof Float64Array) {
    if (packed.length === 0) return { kind: 'empty', hasNull: false, allStrings: false }
    const range: Range = { min: Infinity, max: -Infinity, whole: true, days: false }
    for (let start = 0; start < packed.length && range.whole; start += SLICE) {
      packedRange(packed, range, start, Math.min(packed.length, start + SLICE))
      if (clock.due()) await clock.pause()
    }
    return { kind: 'float', hasNull: false, allStrings: false, span: spanOf(range) }
  }
  if (packed instanceof Int32Array) return packed.length === 0 ? { kind: 'empty', hasNull: false, allStrings: false } : intProfile(packed, undefined, false, clock)
  if (packed instanceof BigInt64Array) return { kind: packed.length ? 'int64' : 'empty', hasNull: false, allStrings: false }
  if (packed instanceof BigUint64Array) return { kind: packed.length ? 'uint64' : 'empty', hasNull: false, allStrings: false }
  const scan: Scan = {
    kind: 'empty',
    hasNull: false,
    negative: false,
    aboveInt64: false,
    allStrings: true,
    range: { min: Infinity, max: -Infinity, whole: true, days: true },
  }
  for (const page of values.pages) {
    if (scan.kind === 'mixed') break
    scanSlice(page, scan, 0, page.length)
    if (clock.due()) await clock.pause()
  }
  let kind = scan.kind
  if (kind === 'int64' && scan.aboveInt64) kind = scan.negative ? 'mixed' : 'uint64'
  const span = kind === 'float' || kind === 'date' ? spanOf(scan.range) : undefined
  return { kind, hasNull: scan.hasNull, allStrings: kind === 'text' && scan.allStrings && !scan.hasNull, span }
}

/** The profile of a compact column (see compactColumn), from its parts. */
async function compactProfile(values: ColumnArray, clock: WorkClock): Promise<ColumnProfile> {
  const { nulls, packed, dictionary } = values
  let nullCount = 0
  if (nulls !== undefined) {
    for (let start = 0; start < nulls.length; start += SLICE) {
      nullCount += countOnes(nulls, start, Math.min(nulls.length, start + SLICE))
      if (clock.due()) await clock.pause()
    }
  }
  const hasNull = nullCount > 0
  if (nullCount === values.length) return { kind: 'empty', hasNull, allStrings: false }
  if (values.flags !== undefined) return { kind: 'boolean', hasNull, allStrings: false }
  if (dictionary !== undefined) {
    // The dictionary's entries decide the kind; a null is no entry.
    const scan: Scan = {
      kind: 'empty', hasNull: false, negative: false, aboveInt64: false, allStrings: true,
      range: { min: Infinity, max: -Infinity, whole: true, days: true },
    }
    scanSlice(dictionary, scan, 0, dictionary.length)
    let kind = scan.kind
    if (kind === 'int64' && scan.aboveInt64) kind = scan.negative ? 'mixed' : 'uint64'
    // Sorted by the codes' ranks, never by the column's own texts (see sortKeys).
    return { kind, hasNull, allStrings: false, span: kind === 'float' || kind === 'date' ? spanOf(scan.range) : undefined }
  }
  if (packed instanceof Float64Array) {
    const range: Range = { min: Infinity, max: -Infinity, whole: true, days: false }
    for (let start = 0; start < packed.length && range.whole; start += SLICE) {
      maskedRange(packed, nulls as Uint8Array, range, start, Math.min(packed.length, start + SLICE))
      if (clock.due()) await clock.pause()
    }
    return { kind: 'float', hasNull, allStrings: false, span: spanOf(range) }
  }
  // 64-bit integers held in 32 bits keep their kind: their values are bigints.
  if (packed instanceof Int32Array && values.bigints !== true) return intProfile(packed, nulls, hasNull, clock)
  return { kind: packed instanceof BigUint64Array ? 'uint64' : 'int64', hasNull, allStrings: false }
}

function countOnes(bytes: Uint8Array, start: number, end: number): number {
  let ones = 0
  for (let i = start; i < end; i++) ones += bytes[i] as number
  return ones
}

function maskedRange(packed: Float64Array, nulls: Uint8Array, range: Range, start: number, end: number): void {
  for (let i = start; i < end && range.whole; i++) if (nulls[i] !== 1) widen(range, packed[i] as number, false)
}

function nullsIn(starts: Uint32Array, start: number, end: number): number {
  let nulls = 0
  // An imported constant as a local: unbundled modules look it up on every use.
  const none = NO_TEXT
  for (let i = start; i < end; i++) if (starts[i] === none) nulls++
  return nulls
}

function scanSlice(values: ArrayLike<ParquetValue>, scan: Scan, start: number, end: number): void {
  for (let i = start; i < end; i++) {
    const value = values[i]
    let own: OrderKind
    switch (typeof value) {
      case 'number':
        own = 'float'
        if (scan.range.whole) widen(scan.range, value, false)
        break
      case 'bigint':
        own = 'int64'
        if (value < 0n) {
          scan.negative = true
          if (value < INT64_MIN) own = 'mixed'
        } else if (value >= INT64_LIMIT) {
          scan.aboveInt64 = true
          if (value >= UINT64_LIMIT) own = 'mixed'
        }
        break
      case 'boolean':
        own = 'boolean'
        break
      case 'string':
        own = 'text'
        break
      case 'undefined':
        scan.hasNull = true
        continue
      default:
        if (value === null) {
          scan.hasNull = true
          continue
        }
        if (value instanceof Date) {
          own = 'date'
          if (scan.range.whole) widen(scan.range, value.getTime(), true)
        } else {
          own = 'text'
        }
        scan.allStrings = false
    }
    if (scan.kind === 'empty') scan.kind = own
    else if (scan.kind !== own) own = 'mixed'
    if (own === 'mixed') {
      scan.kind = 'mixed'
      return
    }
  }
}
