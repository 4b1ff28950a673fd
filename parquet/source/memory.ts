import type { AsyncBuffer } from '../types'

/** A source over bytes held in memory; every slice is a copy, answered at once. */
export function memoryByteSource(buffer: ArrayBuffer | ArrayBufferView): AsyncBuffer {
  const bytes = ArrayBuffer.isView(buffer)
    ? new Uint8Array(buffer.buffer, buffer.byteOffset, buffer.byteLength)
    : new Uint8Array(buffer)
  return {
    byteLength: bytes.byteLength,
    // Uint8Array.slice counts negative offsets from the end and clamps the rest.
    slice: (start, end) => bytes.slice(start, end).buffer,
  }
}
