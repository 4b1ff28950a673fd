// Where a compact walk writes a chunk's rows (see compactChunk): the output
// arrays, and the loops that place a page's values into them.

import type { ByteCursor, DecodedArray } from '../types'
import type { MappedOutput } from './bitpack'
import type { CodeArray, CompactNumbers, CompactTarget } from './compactChunk'
import { decodeHybridMapped } from './hybrid'
import type { PageContext } from './pageData'

export interface Output {
  rows: number
  /** Where the chunk's first row goes in the output arrays: 0, or the target's `at`. */
  base: number
  filled: number
  nulls: Uint8Array | undefined
  target?: CompactTarget
  /** Whether a row of this chunk was marked null. */
  marked: boolean
  /** The constructor of the numbers read, which every page must share. */
  kind?: Function
  numbers?: CompactNumbers
  booleans?: Uint8Array
  codes?: CodeArray
  /** The code written for each entry of `dictionary`. */
  codeMap?: Uint32Array
  dictionary?: DecodedArray
}

/**
 * The codes array for rows of `dictionary`'s entries, with `codeMap` set for
 * it: the target's codes and map, or (read alone) the chunk's own indices.
 * Null when the output holds numbers, or read alone, after another dictionary.
 */
export function codesFor(out: Output, dictionary: DecodedArray): CodeArray | null {
  if (out.numbers !== undefined) return null
  if (out.dictionary === dictionary && out.codes !== undefined) return out.codes
  if (out.target === undefined) {
    if (out.dictionary !== undefined) return null
    out.codes = new Uint32Array(out.rows)
    out.codeMap = new Uint32Array(dictionary.length).map((_, i) => i)
  } else {
    const codes = out.target.codes(dictionary)
    if (codes === null) return null
    out.codes = codes.codes
    out.codeMap = codes.map
  }
  out.dictionary = dictionary
  return out.codes
}

/**
 * A page of dictionary indices with every row present, translated from its
 * runs straight into the output (codes, or the entries' numbers): one pass,
 * no array of indices between. `cursor` stands at the indices' bit width.
 * False where the page cannot be placed (an index past the dictionary);
 * undefined for kinds left to the usual decoding.
 */
export function placeIndexRuns(out: Output, cursor: ByteCursor, entries: number, dictionary: DecodedArray | undefined, context: PageContext): boolean | undefined {
  if (dictionary === undefined) return false
  const into = mappedOutput(out, dictionary, context)
  if (into === undefined || into === null) return into === null ? false : undefined
  if (entries === 0) return true
  const end = cursor.view.byteLength
  if (cursor.offset >= end) return false
  const bitWidth = cursor.view.getUint8(cursor.offset++)
  return decodeHybridMapped(cursor, bitWidth, entries, into, out.base + out.filled, end - cursor.offset)
}

/** Where a page's indices are translated to: null when the output cannot take them, undefined for kinds not translated. */
function mappedOutput(out: Output, dictionary: DecodedArray, context: PageContext): MappedOutput | null | undefined {
  if (context.type === 'BYTE_ARRAY') {
    const codes = codesFor(out, dictionary)
    return codes === null ? null : { map: out.codeMap as Uint32Array, output: codes }
  }
  if (!ArrayBuffer.isView(dictionary) || dictionary instanceof DataView) return null
  const kinds = numbersWith(out, dictionary as CompactNumbers)
  if (kinds === null) return null
  const { numbers, entries } = kinds
  if (numbers instanceof Float64Array && !isWide(entries)) return { map: widenedOf(entries), output: numbers }
  if (numbers.constructor === entries.constructor && numbers.BYTES_PER_ELEMENT === 4) return { map: wordsIn(entries), output: wordsIn(numbers) }
  return undefined
}

/**
 * The output's numbers and a dictionary's entries in one kind: for 64-bit
 * integers held in 32 bits (see CompactTarget.numbers), the entries
 * narrowed when every one fits, else the output widened.
 */
export function numbersWith(out: Output, dictionary: CompactNumbers): { numbers: CompactNumbers; entries: CompactNumbers } | null {
  const numbers = numbersFor(out, dictionary)
  if (numbers === null) return null
  if (!(numbers instanceof Int32Array && dictionary instanceof BigInt64Array)) return { numbers, entries: dictionary }
  const narrow = narrowedOf(dictionary)
  return narrow === null ? { numbers: widenedOutput(out), entries: dictionary } : { numbers, entries: narrow }
}

/** Dictionaries of 64-bit integers as 32-bit ones, by dictionary; null when an entry does not fit. */
const narrowed = new WeakMap<BigInt64Array, Int32Array | null>()

function narrowedOf(dictionary: BigInt64Array): Int32Array | null {
  let entries = narrowed.get(dictionary)
  if (entries === undefined) {
    entries = new Int32Array(dictionary.length)
    if (placeNarrow(entries, dictionary, null, 0) < dictionary.length) entries = null
    narrowed.set(dictionary, entries)
  }
  return entries
}

/** The output's 64-bit integers held in 32 bits, widened by the target; the page under way is placed again. */
export function widenedOutput(out: Output): BigInt64Array {
  // A column whose first page widens it has nothing to copy: the narrow array, never written, costs nothing.
  const wide = (out.target as CompactTarget).widened(out.base + out.filled)
  out.numbers = wide
  return wide
}

/**
 * 64-bit integers written as 32-bit ones, at the present rows or from `at`;
 * gives how many were written before one that does not fit (all when all fit).
 */
export function placeNarrow(target: Int32Array, values: BigInt64Array, present: Uint32Array | null, at: number): number {
  const words = new Int32Array(values.buffer, values.byteOffset, values.length * 2)
  const count = values.length
  for (let i = 0; i < count; i++) {
    const low = words[2 * i] as number
    // Fits when the high word only repeats the low word's sign.
    if (words[2 * i + 1] !== low >> 31) return i
    target[present === null ? at + i : (present[i] as number)] = low
  }
  return count
}

/** A 4-byte array's items as unsigned words. */
function wordsIn(array: CompactNumbers): Uint32Array {
  return new Uint32Array(array.buffer, array.byteOffset, array.length)
}

/**
 * A page of dictionary indices placed in one pass: each present row's entry
 * (a text's index) written at its row, the others marked null. False where
 * the page cannot be placed (an index past the dictionary, levels and
 * values that disagree); undefined for kinds left to placePage's own loops.
 */
export function placeIndexed(
  out: Output,
  levels: Uint8Array | null,
  indices: Uint32Array,
  entries: number,
  maxDefinition: number,
  dictionary: DecodedArray | undefined,
  context: PageContext,
): boolean | undefined {
  if (dictionary === undefined) return false
  const at = out.base + out.filled
  const size = dictionary.length
  let target: CodeArray | Int32Array | Float64Array
  let source: Uint32Array | Int32Array | Float64Array | undefined
  if (context.type === 'BYTE_ARRAY') {
    const codes = codesFor(out, dictionary)
    if (codes === null) return false
    target = codes
  } else {
    if (!ArrayBuffer.isView(dictionary) || dictionary instanceof DataView) return false
    const kinds = numbersWith(out, dictionary as CompactNumbers)
    if (kinds === null) return false
    const { numbers, entries } = kinds
    if (numbers instanceof Float64Array && !isWide(entries)) {
      target = numbers
      source = widenedOf(entries)
    } else if (isWide(numbers) && isWide(entries)) {
      // Two words a row: placed by the loops of placePage.
      return undefined
    } else if (numbers.constructor === entries.constructor && numbers.BYTES_PER_ELEMENT === 4) {
      target = bitsOf(numbers)
      source = bitsOf(entries)
    } else {
      return undefined
    }
  }
  const nulls = levels === null ? undefined : (out.nulls ??= out.target?.nulls() ?? new Uint8Array(out.rows))
  let placed: number
  if (target instanceof Uint32Array || target instanceof Uint8Array) placed = placeCodesAt(target, out.codeMap as Uint32Array, indices, size, levels, maxDefinition, nulls, at, entries)
  else if (target instanceof Int32Array) placed = placeBitsAt(target, source as Int32Array, indices, size, levels, maxDefinition, nulls, at, entries)
  else placed = placeNumbersAt(target, source as Float64Array, indices, size, levels, maxDefinition, nulls, at, entries)
  if (placed !== indices.length) return false
  if (placed < entries) out.marked = true
  return true
}

/*
 * One loop per kind of target, as below. Each gives the count of indices
 * placed, or -1 at an index past the dictionary or when the levels ask for
 * more values than the page holds; a null row's slot is left as it was.
 */

function placeCodesAt(target: CodeArray, map: Uint32Array, indices: Uint32Array, size: number, levels: Uint8Array | null, max: number, nulls: Uint8Array | undefined, at: number, entries: number): number {
  const count = indices.length
  let k = 0
  for (let i = 0; i < entries; i++) {
    if (levels !== null && levels[i] !== max) {
      ;(nulls as Uint8Array)[at + i] = 1
      continue
    }
    if (k === count) return -1
    const index = indices[k++] as number
    if (index >= size) return -1
    target[at + i] = map[index] as number
  }
  return k
}

function placeBitsAt(target: Int32Array, source: Int32Array, indices: Uint32Array, size: number, levels: Uint8Array | null, max: number, nulls: Uint8Array | undefined, at: number, entries: number): number {
  const count = indices.length
  let k = 0
  for (let i = 0; i < entries; i++) {
    if (levels !== null && levels[i] !== max) {
      ;(nulls as Uint8Array)[at + i] = 1
      continue
    }
    if (k === count) return -1
    const index = indices[k++] as number
    if (index >= size) return -1
    target[at + i] = source[index] as number
  }
  return k
}

function placeNumbersAt(target: Float64Array, source: Float64Array, indices: Uint32Array, size: number, levels: Uint8Array | null, max: number, nulls: Uint8Array | undefined, at: number, entries: number): number {
  const count = indices.length
  let k = 0
  for (let i = 0; i < entries; i++) {
    if (levels !== null && levels[i] !== max) {
      ;(nulls as Uint8Array)[at + i] = 1
      continue
    }
    if (k === count) return -1
    const index = indices[k++] as number
    if (index >= size) return -1
    target[at + i] = source[index] as number
  }
  return k
}

/** The output array for numbers of the kind of `like`, made on first use; null when earlier pages read another kind. */
export function numbersFor(out: Output, like: CompactNumbers): CompactNumbers | null {
  if (out.numbers === undefined) {
    const Kind = like.constructor as new (length: number) => CompactNumbers
    const numbers = out.target === undefined ? new Kind(out.rows) : out.target.numbers(like)
    if (numbers === null) return null
    out.numbers = numbers
    out.kind = like.constructor
  }
  return out.kind === like.constructor ? out.numbers : null
}

/*
 * The loops below run once per value of a column: each kind of target gets
 * loops of its own, as one loop over arrays of many kinds runs several times
 * slower than a loop over one kind. 64-bit integers move as pairs of 32-bit
 * words, which costs no BigInt per value.
 */

export function scatter(target: ArrayLike<unknown>, values: ArrayLike<unknown>, present: Uint32Array | null, at: number): void {
  if (present === null && ArrayBuffer.isView(values) && ArrayBuffer.isView(target) && isWide(target) === isWide(values)) {
    ;(target as Uint32Array).set(values as Uint32Array, at)
    return
  }
  if (target instanceof Uint32Array && ArrayBuffer.isView(values)) return scatterCodes(target, values as unknown as ArrayLike<number>, present as Uint32Array)
  if (target instanceof Float64Array && ArrayBuffer.isView(values) && !isWide(values)) return scatterNumbers(target, values as unknown as ArrayLike<number>, present as Uint32Array)
  if (isWide(target) && isWide(values)) return scatterWords(wordsOf(target), wordsOf(values as CompactNumbers), present as Uint32Array)
  const out = target as unknown as unknown[]
  if (present === null) for (let i = 0; i < values.length; i++) out[at + i] = values[i]
  else for (let i = 0; i < values.length; i++) out[present[i] as number] = values[i]
}

/** Indices of a page placed as their codes (see codesFor), at the present rows or from `at`. */
export function placeCodes(codes: CodeArray, map: Uint32Array, indices: ArrayLike<number>, present: Uint32Array | null, at: number): void {
  if (present === null) for (let i = 0; i < indices.length; i++) codes[at + i] = map[indices[i] as number] as number
  else for (let i = 0; i < indices.length; i++) codes[present[i] as number] = map[indices[i] as number] as number
}

function scatterCodes(target: Uint32Array, values: ArrayLike<number>, present: Uint32Array): void {
  for (let i = 0; i < values.length; i++) target[present[i] as number] = values[i] as number
}

function scatterNumbers(target: Float64Array, values: ArrayLike<number>, present: Uint32Array): void {
  for (let i = 0; i < values.length; i++) target[present[i] as number] = values[i] as number
}

function scatterWords(target: Uint32Array, values: Uint32Array, present: Uint32Array): void {
  const count = values.length >>> 1
  for (let i = 0; i < count; i++) {
    const row = (present[i] as number) * 2
    target[row] = values[2 * i] as number
    target[row + 1] = values[2 * i + 1] as number
  }
}

export function isWide(array: unknown): array is BigInt64Array | BigUint64Array {
  return array instanceof BigInt64Array || array instanceof BigUint64Array
}

function wordsOf(array: CompactNumbers): Uint32Array {
  return new Uint32Array(array.buffer, array.byteOffset, array.length * 2)
}

/** Dictionaries widened to the Float64Array they are gathered into, by dictionary. */
const widened = new WeakMap<object, Float64Array>()

/** The dictionary's entries as doubles, made once per dictionary. */
export function widenedOf(dictionary: CompactNumbers): Float64Array {
  let entries = dictionary instanceof Float64Array ? dictionary : widened.get(dictionary)
  if (entries === undefined) {
    entries = Float64Array.from(dictionary as ArrayLike<number>)
    widened.set(dictionary, entries)
  }
  return entries
}

/** A 4-byte array's items as their bits. */
function bitsOf(array: CompactNumbers): Int32Array {
  return new Int32Array(array.buffer, array.byteOffset, array.length)
}

export function gather(target: CompactNumbers, dictionary: CompactNumbers, indices: ArrayLike<number>, present: Uint32Array | null, at: number): void {
  if (target instanceof Float64Array && !isWide(dictionary)) {
    const entries = widenedOf(dictionary)
    if (present === null) gatherNumbers(target, entries, indices, at)
    else gatherNumbersAt(target, entries, indices, present)
    return
  }
  if (isWide(target) && isWide(dictionary)) {
    gatherWords(wordsOf(target), wordsOf(dictionary), indices, present, at)
    return
  }
  // Lists' elements keep their stored kind: 4-byte values move as their bits.
  if (target.constructor === dictionary.constructor && target.BYTES_PER_ELEMENT === 4) {
    gatherBits(bitsOf(target), bitsOf(dictionary), indices, present, at)
    return
  }
  const out = target as unknown as unknown[]
  const entries = dictionary as unknown as unknown[]
  if (present === null) for (let i = 0; i < indices.length; i++) out[at + i] = entries[indices[i] as number]
  else for (let i = 0; i < indices.length; i++) out[present[i] as number] = entries[indices[i] as number]
}

function gatherNumbers(target: Float64Array, entries: Float64Array, indices: ArrayLike<number>, at: number): void {
  for (let i = 0; i < indices.length; i++) target[at + i] = entries[indices[i] as number] as number
}

function gatherNumbersAt(target: Float64Array, entries: Float64Array, indices: ArrayLike<number>, present: Uint32Array): void {
  for (let i = 0; i < indices.length; i++) target[present[i] as number] = entries[indices[i] as number] as number
}

function gatherBits(target: Int32Array, entries: Int32Array, indices: ArrayLike<number>, present: Uint32Array | null, at: number): void {
  if (present === null) for (let i = 0; i < indices.length; i++) target[at + i] = entries[indices[i] as number] as number
  else for (let i = 0; i < indices.length; i++) target[present[i] as number] = entries[indices[i] as number] as number
}

function gatherWords(target: Uint32Array, entries: Uint32Array, indices: ArrayLike<number>, present: Uint32Array | null, at: number): void {
  for (let i = 0; i < indices.length; i++) {
    const row = (present === null ? at + i : (present[i] as number)) * 2
    const entry = (indices[i] as number) * 2
    target[row] = entries[entry] as number
    target[row + 1] = entries[entry + 1] as number
  }
}
