// A page's PLAIN texts left as their bytes, for callers that go over a whole
// column's texts (sorting by them, say): ten million texts made one by one
// cost seconds of allocation and garbage collection, where the page's own
// bytes and one start per value are all the ordering needs. Only pages whose
// values are all ASCII come this way, so that one byte is one character.

import type { ByteCursor } from '../types'

/** A flat column's texts of one page, as their bytes. */
export interface TextSpans {
  readonly textSpans: true
  readonly length: number
  /** The page's bytes; every value follows its length, 4 bytes little-endian. */
  readonly store: Uint8Array
  /** Per value (per row once levels are applied), where its bytes start in `store`; `NO_TEXT` for a null row. */
  readonly starts: Uint32Array
}

/** The start of a null row. */
export const NO_TEXT = 0xffffffff

export function isTextSpans(values: unknown): values is TextSpans {
  return typeof values === 'object' && values !== null && (values as { textSpans?: unknown }).textSpans === true
}

/**
 * Spans of the `count` PLAIN byte strings at the cursor, which then moves past
 * them. Undefined, with the cursor left where it was, when a value is not
 * ASCII or a length runs past the page: the text decoding then makes texts
 * of the page or reports what is wrong with it in its own words.
 */
export function decodeTextSpans(cursor: ByteCursor, count: number): TextSpans | undefined {
  const { view } = cursor
  const end = view.byteLength
  // Each value takes at least its 4-byte length: no array the size of a forged count.
  if (count * 4 > end - cursor.offset) return undefined
  const store = new Uint8Array(view.buffer, view.byteOffset, end)
  const starts = new Uint32Array(count)
  let offset = cursor.offset
  for (let i = 0; i < count; i++) {
    if (offset + 4 > end) return undefined
    const length = (store[offset]! | (store[offset + 1]! << 8) | (store[offset + 2]! << 16) | (store[offset + 3]! << 24)) >>> 0
    offset += 4
    if (length > end - offset) return undefined
    starts[i] = offset
    offset += length
  }
  if (!highBitsIn(store, cursor.offset, offset) || allAscii(store, starts)) {
    cursor.offset = offset
    return { textSpans: true, length: count, store, starts }
  }
  return undefined
}

/**
 * Whether any byte of store[from … to) has its high bit set, a word at a
 * time. Lengths below 128 have none, so for the usual page of short values
 * this one sweep shows every value ASCII.
 */
function highBitsIn(store: Uint8Array, from: number, to: number): boolean {
  let at = from
  let bits = 0
  while (at < to && (store.byteOffset + at) % 4 !== 0) bits |= store[at++]!
  // `at` is aligned unless it reached `to` first (a page of no text bytes at
  // an odd offset): a word view must not be made there.
  const wordCount = (to - at) >>> 2
  let wordBits = 0
  if (wordCount > 0) {
    const words = new Uint32Array(store.buffer, store.byteOffset + at, wordCount)
    for (let i = 0; i < wordCount; i++) wordBits |= words[i]!
    at += wordCount * 4
  }
  for (; at < to; at++) bits |= store[at]!
  return (bits & 0x80) !== 0 || (wordBits & 0x80808080) !== 0
}

/** Whether every value's bytes are ASCII, each value following its 4-byte length. */
function allAscii(store: Uint8Array, starts: Uint32Array): boolean {
  let bits = 0
  for (let i = 0; i < starts.length; i++) {
    const start = starts[i]!
    const stop = start + ((store[start - 4]! | (store[start - 3]! << 8) | (store[start - 2]! << 16) | (store[start - 1]! << 24)) >>> 0)
    for (let k = start; k < stop; k++) bits |= store[k]!
  }
  return bits <= 0x7f
}

/**
 * The spans of a flat column's rows: a row whose definition level is below
 * `maxDefinition` is null. Fails as assembly of the same values would.
 */
export function spansAtRows(spans: TextSpans, definitions: ArrayLike<number>, maxDefinition: number): TextSpans {
  const entries = definitions.length
  if (entries === 0) return spans
  const starts = new Uint32Array(entries)
  let next = 0
  for (let i = 0; i < entries; i++) {
    const d = definitions[i]!
    if (d === maxDefinition) {
      if (next >= spans.length) throw new Error(`parquet page levels need more than its ${spans.length} values`)
      starts[i] = spans.starts[next++]!
    } else if (d < maxDefinition) {
      starts[i] = NO_TEXT
    } else {
      throw new Error(`parquet level out of range at entry ${i}: definition ${d} (max ${maxDefinition})`)
    }
  }
  return { textSpans: true, length: entries, store: spans.store, starts }
}
