import { describe, expect, it } from 'vitest'
import {
  blobByteSource,
  cachedSourceFor,
  cachingByteSource,
  memoryByteSource,
  prefetchingByteSource,
  rangeCacheKey,
} from '../source'
import type { AsyncBuffer } from '../types'

const bytesOf = async (result: ArrayBuffer | Promise<ArrayBuffer>) => Array.from(new Uint8Array(await result))

// A source of `length` bytes (byte i = i % 256) that records its calls.
function countingSource(length: number, answer: 'sync' | 'async' = 'async') {
  const calls: [number, number | undefined][] = []
  const data = new Uint8Array(length).map((_, i) => i % 256)
  const source: AsyncBuffer = {
    byteLength: length,
    slice(start, end) {
      calls.push([start, end])
      const bytes = data.slice(start, end).buffer
      return answer === 'sync' ? bytes : Promise.resolve(bytes)
    },
  }
  return { source, calls }
}

const range = (from: number, to: number) => Array.from({ length: to - from }, (_, i) => (from + i) % 256)

describe('memoryByteSource', () => {
  it('answers copies at once, with suffix and clamped offsets', () => {
    const bytes = new Uint8Array([1, 2, 3, 4, 5])
    const source = memoryByteSource(bytes)
    expect(source.byteLength).toBe(5)
    const first = source.slice(1, 3) as ArrayBuffer
    expect(Array.from(new Uint8Array(first))).toEqual([2, 3])
    expect(Array.from(new Uint8Array(source.slice(-2) as ArrayBuffer))).toEqual([4, 5])
    expect(Array.from(new Uint8Array(source.slice(3, 99) as ArrayBuffer))).toEqual([4, 5])
    new Uint8Array(first)[0] = 99
    expect(bytes[1]).toBe(2)
  })

  it('respects the window of a typed-array view', () => {
    const view = new Uint8Array([9, 9, 1, 2, 3, 9]).subarray(2, 5)
    const source = memoryByteSource(view)
    expect(source.byteLength).toBe(3)
    expect(Array.from(new Uint8Array(source.slice(0) as ArrayBuffer))).toEqual([1, 2, 3])
  })
})

describe('blobByteSource', () => {
  it('reads ranges of a file object asynchronously', async () => {
    const source = blobByteSource(new Blob([new Uint8Array([10, 11, 12, 13])]))
    expect(source.byteLength).toBe(4)
    const result = source.slice(1, 3)
    expect(result).toBeInstanceOf(Promise)
    expect(await bytesOf(result)).toEqual([11, 12])
  })
})

describe('rangeCacheKey', () => {
  it.each([
    [92, 100, 100, '92,100'],
    [-8, undefined, 100, '92,100'],
    [-8, undefined, undefined, '-8,'],
    [10, undefined, 100, '10,100'],
    [10, undefined, undefined, '10,'],
    [5, 5, 100, '5,5'],
  ])('(%d, %s, %s) is "%s"', (start, end, size, key) => {
    expect(rangeCacheKey(start, end, size)).toBe(key)
  })

  it.each([
    [-8, 10, 'invalid suffix range [-8, 10]'],
    [20, 10, 'invalid empty range [20, 10]'],
  ])('(%d, %d) fails with "%s"', (start, end, message) => {
    expect(() => rangeCacheKey(start, end, 100)).toThrow(new Error(message))
  })
})

describe('cachingByteSource', () => {
  it('reads a small source whole when made and serves copies of it', async () => {
    const { source, calls } = countingSource(1000)
    const cached = cachingByteSource(source)
    expect(calls).toEqual([[0, 1000]])
    const first = await cached.slice(10, 20)
    const again = await cached.slice(10, 20)
    expect(Array.from(new Uint8Array(first))).toEqual(range(10, 20))
    expect(again).not.toBe(first)
    expect(await bytesOf(cached.slice(-3))).toEqual(range(997, 1000))
    expect(calls).toHaveLength(1)
  })

  it('fails every slice of a small source with the error of its one read', async () => {
    const failure = new Error('disk gone')
    const cached = cachingByteSource({
      byteLength: 10,
      slice: () => {
        throw failure
      },
    })
    await expect(cached.slice(0, 1)).rejects.toBe(failure)
    await expect(cached.slice(2, 3)).rejects.toBe(failure)
  })

  it('shares one inner call per exact range of a large source and fetches sub-ranges anew', async () => {
    const { source, calls } = countingSource(10_000_000)
    const cached = cachingByteSource(source)
    expect(calls).toEqual([])
    const a = cached.slice(100, 200)
    const b = cached.slice(100, 200)
    expect(b).toBe(a) // the pending result itself
    expect(await bytesOf(a)).toEqual(range(100, 200))
    await cached.slice(100, 150)
    await cached.slice(-8)
    await cached.slice(9_999_992, 10_000_000) // same key as the suffix
    expect(calls).toEqual([
      [100, 200],
      [100, 150],
      [-8, undefined],
    ])
  })

  it('honours minSize and keeps a failed range failed', async () => {
    let attempts = 0
    const failure = new Error('timeout')
    const cached = cachingByteSource(
      {
        byteLength: 100,
        slice: () => {
          attempts++
          return Promise.reject(failure)
        },
      },
      { minSize: 10 },
    )
    await expect(cached.slice(0, 5)).rejects.toBe(failure)
    await expect(cached.slice(0, 5)).rejects.toBe(failure)
    expect(attempts).toBe(1)
  })

  it.each(['sync', 'async'] as const)('lets finished ranges go past maxBytes, least recently asked for first (%s source)', async (answer) => {
    const { source, calls } = countingSource(1000, answer)
    const cached = cachingByteSource(source, { minSize: 0, maxBytes: 100 })
    await cached.slice(0, 40)
    await cached.slice(100, 140)
    await cached.slice(0, 40) // now the most recently asked for
    await cached.slice(200, 240) // 120 bytes: 100..140 goes
    expect(calls).toEqual([[0, 40], [100, 140], [200, 240]])
    await cached.slice(0, 40)
    await cached.slice(200, 240)
    expect(calls).toHaveLength(3)
    expect(new Uint8Array(await cached.slice(100, 140))[0]).toBe(100)
    expect(calls).toHaveLength(4)
  })

  it('keeps a failed range past maxBytes: it fails again without a new fetch', async () => {
    let attempts = 0
    const cached = cachingByteSource({
      byteLength: 1000,
      slice(start, end) {
        if (start === 0) {
          attempts++
          return Promise.reject(new Error('disk gone'))
        }
        return Promise.resolve(new ArrayBuffer((end ?? 1000) - start))
      },
    }, { minSize: 0, maxBytes: 50 })
    await expect(cached.slice(0, 10)).rejects.toThrow('disk gone')
    await cached.slice(100, 160)
    await cached.slice(200, 260)
    await expect(cached.slice(0, 10)).rejects.toThrow('disk gone')
    expect(attempts).toBe(1)
  })

  it('rejects malformed ranges of a large source', () => {
    const cached = cachingByteSource(countingSource(100).source, { minSize: 0 })
    expect(() => cached.slice(-5, 10)).toThrow(new Error('invalid suffix range [-5, 10]'))
    expect(() => cached.slice(50, 40)).toThrow(new Error('invalid empty range [50, 40]'))
  })

  it('calls the inner slice detached from its source object', async () => {
    const data = new Uint8Array(2000)
    const source = memoryByteSource(data)
    const cached = cachingByteSource({ byteLength: source.byteLength, slice: source.slice }, { minSize: 1 })
    expect((await cached.slice(0, 2)).byteLength).toBe(2)
  })
})

describe('cachedSourceFor', () => {
  it('gives one wrapper per source object', () => {
    const first = countingSource(600_000)
    const second = countingSource(600_000)
    const wrapper = cachedSourceFor(first.source)
    expect(cachedSourceFor(first.source)).toBe(wrapper)
    expect(cachedSourceFor(second.source)).not.toBe(wrapper)
  })

  it('uses the default minSize of 524288', () => {
    const small = countingSource(524_287)
    const large = countingSource(524_288)
    cachedSourceFor(small.source)
    cachedSourceFor(large.source)
    expect(small.calls).toEqual([[0, 524_287]])
    expect(large.calls).toEqual([])
  })
})

describe('prefetchingByteSource', () => {
  it('starts every planned fetch when made and serves contained requests from them', async () => {
    const { source, calls } = countingSource(1000)
    const plan = {
      fetches: [
        { startByte: 0, endByte: 100 },
        { startByte: 50, endByte: 300 },
      ],
    }
    const prefetched = prefetchingByteSource(source, plan)
    expect(calls).toEqual([
      [0, 100],
      [50, 300],
    ])
    expect(prefetched.byteLength).toBe(1000)
    expect(await bytesOf(prefetched.slice(60, 90))).toEqual(range(60, 90))
    expect(await bytesOf(prefetched.slice(60, 200))).toEqual(range(60, 200))
    expect(await bytesOf(prefetched.slice(250, 400))).toEqual(range(250, 400))
    expect(calls).toEqual([
      [0, 100],
      [50, 300],
      [250, 400],
    ])
  })

  it('returns the kept result itself for an exact request', () => {
    const pending = Promise.resolve(new ArrayBuffer(10))
    const source: AsyncBuffer = { byteLength: 300, slice: () => pending }
    const prefetched = prefetchingByteSource(source, { fetches: [{ startByte: 0, endByte: 10 }] })
    expect(prefetched.slice(0, 10)).toBe(pending)
  })

  it('treats a missing end as the end of the source', async () => {
    const { source, calls } = countingSource(300)
    const prefetched = prefetchingByteSource(source, { fetches: [{ startByte: 0, endByte: 300 }] })
    expect(await bytesOf(prefetched.slice(10))).toEqual(range(10, 300))
    expect(calls).toEqual([[0, 300]])
  })

  it('cuts synchronous answers synchronously', () => {
    const { source } = countingSource(300, 'sync')
    const prefetched = prefetchingByteSource(source, { fetches: [{ startByte: 100, endByte: 200 }] })
    const part = prefetched.slice(110, 112)
    expect(Array.from(new Uint8Array(part as ArrayBuffer))).toEqual([110, 111])
  })

  it('fails only the requests that need a failed fetch', async () => {
    const failure = new Error('reset')
    const source: AsyncBuffer = {
      byteLength: 100,
      slice: (start) => (start === 0 ? Promise.reject(failure) : Promise.resolve(new ArrayBuffer(10))),
    }
    const prefetched = prefetchingByteSource(source, {
      fetches: [
        { startByte: 0, endByte: 10 },
        { startByte: 20, endByte: 30 },
      ],
    })
    await expect(prefetched.slice(2, 4)).rejects.toBe(failure)
    expect((await prefetched.slice(20, 30)).byteLength).toBe(10)
  })
})
