// Prefetching wrapper for one read: every planned range is requested when the
// wrapper is made, and the decoders' requests are served from those results.

import type { AsyncBuffer, ByteRange } from '../types'
import { handled } from './caching'

type SliceResult = ArrayBuffer | Promise<ArrayBuffer>

export function prefetchingByteSource(source: AsyncBuffer, plan: { fetches: ByteRange[] }): AsyncBuffer {
  const ranges = plan.fetches
  const results = ranges.map(({ startByte, endByte }): SliceResult => {
    try {
      const result = source.slice(startByte, endByte)
      return isPending(result) ? handled(result) : result
    } catch (error) {
      return handled(Promise.reject(error))
    }
  })
  const { byteLength } = source

  return {
    byteLength,
    slice(start, end = byteLength) {
      const index = ranges.findIndex((range) => range.startByte <= start && end <= range.endByte)
      if (index < 0) return source.slice(start, end)
      const range = ranges[index]!
      const result = results[index]!
      if (range.startByte === start && range.endByte === end) return result
      const from = start - range.startByte
      const to = end - range.startByte
      return isPending(result) ? result.then((buffer) => buffer.slice(from, to)) : result.slice(from, to)
    },
  }
}

function isPending(result: SliceResult): result is Promise<ArrayBuffer> {
  return typeof (result as Promise<ArrayBuffer>).then === 'function'
}
