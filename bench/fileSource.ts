import type { FileHandle } from 'node:fs/promises'
import type { AsyncBuffer } from '../parquet/types'

/**
 * A file as a byte source by positioned reads, as the host serves files. Each
 * call gives a new source object, so nothing is shared through the reader's
 * per-source caches.
 */
export function fileSource(handle: FileHandle, size: number): AsyncBuffer {
  return {
    byteLength: size,
    async slice(start, end = size) {
      const buffer = new Uint8Array(end - start)
      const { bytesRead } = await handle.read(buffer, 0, buffer.length, start)
      // a full read is handed over as is: copying 30 MB of chunks would cost more than decoding a window
      return bytesRead === buffer.length ? buffer.buffer : buffer.buffer.slice(0, bytesRead)
    },
  }
}
