// Text keys made and looked up by their bytes: a hash table over the keys'
// bytes answers whether a row's text, kept as bytes, or a text is one of
// them, without a string per key.

import { lengthBefore, NO_TEXT, storeIndexAt } from '../access/spanTexts'
import type { SpanTexts } from '../access/spanTexts'
import type { FilterKey, TextKeys } from '../pipeline'
import type { ReadonlyKeys } from '../pipeline/keySet'
import { textKeyAt, textKeyCount } from '../pipeline/textKeys'
import { largeArray, largeUint32Array, largeUint8Array } from '../memory/largeArrays'
import type { WorkClock } from './workClock'

/** The keys and their hash table: key number + 1 per slot, 0 empty. */
export interface TextKeyTable {
  keys: TextKeys
  slots: Int32Array
}

/** Keys between looks at the clock. */
const KEY_SLICE = 1 << 14

/** A made table per keys: the filter and the value list opened on it share one. */
const made = new WeakMap<TextKeys, Int32Array>()

/** The keys' table, made a slice at a time between looks at the clock. */
export async function textKeyTable(keys: TextKeys, clock: WorkClock): Promise<TextKeyTable> {
  return onClock(tableSteps(keys), clock)
}

/** The keys' table, made at once (a few keys). */
export function textKeyTableNow(keys: TextKeys): TextKeyTable {
  return now(tableSteps(keys))
}

/** Work cut into slices: a generator that yields between them and returns the result. */
type Steps<T> = Generator<void, T, void>

async function onClock<T>(steps: Steps<T>, clock: WorkClock): Promise<T> {
  for (;;) {
    const step = steps.next()
    if (step.done === true) return step.value
    if (clock.due()) await clock.pause()
  }
}

function now<T>(steps: Steps<T>): T {
  for (;;) {
    const step = steps.next()
    if (step.done === true) return step.value
  }
}

function* tableSteps(keys: TextKeys): Steps<TextKeyTable> {
  const known = made.get(keys)
  if (known !== undefined) return { keys, slots: known }
  let size = 4
  while (size < keys.count * 2) size *= 2
  const slots = largeArray(Int32Array, size)
  // Keys go in all over the slots: their memory is first written in order, in slices.
  for (let at = 0; at < size; at += KEY_SLICE * 16) {
    slots.fill(0, at, at + KEY_SLICE * 16)
    yield
  }
  const table = { keys, slots }
  for (let at = 0; at < keys.count; at += KEY_SLICE) {
    insertKeys(table, at, Math.min(keys.count, at + KEY_SLICE))
    yield
  }
  made.set(keys, slots)
  return table
}

function insertKeys(table: TextKeyTable, from: number, to: number): void {
  const { slots } = table
  const { bytes, offsets } = table.keys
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
  return mixed(hash)
}

function hashText(text: string): number {
  let hash = 0x811c9dc5 ^ text.length
  for (let q = 0; q < text.length; q++) hash = Math.imul(hash ^ text.charCodeAt(q), 0x01000193)
  return mixed(hash)
}

function mixed(hash: number): number {
  hash = Math.imul(hash ^ (hash >>> 16), 0x85ebca6b)
  hash = Math.imul(hash ^ (hash >>> 13), 0xc2b2ae35)
  return (hash ^ (hash >>> 16)) >>> 0
}

/** Whether the `length` bytes at `local` of `store` are one of the keys' texts. */
export function holdsBytes(table: TextKeyTable, store: Uint8Array, local: number, length: number): boolean {
  const { slots } = table
  const { bytes, offsets } = table.keys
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

/** Whether the key is one of the keys (null by `withNull`; a text of other characters never is). */
export function holdsKey(table: TextKeyTable, key: FilterKey | undefined): boolean {
  if (key === null || key === undefined) return table.keys.withNull
  if (typeof key !== 'string' || !isAscii(key)) return false
  const { slots } = table
  const { bytes, offsets } = table.keys
  const mask = slots.length - 1
  for (let s = hashText(key) & mask; slots[s] !== 0; s = (s + 1) & mask) {
    const k = (slots[s] as number) - 1
    const start = offsets[k] as number
    if ((offsets[k + 1] as number) - start !== key.length) continue
    let q = 0
    while (q < key.length && bytes[start + q] === key.charCodeAt(q)) q++
    if (q === key.length) return true
  }
  return false
}

export function isAscii(text: string): boolean {
  for (let i = 0; i < text.length; i++) if (text.charCodeAt(i) > 0x7f) return false
  return true
}

/**
 * Text keys of a list of keys: null when one is null (or absent), every
 * ASCII text, and nothing of other keys, which no text kept as bytes holds.
 * Made a slice at a time between looks at the clock.
 */
export async function textKeysOfList(list: readonly (FilterKey | undefined)[], clock: WorkClock): Promise<TextKeys> {
  return onClock(listSteps(list), clock)
}

/** As textKeysOfList, at once (a few keys). */
export function textKeysNow(list: readonly (FilterKey | undefined)[]): TextKeys {
  return now(listSteps(list))
}

function* listSteps(list: readonly (FilterKey | undefined)[]): Steps<TextKeys> {
  let withNull = false
  let count = 0
  let length = 0
  for (let at = 0; at < list.length; at += KEY_SLICE) {
    const to = Math.min(list.length, at + KEY_SLICE)
    for (let i = at; i < to; i++) {
      const key = list[i]
      if (key === null || key === undefined) withNull = true
      else if (typeof key === 'string' && isAscii(key)) {
        count++
        length += key.length
      }
    }
    yield
  }
  const builder = textKeysBuilder(count, length)
  for (let at = 0; at < list.length; at += KEY_SLICE) {
    const to = Math.min(list.length, at + KEY_SLICE)
    for (let i = at; i < to; i++) {
      const key = list[i]
      if (typeof key === 'string' && isAscii(key)) addText(builder, key)
    }
    yield
  }
  return builtTextKeys(builder, withNull)
}

/** The keys of `count` texts kept as bytes, item `itemAt(i)` of the spans for the i-th, made a slice at a time. */
export async function textKeysOfSpans(spans: SpanTexts, itemAt: (i: number) => number, count: number, clock: WorkClock): Promise<TextKeys> {
  return onClock(spanSteps(spans, itemAt, count), clock)
}

function* spanSteps(spans: SpanTexts, itemAt: (i: number) => number, count: number): Steps<TextKeys> {
  const { starts, stores, bases } = spans
  // The store of the last text met: a list's neighbours often share one.
  let low = 1
  let high = 0
  let store: Uint8Array = new Uint8Array(0)
  const localOf = (at: number): number => {
    if (at < low || at >= high) {
      const k = storeIndexAt(spans, at)
      store = stores[k] as Uint8Array
      low = bases[k] as number
      high = bases[k + 1] as number
    }
    return at - low
  }
  let withNull = false
  let texts = 0
  let length = 0
  for (let from = 0; from < count; from += KEY_SLICE) {
    const to = Math.min(count, from + KEY_SLICE)
    for (let i = from; i < to; i++) {
      const at = starts[itemAt(i)] as number
      if (at === NO_TEXT) withNull = true
      else {
        const local = localOf(at)
        texts++
        length += lengthBefore(store, local)
      }
    }
    yield
  }
  const builder = textKeysBuilder(texts, length)
  for (let from = 0; from < count; from += KEY_SLICE) {
    const to = Math.min(count, from + KEY_SLICE)
    for (let i = from; i < to; i++) {
      const at = starts[itemAt(i)] as number
      if (at === NO_TEXT) continue
      const local = localOf(at)
      addBytes(builder, store, local, lengthBefore(store, local))
    }
    yield
  }
  return builtTextKeys(builder, withNull)
}

const tableOfSet = new WeakMap<ReadonlyKeys, TextKeyTable>()

/** The keys as a set of keys, looked up by their bytes; written out one by one only when walked. */
export function textKeySet(table: TextKeyTable): ReadonlyKeys {
  const { keys } = table
  const set: ReadonlyKeys = {
    size: textKeyCount(keys),
    has: (key) => holdsKey(table, key),
    *[Symbol.iterator]() {
      for (let i = 0; i < keys.count; i++) yield textKeyAt(keys, i)
      if (keys.withNull) yield null
    },
  }
  tableOfSet.set(set, table)
  return set
}

/** The table behind a set made by textKeySet. */
export function tableOfTextKeySet(set: ReadonlyKeys): TextKeyTable | undefined {
  return tableOfSet.get(set)
}

/**
 * The keys less `removed` and with `added` (both few: a selection's
 * changes), their bytes copied a slice at a time; keys of `added` that are
 * neither ASCII texts nor null are left out, as no text kept as bytes holds them.
 */
export async function changedTextKeys(table: TextKeyTable, removed: readonly FilterKey[], added: readonly FilterKey[], clock: WorkClock): Promise<TextKeys> {
  return onClock(changeSteps(table.keys, removed, added), clock)
}

function* changeSteps(keys: TextKeys, removed: readonly FilterKey[], added: readonly FilterKey[]): Steps<TextKeys> {
  const out = textKeysNow(removed)
  const gone = textKeyTableNow(out)
  const extra = textKeysNow(added)
  const { bytes, offsets } = keys
  let count = extra.count
  let length = extra.bytes.length
  for (let from = 0; from < keys.count; from += KEY_SLICE) {
    const to = Math.min(keys.count, from + KEY_SLICE)
    for (let i = from; i < to; i++) {
      const start = offsets[i] as number
      const size = (offsets[i + 1] as number) - start
      if (out.count === 0 || !holdsBytes(gone, bytes, start, size)) {
        count++
        length += size
      }
    }
    yield
  }
  const builder = textKeysBuilder(count, length)
  for (let from = 0; from < keys.count; from += KEY_SLICE) {
    const to = Math.min(keys.count, from + KEY_SLICE)
    for (let i = from; i < to; i++) {
      const start = offsets[i] as number
      const size = (offsets[i + 1] as number) - start
      if (out.count === 0 || !holdsBytes(gone, bytes, start, size)) addBytes(builder, bytes, start, size)
    }
    yield
  }
  for (let i = 0; i < extra.count; i++) addBytes(builder, extra.bytes, extra.offsets[i] as number, (extra.offsets[i + 1] as number) - (extra.offsets[i] as number))
  return builtTextKeys(builder, (keys.withNull && !out.withNull) || extra.withNull)
}

/** Text keys written one after another into arrays of the size they will fill. */
export interface TextKeysBuilder {
  bytes: Uint8Array
  offsets: Uint32Array
  count: number
}

export function textKeysBuilder(count: number, length: number): TextKeysBuilder {
  return { bytes: largeUint8Array(length), offsets: largeUint32Array(count + 1), count: 0 }
}

export function addText(builder: TextKeysBuilder, text: string): void {
  const { bytes, offsets } = builder
  const at = offsets[builder.count] as number
  for (let q = 0; q < text.length; q++) bytes[at + q] = text.charCodeAt(q)
  offsets[++builder.count] = at + text.length
}

export function addBytes(builder: TextKeysBuilder, store: Uint8Array, local: number, length: number): void {
  const { bytes, offsets } = builder
  const at = offsets[builder.count] as number
  // Keys are short: a loop, where a view per key would be an object per key.
  for (let q = 0; q < length; q++) bytes[at + q] = store[local + q] as number
  offsets[++builder.count] = at + length
}

export function builtTextKeys(builder: TextKeysBuilder, withNull: boolean): TextKeys {
  return { kind: 'text-keys', bytes: builder.bytes, offsets: builder.offsets, count: builder.count, withNull }
}
