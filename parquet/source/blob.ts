import type { AsyncBuffer } from '../types'

/** A source over a local file object (a dropped file); slices are read asynchronously. */
export function blobByteSource(file: Blob): AsyncBuffer {
  return {
    byteLength: file.size,
    slice: (start, end) => file.slice(start, end).arrayBuffer(),
  }
}
