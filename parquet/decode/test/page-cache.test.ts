import { describe, expect, it } from 'vitest'
import { keepDecoded, keepPageStart, keptDecoded, keptPageStart, pageCacheFor } from '../pageCache'

describe('kept pages', () => {
  it('gives the start of a kept page, keeps the longest start, and drops the least recently used past the limit', () => {
    const cache = pageCacheFor({})
    cache.bulk.limit = 100
    keepPageStart(cache, 10, new Uint8Array(40).fill(1))
    keepPageStart(cache, 10, new Uint8Array(20).fill(2)) // shorter: ignored
    expect(keptPageStart(cache, 10, 30)).toEqual(new Uint8Array(30).fill(1))
    expect(keptPageStart(cache, 10, 41)).toBeUndefined()
    keepPageStart(cache, 20, new Uint8Array(50).fill(3))
    keptPageStart(cache, 10, 1) // 10 is now the most recently used
    keepPageStart(cache, 30, new Uint8Array(30).fill(4))
    expect(cache.bulk.bytes).toBe(70)
    expect(keptPageStart(cache, 20, 1)).toBeUndefined()
    expect(keptPageStart(cache, 10, 40)).toHaveLength(40)
    keepPageStart(cache, 40, new Uint8Array(101)) // larger than the whole cache
    expect(cache.bulk.bytes).toBe(70)
  })

  it('keeps worked-out forms apart from page bytes, each least recently used first within its limit', () => {
    const cache = pageCacheFor({})
    cache.bulk.limit = 100
    cache.worked.limit = 100
    keepDecoded(cache, 'indices', 1, 'decoded', 40)
    keepDecoded(cache, 'indices', 2, 'other', 40)
    // bytes past the bulk limit push out bytes, never worked-out forms
    keepPageStart(cache, 1, new Uint8Array(60))
    keepDecoded(cache, 'body', 2, new Uint8Array(60), 60)
    expect(keptPageStart(cache, 1, 1)).toBeUndefined()
    expect(keptDecoded(cache, 'indices', 1)).toBe('decoded')
    keepDecoded(cache, 'indices', 3, 'third', 40)
    expect(keptDecoded(cache, 'indices', 2)).toBeUndefined()
    expect(keptDecoded(cache, 'indices', 1)).toBe('decoded')
    expect([cache.bulk.bytes, cache.worked.bytes]).toEqual([60, 80])
  })

  it('has one cache per source', () => {
    const a = {}
    expect(pageCacheFor(a)).toBe(pageCacheFor(a))
    expect(pageCacheFor(a)).not.toBe(pageCacheFor({}))
  })
})
