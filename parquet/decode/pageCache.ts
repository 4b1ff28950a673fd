// Decompressed pages kept between window reads of one file. DuckDB writes a
// row group's column as one page of up to a million rows, so every window
// inside it would otherwise decompress the page from its start again: with
// the pages kept, scrolling through a row group decompresses each page once.
//
// Entries are keyed by the file offset of the page body and may hold only the
// start of a page; the least recently used go first past the byte limit.

export interface PageCache {
  pages: Map<number, Uint8Array>
  bytes: number
  limit: number
  /** Chunk start offsets whose pages have been kept: their reads may begin with the headers alone. */
  chunks: Set<number>
}

export const PAGE_CACHE_BYTES = 96 * 1024 * 1024

const caches = new WeakMap<object, PageCache>()

/** The cache of one byte source, made on first use and dropped with the source. */
export function pageCacheFor(file: object): PageCache {
  let cache = caches.get(file)
  if (!cache) {
    cache = { pages: new Map(), bytes: 0, limit: PAGE_CACHE_BYTES, chunks: new Set() }
    caches.set(file, cache)
  }
  return cache
}

/** The first `length` bytes of the page whose body starts at `offset`, when kept. */
export function keptPageStart(cache: PageCache, offset: number, length: number): Uint8Array | undefined {
  const page = cache.pages.get(offset)
  if (!page || page.length < length) return undefined
  cache.pages.delete(offset)
  cache.pages.set(offset, page)
  return page.length === length ? page : page.subarray(0, length)
}

/** Keeps `bytes` as the start of the page at `offset`, replacing a shorter start. */
export function keepPageStart(cache: PageCache, offset: number, bytes: Uint8Array): void {
  if (bytes.length > cache.limit) return
  const previous = cache.pages.get(offset)
  if (previous) {
    if (previous.length >= bytes.length) return
    cache.pages.delete(offset)
    cache.bytes -= previous.length
  }
  cache.pages.set(offset, bytes)
  cache.bytes += bytes.length
  for (const [key, page] of cache.pages) {
    if (cache.bytes <= cache.limit) break
    cache.pages.delete(key)
    cache.bytes -= page.length
  }
}
