// Caching wrapper: a source under `minSize` is read whole once; a larger one
// remembers the ranges fetched, pending results included, so concurrent
// requests for one range share one fetch. Finished ranges beyond `maxBytes`
// are let go, least recently asked for first: remembering every range of a
// multi-gigabyte file that is scrolled or sorted through would end up holding
// the whole file. Failures and pending fetches are never let go. Given a
// memory budget, finished ranges count against it instead, beside the file's
// other caches, and go when it lets them go.

import { attachBudget, budgetOf, charge, dropOnBudget, touch } from '../memoryBudget'
import type { BudgetEntry, MemoryBudget } from '../memoryBudget'
import type { AsyncBuffer } from '../types'

/** Also the default first footer read of the metadata reader: 2^19 bytes. */
export const footerFetchSize = 524288

export interface CachingOptions {
  minSize?: number
  /** Bytes of finished ranges kept at most; 256 MiB when absent. */
  maxBytes?: number
  /** Counts finished ranges against this budget (and its limit) instead of `maxBytes`. */
  budget?: MemoryBudget
}

export const CACHE_MAX_BYTES = 256 * 1024 * 1024

type SliceResult = ArrayBuffer | Promise<ArrayBuffer>

export function cachingByteSource(source: AsyncBuffer, options?: CachingOptions): AsyncBuffer {
  const minSize = options?.minSize ?? footerFetchSize
  const { byteLength } = source

  if (byteLength < minSize) {
    const whole = settle(() => source.slice(0, byteLength))
    return {
      byteLength,
      slice: (start, end) => whole.then((buffer) => buffer.slice(start, end)),
    }
  }

  const maxBytes = options?.maxBytes ?? CACHE_MAX_BYTES
  const budget = options?.budget
  // Map order is the order of last use.
  const cache = new Map<string, SliceResult>()
  const sizes = new Map<string, number>()
  const counted = new Map<string, BudgetEntry>()
  let total = 0
  const finished = (key: string, result: SliceResult, buffer: ArrayBuffer): void => {
    if (cache.get(key) !== result) return
    if (budget !== undefined) {
      const entry = charge(budget, buffer.byteLength, () => {
        counted.delete(key)
        cache.delete(key)
      }, false, true)
      if (entry === undefined) cache.delete(key)
      else counted.set(key, entry)
      return
    }
    sizes.set(key, buffer.byteLength)
    total += buffer.byteLength
    for (const [oldest] of cache) {
      if (total <= maxBytes) break
      const size = sizes.get(oldest)
      if (size === undefined || oldest === key) continue
      cache.delete(oldest)
      sizes.delete(oldest)
      total -= size
    }
  }
  return {
    byteLength,
    slice(start, end) {
      const key = rangeCacheKey(start, end, byteLength)
      const cached = cache.get(key)
      if (cached !== undefined) {
        cache.delete(key)
        cache.set(key, cached)
        const entry = counted.get(key)
        if (budget !== undefined && entry !== undefined) touch(budget, entry)
        return cached
      }
      let result: SliceResult
      try {
        result = source.slice(start, end)
      } catch (error) {
        // Kept like an asynchronous failure: the same range fails the same way again.
        cache.set(key, handled(Promise.reject(error)))
        throw error
      }
      cache.set(key, result)
      if (typeof (result as Promise<ArrayBuffer>).then === 'function') {
        const pending = result as Promise<ArrayBuffer>
        pending.then((buffer) => finished(key, pending, buffer), () => {})
      } else {
        finished(key, result, result as ArrayBuffer)
      }
      return result
    },
  }
}

/** The cache key of a range: "start,end", with suffix and open ranges resolved against `size`. */
export function rangeCacheKey(start: number, end: number | undefined, size: number | undefined): string {
  if (start < 0) {
    if (end !== undefined) throw new Error(`invalid suffix range [${start}, ${end}]`)
    return size === undefined ? `${start},` : `${size + start},${size}`
  }
  if (end !== undefined) {
    if (start > end) throw new Error(`invalid empty range [${start}, ${end}]`)
    return `${start},${end}`
  }
  return size === undefined ? `${start},` : `${start},${size}`
}

const sharedWrappers = new WeakMap<AsyncBuffer, AsyncBuffer>()

/**
 * The one caching wrapper of a source, made on first use; held weakly by the
 * source. With a budget attached to the source (see attachBudget), the
 * wrapper counts against it and is forgotten when the budget closes; after
 * that the source is read through as it is, keeping nothing.
 */
export function cachedSourceFor(source: AsyncBuffer): AsyncBuffer {
  let wrapper = sharedWrappers.get(source)
  if (!wrapper) {
    const budget = budgetOf(source)
    if (budget?.closed) return source
    wrapper = cachingByteSource(source, { budget })
    sharedWrappers.set(source, wrapper)
    const made = wrapper
    const forget = () => {
      if (sharedWrappers.get(source) === made) sharedWrappers.delete(source)
    }
    if (budget !== undefined) {
      // The caches keyed by the wrapper (decompressed pages) count against the same budget.
      attachBudget(wrapper, budget)
      budget.onClose.push(forget)
    } else {
      dropOnBudget(source, forget)
    }
  }
  return wrapper
}

// Starts the read now and turns a synchronous throw into a failed result.
function settle(read: () => SliceResult): Promise<ArrayBuffer> {
  let result: Promise<ArrayBuffer>
  try {
    result = Promise.resolve(read())
  } catch (error) {
    result = Promise.reject(error)
  }
  return handled(result)
}

// Marks a result as observed so that a read nobody asks for again is not
// reported as an unhandled rejection; whoever awaits it still sees the error.
export function handled<T>(promise: Promise<T>): Promise<T> {
  promise.catch(() => {})
  return promise
}
