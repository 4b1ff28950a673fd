// Decompressed pages kept between window reads of one file. DuckDB writes a
// row group's column as one page of up to a million rows, so every window
// inside it would otherwise decompress the page from its start again: with
// the pages kept, scrolling through a row group decompresses each page once.
//
// Entries are keyed by the file offset of the page body: its decompressed
// bytes (possibly only the start of the page) and forms decoded further
// (index pages, converted dictionaries). The least recently used entries go
// first past the byte limit. Given a memory budget (the source's, see
// attachBudget), entries also count against it beside the file's other caches
// and go when it lets them go.

import { budgetOf, charge, release, touch } from '../memoryBudget'
import type { BudgetEntry, MemoryBudget } from '../memoryBudget'

/** Entries of one kind of bulk, least recently used first, within a byte limit. */
export interface PagePool {
  entries: Map<string, { value: unknown; bytes: number; counted?: BudgetEntry }>
  bytes: number
  limit: number
}

/**
 * Page bytes (decompressed starts, compressed bodies) and what was worked
 * out from pages (decoded index pages, dictionaries, restart points, value
 * offsets) are kept apart: the rows of a sorted view come from every row
 * group at once, and one least-recently-used list over both would push out
 * the small worked-out forms, costly to make again, with the bytes, which a
 * window can fetch again in part.
 */
export interface PageCache {
  bulk: PagePool
  worked: PagePool
  /** Chunk start offsets whose pages have been kept: their reads may begin with the headers alone. */
  chunks: Set<number>
  /** First looks at column chunks under way, by chunk start: a second read of the chunk waits for their kept forms. */
  visits: Map<number, Promise<void>>
  budget?: MemoryBudget
}

// Compressed bodies are mostly the very buffers the viewer's caching source
// keeps of the chunks it fetched (up to 256 MiB), so keeping them as long
// costs little more memory.
export const PAGE_CACHE_BYTES = 256 * 1024 * 1024
export const WORKED_CACHE_BYTES = 128 * 1024 * 1024

const caches = new WeakMap<object, PageCache>()

/**
 * The cache of one byte source, made on first use and dropped with the
 * source, or when the source's budget closes (a read still under way then
 * gets a cache of its own that keeps nothing).
 */
export function pageCacheFor(file: object): PageCache {
  let cache = caches.get(file)
  if (!cache) {
    const budget = budgetOf(file)
    cache = {
      bulk: { entries: new Map(), bytes: 0, limit: PAGE_CACHE_BYTES },
      worked: { entries: new Map(), bytes: 0, limit: WORKED_CACHE_BYTES },
      chunks: new Set(),
      visits: new Map(),
      budget,
    }
    if (budget?.closed) return cache
    caches.set(file, cache)
    budget?.onClose.push(() => caches.delete(file))
  }
  return cache
}

/** Bytes kept by the cache, both pools together. */
export function pageCacheBytes(cache: PageCache): number {
  return cache.bulk.bytes + cache.worked.bytes
}

const BYTES = 'bytes'
const BULK_KINDS = new Set([BYTES, 'body', 'head'])

function poolOf(cache: PageCache, kind: string): PagePool {
  return BULK_KINDS.has(kind) ? cache.bulk : cache.worked
}

/** The first `length` bytes of the page whose body starts at `offset`, when kept. */
export function keptPageStart(cache: PageCache, offset: number, length: number): Uint8Array | undefined {
  const page = keptDecoded<Uint8Array>(cache, BYTES, offset)
  if (!page || page.length < length) return undefined
  return page.length === length ? page : page.subarray(0, length)
}

/** The length of the kept start of the page at `offset`; 0 when none is kept. */
export function keptPageLength(cache: PageCache, offset: number): number {
  const entry = cache.bulk.entries.get(`${BYTES}:${offset}`)
  return entry ? (entry.value as Uint8Array).length : 0
}

/**
 * Keeps `bytes` as the start of the page at `offset`, unless a start as long
 * is kept. Counted as the buffer it lies in, which it keeps alive whole.
 */
export function keepPageStart(cache: PageCache, offset: number, bytes: Uint8Array): void {
  if (keptPageLength(cache, offset) >= bytes.length) return
  keepDecoded(cache, BYTES, offset, bytes, Math.max(bytes.length, bytes.buffer.byteLength))
}

/** A form of `kind` of the page at `offset`, when kept. */
export function keptDecoded<T>(cache: PageCache, kind: string, offset: number): T | undefined {
  const { entries } = poolOf(cache, kind)
  const key = `${kind}:${offset}`
  const entry = entries.get(key)
  if (!entry) return undefined
  entries.delete(key)
  entries.set(key, entry)
  if (cache.budget !== undefined && entry.counted !== undefined) touch(cache.budget, entry.counted)
  return entry.value as T
}

/** Keeps a form of `kind` of the page at `offset`, counted as `bytes`. */
export function keepDecoded(cache: PageCache, kind: string, offset: number, value: unknown, bytes: number): void {
  const pool = poolOf(cache, kind)
  const { budget } = cache
  if (bytes > pool.limit || budget?.closed) return
  const key = `${kind}:${offset}`
  const previous = pool.entries.get(key)
  if (previous) forget(cache, pool, key, previous)
  const kept: { value: unknown; bytes: number; counted?: BudgetEntry } = { value, bytes }
  pool.entries.set(key, kept)
  pool.bytes += bytes
  for (const [oldest, entry] of pool.entries) {
    if (pool.bytes <= pool.limit) break
    forget(cache, pool, oldest, entry)
  }
  if (budget !== undefined && pool.entries.get(key) === kept) {
    kept.counted = charge(budget, bytes, () => {
      if (pool.entries.get(key) !== kept) return
      pool.entries.delete(key)
      pool.bytes -= kept.bytes
    }, false, pool === cache.bulk)
  }
}

function forget(cache: PageCache, pool: PagePool, key: string, entry: { bytes: number; counted?: BudgetEntry }): void {
  pool.entries.delete(key)
  pool.bytes -= entry.bytes
  if (cache.budget !== undefined && entry.counted !== undefined) release(cache.budget, entry.counted)
}
