// Lists kept compactly (offsets over their elements): their values made on
// demand, and the plain texts they order by written as bytes.
import type { CompactChunk } from '../../parquet/decode/compactChunk'
import { NO_TEXT } from '../../parquet/decode/textSpans'
import type { TextSpans } from '../../parquet/decode/textSpans'
import type { ParquetValue } from '../../parquet/types'

export type ListChunk = Extract<CompactChunk, { form: 'list' }>

/** Element i of a list chunk's elements (null for a null element). */
function elementAt(elements: ListChunk['elements'], i: number): ParquetValue {
  if (elements.nulls !== undefined && elements.nulls[i] === 1) return null
  return elements.form === 'booleans' ? elements.values[i] === 1 : (elements.values[i] as ParquetValue)
}

/** Row `row` of a list chunk, as the reader gives it: a list of its elements, or null. */
export function listValueAt(chunk: ListChunk, row: number): ParquetValue {
  if (chunk.nulls !== undefined && chunk.nulls[row] === 1) return null
  const start = chunk.offsets[row] as number
  const end = chunk.offsets[row + 1] as number
  const list = new Array<ParquetValue>(end - start)
  for (let i = start; i < end; i++) list[i - start] = elementAt(chunk.elements, i)
  return list
}

/**
 * The plain text of every row of a list chunk, as spans of ASCII bytes: the
 * elements' texts joined by commas, a null element empty, a null list null —
 * what the text ordering of lists compares, without a text per row. With
 * `into`, the rows' starts are written into a column's starts from `at` on,
 * each `base` further on (see pushStore), and the spans hold views of them.
 * Rows of whole numbers equal to a row met shortly before share its bytes:
 * a column of few distinct lists then writes each of them once per chunk.
 */
export function listSortSpans(chunk: ListChunk, into?: { starts: Uint32Array; at: number; base: number }, remembered = SEEN): TextSpans {
  const rows = chunk.offsets.length - 1
  const { elements, offsets } = chunk
  const offset = into?.at ?? 0
  const base = into?.base ?? 0
  const starts = into?.starts ?? new Uint32Array(rows)
  // Grown as needed: shared rows leave most of the largest size unused.
  let store: Uint8Array = new Uint8Array(Math.min(FIRST_STORE, rows * 8 + (offsets[rows] as number) * 8 + 16))
  let at = 0
  const ints = elements.form === 'numbers' && (elements.values instanceof Int32Array || elements.values instanceof Uint32Array) ? elements.values : undefined
  const nulls = elements.nulls
  const listNulls = chunk.nulls
  // Rows met before, by a hash of their elements: where the row's text starts and its elements.
  let seenAt = ints !== undefined ? new Int32Array(remembered).fill(-1) : undefined
  const seenFirst = new Uint32Array(ints !== undefined ? remembered : 0)
  const seenCount = new Uint32Array(ints !== undefined ? remembered : 0)
  let shared = 0
  // Plain locals, no closure over them: a variable a closure shares lives in
  // memory the engine reloads at every use, which tripled this loop's time.
  for (let row = 0; row < rows; row++) {
    if (listNulls !== undefined && listNulls[row] === 1) {
      starts[offset + row] = NO_TEXT
      continue
    }
    const first = offsets[row] as number
    const end = offsets[row + 1] as number
    let slot = -1
    if (seenAt !== undefined && ints !== undefined) {
      let hash = 0x811c9dc5 ^ (end - first)
      for (let i = first; i < end; i++) hash = Math.imul(hash ^ (nulls !== undefined && nulls[i] === 1 ? 0x5bd1e995 : (ints[i] as number)), 0x01000193)
      hash = Math.imul(hash ^ (hash >>> 16), 0x85ebca6b)
      slot = (hash ^ (hash >>> 13)) & (remembered - 1)
      const seen = seenAt[slot] as number
      if (seen >= 0 && seenCount[slot] === end - first && sameElements(ints, nulls, seenFirst[slot] as number, first, end - first)) {
        starts[offset + row] = seen + base
        shared++
        continue
      }
      // Lists that seldom repeat: the table is given up after a stretch that shares little.
      if (row >= GIVE_UP_AFTER && shared * 4 < row) {
        seenAt = undefined
        slot = -1
      }
    }
    // Its length, then per element at most 11 characters of a 32-bit integer and a comma.
    if (at + 4 + (end - first) * 12 > store.length) store = grown(store, at, 4 + (end - first) * 12)
    const lengthAt = at
    at += 4
    starts[offset + row] = at + base
    for (let i = first; i < end; i++) {
      if (i > first) store[at++] = 44 // ,
      if (nulls !== undefined && nulls[i] === 1) continue
      if (ints !== undefined) {
        at = writeInteger(store, at, ints[i] as number)
        continue
      }
      const text = String(elementAt(elements, i))
      if (at + text.length + 12 * (end - i) > store.length) store = grown(store, at, text.length + 12 * (end - i))
      for (let c = 0; c < text.length; c++) store[at++] = text.charCodeAt(c)
    }
    const length = at - lengthAt - 4
    store[lengthAt] = length & 0xff
    store[lengthAt + 1] = (length >>> 8) & 0xff
    store[lengthAt + 2] = (length >>> 16) & 0xff
    store[lengthAt + 3] = length >>> 24
    if (slot >= 0 && seenAt !== undefined) {
      seenAt[slot] = lengthAt + 4
      seenFirst[slot] = first
      seenCount[slot] = end - first
    }
  }
  // The unused rest is not kept alive by the spans.
  const used = at * 2 < store.length ? store.slice(0, at) : store.subarray(0, at)
  return { textSpans: true, length: rows, store: used, starts: into === undefined ? starts : starts.subarray(offset, offset + rows) }
}

/** Bytes a chunk's store starts with. */
const FIRST_STORE = 1 << 16
/** Rows met before that a row is compared with, by default: a power of two. */
const SEEN = 1 << 10
/** Rows after which a chunk that shared under a quarter of them stops looking. */
const GIVE_UP_AFTER = 4096

/** Whether the `count` elements from `first` equal the `count` from `seenFirst`: the same nulls, the same numbers. */
function sameElements(ints: Int32Array | Uint32Array, nulls: Uint8Array | undefined, seenFirst: number, first: number, count: number): boolean {
  for (let k = 0; k < count; k++) {
    const a = nulls !== undefined && nulls[seenFirst + k] === 1
    const b = nulls !== undefined && nulls[first + k] === 1
    if (a !== b || (!a && ints[seenFirst + k] !== ints[first + k])) return false
  }
  return true
}

/** A store with room for `bytes` more after its first `used`. */
function grown(store: Uint8Array, used: number, bytes: number): Uint8Array {
  const larger = new Uint8Array(Math.max(store.length * 2, used + bytes))
  larger.set(store.subarray(0, used))
  return larger
}

/** The decimal digits of a whole number below 2^32 in size, as String writes them. */
function writeInteger(store: Uint8Array, at: number, value: number): number {
  if (value < 0) {
    store[at++] = 45 // -
    value = -value
  }
  if (value < 10) {
    store[at] = 48 + value
    return at + 1
  }
  let digits = 1
  for (let limit = 10; value >= limit && digits < 10; limit *= 10) digits++
  for (let d = digits - 1; d >= 0; d--) {
    const rest = Math.floor(value / 10)
    store[at + d] = 48 + (value - rest * 10)
    value = rest
  }
  return at + digits
}
