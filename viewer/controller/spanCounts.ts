// The distinct texts of a column kept as bytes (span texts), counted in a hash
// table of their bytes: no text is made for any row.

import { NO_TEXT, storeIndexAt } from '../access/spanTexts'
import type { SpanTexts } from '../access/spanTexts'
import { largeArray, largeUint32Array, largeUint8Array } from '../memory/largeArrays'
import type { WorkClock } from './workClock'

/** Distinct values in first-met order: the first row holding each, and how many rows hold it. */
export interface TableEntries {
  size: number
  rows: Uint32Array
  counts: Uint32Array
}

/** Rows per look at the clock. */
const SLICE = 1 << 14
const FIRST_CAPACITY = 1 << 10

interface SpanTable {
  /** Entry number + 1 per slot, 0 for an empty slot; a power of two long. */
  slots: Int32Array
  entries: TableEntries
  hashes: Uint32Array
  /** Where each entry's bytes lie: its store and the offset in it. */
  stores: Uint32Array
  locals: Uint32Array
  /** The entry of null rows, −1 before the first. */
  nullEntry: number
  /** Where rows met lately start, and their entries: a row starting at the same place is the same text. */
  placeAt: Int32Array
  placeEntry: Uint32Array
}

/** Places remembered: a power of two. */
const PLACES = 1 << 8

/**
 * Counts the texts of `spans` by their bytes; null as soon as more than
 * `limit` values are distinct (null being one of them).
 */
export async function countSpans(spans: SpanTexts, clock: WorkClock, limit: number): Promise<TableEntries | null> {
  const table = createTable(Math.min(FIRST_CAPACITY, Math.max(1, limit)))
  for (let start = 0; start < spans.length; start += SLICE) {
    const end = Math.min(spans.length, start + SLICE)
    if (countSlice(table, spans, start, end, limit) < end) return null
    if (clock.due()) await clock.pause()
  }
  const { size, rows, counts } = table.entries
  return { size, rows: rows.subarray(0, size), counts: counts.subarray(0, size) }
}

/**
 * Each row's entry (numbered in first-met order, null rows one entry too)
 * and how many distinct values there are; null as soon as more than
 * `limit` are distinct. Entries take a byte a row while there are at most
 * 256 (ten million rows then write 10 MB rather than 40 MB of new memory).
 */
export async function spanEntryIds(spans: SpanTexts, clock: WorkClock, limit: number): Promise<{ ids: Uint8Array | Uint32Array; size: number } | null> {
  const table = createTable(Math.min(FIRST_CAPACITY, Math.max(1, limit)))
  let ids: Uint8Array | Uint32Array = largeUint8Array(spans.length)
  for (let start = 0; start < spans.length; ) {
    const end = Math.min(spans.length, start + SLICE)
    const bytes = ids instanceof Uint8Array
    const stop = countSlice(table, spans, start, end, bytes ? Math.min(limit, BYTE_IDS) : limit, ids)
    if (stop < end) {
      if (!bytes || table.entries.size >= limit) return null
      // The 257th value: the rows so far into a wider array, and on from the row that met it.
      const wider = largeUint32Array(spans.length)
      for (let i = 0; i < stop; i++) wider[i] = ids[i] as number
      ids = wider
      start = stop
      continue
    }
    start = end
    if (clock.due()) await clock.pause()
  }
  return { ids, size: table.entries.size }
}

/** Entries a byte per row can number. */
const BYTE_IDS = 256

function createTable(capacity: number): SpanTable {
  return {
    slots: largeArray(Int32Array, capacity * 2),
    entries: { size: 0, rows: largeUint32Array(capacity), counts: largeUint32Array(capacity) },
    hashes: largeUint32Array(capacity),
    stores: largeUint32Array(capacity),
    locals: largeUint32Array(capacity),
    nullEntry: -1,
    placeAt: new Int32Array(PLACES).fill(-1),
    placeEntry: new Uint32Array(PLACES),
  }
}

/** Doubles the entry lists and the slots, placing every entry again. */
function grow(table: SpanTable): void {
  const capacity = table.hashes.length * 2
  const widen = (old: Uint32Array) => {
    const next = largeUint32Array(capacity)
    next.set(old)
    return next
  }
  table.entries.rows = widen(table.entries.rows)
  table.entries.counts = widen(table.entries.counts)
  table.hashes = widen(table.hashes)
  table.stores = widen(table.stores)
  table.locals = widen(table.locals)
  const slots = largeArray(Int32Array, capacity * 2)
  const mask = slots.length - 1
  const { hashes, nullEntry } = table
  for (let e = 0; e < table.entries.size; e++) {
    if (e === nullEntry) continue
    let s = (hashes[e] as number) & mask
    while (slots[s] !== 0) s = (s + 1) & mask
    slots[s] = e + 1
  }
  table.slots = slots
}

/**
 * Counts rows from … to−1, writing their entries into `ids` when given;
 * gives the row it stopped at: `to`, or the first row whose value would be
 * entry number `limit` (rows before it counted).
 */
function countSlice(table: SpanTable, spans: SpanTexts, from: number, to: number, limit: number, ids?: Uint8Array | Uint32Array): number {
  const { starts, stores, bases } = spans
  const entries = table.entries
  // Imported constants as locals: unbundled modules look them up on every use.
  const none = NO_TEXT
  const { placeAt, placeEntry } = table
  let low = 1
  let high = 0
  let k = 0
  let store: Uint8Array = new Uint8Array(0)
  for (let i = from; i < to; i++) {
    const at = starts[i] as number
    if (at === none) {
      if (table.nullEntry >= 0) {
        entries.counts[table.nullEntry]!++
        if (ids !== undefined) ids[i] = table.nullEntry
        continue
      }
      if (entries.size >= limit) return i
      if (entries.size === table.hashes.length) grow(table)
      table.nullEntry = entries.size
      if (ids !== undefined) ids[i] = entries.size
      entries.rows[entries.size] = i
      entries.counts[entries.size++] = 1
      continue
    }
    // Rows sharing bytes (lists met before, see listSortSpans) are one entry, found by where they start.
    const place = (at ^ (at >>> 12)) & (PLACES - 1)
    if (placeAt[place] === at) {
      const e = placeEntry[place] as number
      entries.counts[e]!++
      if (ids !== undefined) ids[i] = e
      continue
    }
    if (at < low || at >= high) {
      k = storeIndexAt(spans, at)
      store = stores[k] as Uint8Array
      low = bases[k] as number
      high = bases[k + 1] as number
    }
    const local = at - low
    const length = ((store[local - 4] as number) | ((store[local - 3] as number) << 8) | ((store[local - 2] as number) << 16) | ((store[local - 1] as number) << 24)) >>> 0
    // FNV-1a over the bytes, mixed so that the low bits the table takes depend on every bit.
    let hash = 0x811c9dc5 ^ length
    for (let q = local; q < local + length; q++) hash = Math.imul(hash ^ (store[q] as number), 0x01000193)
    hash = Math.imul(hash ^ (hash >>> 16), 0x85ebca6b)
    hash = Math.imul(hash ^ (hash >>> 13), 0xc2b2ae35)
    hash = (hash ^ (hash >>> 16)) >>> 0
    let slots = table.slots
    let mask = slots.length - 1
    let s = hash & mask
    let found = -1
    for (let slot = slots[s] as number; slot !== 0; slot = slots[s] as number) {
      const e = slot - 1
      if (table.hashes[e] === hash && sameBytes(stores[table.stores[e] as number] as Uint8Array, table.locals[e] as number, store, local, length)) {
        found = e
        break
      }
      s = (s + 1) & mask
    }
    if (found >= 0) {
      entries.counts[found]!++
      if (ids !== undefined) ids[i] = found
      placeAt[place] = at
      placeEntry[place] = found
      continue
    }
    if (entries.size >= limit) return i
    if (entries.size === table.hashes.length) {
      grow(table)
      slots = table.slots
      mask = slots.length - 1
      s = hash & mask
      while (slots[s] !== 0) s = (s + 1) & mask
    }
    const e = entries.size++
    if (ids !== undefined) ids[i] = e
    slots[s] = e + 1
    table.hashes[e] = hash
    table.stores[e] = k
    table.locals[e] = local
    entries.rows[e] = i
    entries.counts[e] = 1
    placeAt[place] = at
    placeEntry[place] = e
  }
  return to
}

/** Whether the text at `local` of `store` is the `length` bytes at `otherLocal` of `other`. */
function sameBytes(store: Uint8Array, local: number, other: Uint8Array, otherLocal: number, length: number): boolean {
  const stored = ((store[local - 4] as number) | ((store[local - 3] as number) << 8) | ((store[local - 2] as number) << 16) | ((store[local - 1] as number) << 24)) >>> 0
  if (stored !== length) return false
  for (let q = 0; q < length; q++) if (store[local + q] !== other[otherLocal + q]) return false
  return true
}
