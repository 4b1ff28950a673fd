// The value filters on keys ("one_of", "none_of") tested on texts kept as
// bytes: each row's bytes are looked up in a hash table of the keys' bytes,
// and no row's text is made.

import { NO_TEXT, storeIndexAt } from '../access/spanTexts'
import type { SpanTexts } from '../access/spanTexts'
import type { FilterKey, FilterSpec } from '../pipeline'
import type { WorkClock } from './workClock'
import { largeArray, largeUint32Array, largeUint8Array } from '../memory/largeArrays'

/** Whether a row passes. */
export type RowTest = (row: number) => boolean

/**
 * Filters that test a value by its key alone, which span texts can answer
 * from their bytes. "in" compares value keys (valueKey), under which a text
 * meets only the same text and null only null or absent: on texts that is
 * "one_of" its texts and nulls.
 */
export function isKeyFilter(filter: FilterSpec): boolean {
  return filter.operator === 'one_of' || filter.operator === 'none_of' || filter.operator === 'in'
}

/** The filter as a test of rows of the span texts; null for a filter that is not on keys. */
export function spanKeyTest(filter: FilterSpec, spans: SpanTexts): RowTest | null {
  if (!isKeyFilter(filter)) return null
  const parts = keyParts(filter)
  for (let at = 0; at < parts.keys.length; at += KEY_SLICE) classifyKeys(parts, at, Math.min(parts.keys.length, at + KEY_SLICE))
  const table = parts.texts.length === 0 ? null : newKeyTable(parts.texts)
  if (table !== null) {
    fillKeyBytes(table, parts.texts, 0, parts.texts.length)
    insertKeys(table, 0, parts.texts.length)
  }
  return rowTestOf(parts, table, spans)
}

/**
 * As spanKeyTest, its key table made a slice at a time between looks at the
 * clock: a selection of a million values from the list is a million keys.
 */
export async function spanKeyTestOnClock(filter: FilterSpec, spans: SpanTexts, clock: WorkClock): Promise<RowTest | null> {
  if (!isKeyFilter(filter)) return null
  const parts = keyParts(filter)
  // Keys from a value list of texts are all ASCII texts: they are then the texts as they are, not copied.
  let allTexts = true
  for (let at = 0; at < parts.keys.length && allTexts; at += KEY_SLICE) {
    allTexts = allAsciiTexts(parts.keys, at, Math.min(parts.keys.length, at + KEY_SLICE))
    if (clock.due()) await clock.pause()
  }
  if (allTexts) parts.texts = parts.keys as string[]
  for (let at = 0; at < parts.keys.length && !allTexts; at += KEY_SLICE) {
    classifyKeys(parts, at, Math.min(parts.keys.length, at + KEY_SLICE))
    if (clock.due()) await clock.pause()
  }
  let table: KeyTable | null = null
  if (parts.texts.length > 0) {
    // A million keys' lengths are a step of their own: added up a slice at a time.
    const { texts } = parts
    const offsets = largeUint32Array(texts.length + 1)
    for (let at = 0; at < texts.length; at += KEY_SLICE) {
      addLengths(texts, offsets, at, Math.min(texts.length, at + KEY_SLICE))
      if (clock.due()) await clock.pause()
    }
    table = keyTableOf(offsets, texts.length)
  }
  if (table !== null) {
    // Keys go in all over the slots: their memory is first written in order, in slices.
    for (let at = 0; at < table.slots.length; at += KEY_SLICE * 16) {
      table.slots.fill(0, at, at + KEY_SLICE * 16)
      if (clock.due()) await clock.pause()
    }
    for (let at = 0; at < parts.texts.length; at += KEY_SLICE) {
      fillKeyBytes(table, parts.texts, at, Math.min(parts.texts.length, at + KEY_SLICE))
      if (clock.due()) await clock.pause()
    }
    for (let at = 0; at < parts.texts.length; at += KEY_SLICE) {
      insertKeys(table, at, Math.min(parts.texts.length, at + KEY_SLICE))
      if (clock.due()) await clock.pause()
    }
  }
  return rowTestOf(parts, table, spans)
}

/** Keys looked at between looks at the clock. */
const KEY_SLICE = 1 << 14

interface KeyParts {
  keep: boolean
  keys: readonly (FilterKey | undefined)[]
  withNull: boolean
  texts: string[]
}

function keyParts(filter: FilterSpec): KeyParts {
  const keys = Array.isArray(filter.value) ? (filter.value as (FilterKey | undefined)[]) : []
  return { keep: filter.operator !== 'none_of', keys, withNull: false, texts: [] }
}

function allAsciiTexts(keys: readonly (FilterKey | undefined)[], from: number, to: number): boolean {
  for (let i = from; i < to; i++) {
    const key = keys[i]
    if (typeof key !== 'string' || !isAscii(key)) return false
  }
  return true
}

/** Span texts are ASCII: no other key than an ASCII text, or null, holds a row. */
function classifyKeys(parts: KeyParts, from: number, to: number): void {
  for (let i = from; i < to; i++) {
    const key = parts.keys[i]
    if (key === null || key === undefined) parts.withNull = true
    else if (typeof key === 'string' && isAscii(key)) parts.texts.push(key)
  }
}

function rowTestOf(parts: KeyParts, table: KeyTable | null, spans: SpanTexts): RowTest {
  const { keep } = parts
  const { starts, stores, bases } = spans
  const none = NO_TEXT
  const nullPasses = parts.withNull === keep
  if (table === null) return (row) => (starts[row] === none ? nullPasses : !keep)
  // The store of the last row looked at: rows come in file order, store after store.
  let low = 1
  let high = 0
  let store: Uint8Array = new Uint8Array(0)
  return (row) => {
    const at = starts[row] as number
    if (at === none) return nullPasses
    if (at < low || at >= high) {
      const k = storeIndexAt(spans, at)
      store = stores[k] as Uint8Array
      low = bases[k] as number
      high = bases[k + 1] as number
    }
    return holdsBytes(table, store, at - low) === keep
  }
}

function isAscii(text: string): boolean {
  for (let i = 0; i < text.length; i++) if (text.charCodeAt(i) > 0x7f) return false
  return true
}

/** The keys' bytes one after another, and a hash table of them (key number + 1 per slot, 0 empty). */
interface KeyTable {
  bytes: Uint8Array
  offsets: Uint32Array
  slots: Int32Array
}

/** The table's arrays, sized for the texts; filled by fillKeyBytes and insertKeys. */
function newKeyTable(texts: string[]): KeyTable {
  const offsets = largeUint32Array(texts.length + 1)
  addLengths(texts, offsets, 0, texts.length)
  return keyTableOf(offsets, texts.length)
}

/** Where keys from … to−1 end, each after the one before. */
function addLengths(texts: string[], offsets: Uint32Array, from: number, to: number): void {
  for (let i = from; i < to; i++) offsets[i + 1] = (offsets[i] as number) + (texts[i] as string).length
}

function keyTableOf(offsets: Uint32Array, count: number): KeyTable {
  let size = 4
  while (size < count * 2) size *= 2
  return { bytes: largeUint8Array(offsets[count] as number), offsets, slots: largeArray(Int32Array, size) }
}

function fillKeyBytes(table: KeyTable, texts: string[], from: number, to: number): void {
  const { bytes, offsets } = table
  for (let i = from; i < to; i++) {
    const text = texts[i] as string
    const at = offsets[i] as number
    for (let q = 0; q < text.length; q++) bytes[at + q] = text.charCodeAt(q)
  }
}

function insertKeys(table: KeyTable, from: number, to: number): void {
  const { bytes, offsets, slots } = table
  const mask = slots.length - 1
  for (let i = from; i < to; i++) {
    const start = offsets[i] as number
    let s = hashBytes(bytes, start, (offsets[i + 1] as number) - start) & mask
    while (slots[s] !== 0) s = (s + 1) & mask
    slots[s] = i + 1
  }
}

/**
 * FNV-1a over the bytes, seeded with their length, then mixed: the table
 * takes the low bits, which FNV alone leaves depending on the low bits of
 * each byte only, and texts that differ in a digit or two crowd together.
 */
function hashBytes(bytes: Uint8Array, start: number, length: number): number {
  let hash = 0x811c9dc5 ^ length
  for (let q = start; q < start + length; q++) hash = Math.imul(hash ^ (bytes[q] as number), 0x01000193)
  hash = Math.imul(hash ^ (hash >>> 16), 0x85ebca6b)
  hash = Math.imul(hash ^ (hash >>> 13), 0xc2b2ae35)
  return (hash ^ (hash >>> 16)) >>> 0
}

/** Whether the text at `local` of `store` (its length in the 4 bytes before) is one of the keys. */
function holdsBytes(table: KeyTable, store: Uint8Array, local: number): boolean {
  const length = ((store[local - 4] as number) | ((store[local - 3] as number) << 8) | ((store[local - 2] as number) << 16) | ((store[local - 1] as number) << 24)) >>> 0
  const { bytes, offsets, slots } = table
  const mask = slots.length - 1
  for (let s = hashBytes(store, local, length) & mask; slots[s] !== 0; s = (s + 1) & mask) {
    const key = (slots[s] as number) - 1
    const start = offsets[key] as number
    if ((offsets[key + 1] as number) - start !== length) continue
    let q = 0
    while (q < length && bytes[start + q] === store[local + q]) q++
    if (q === length) return true
  }
  return false
}
