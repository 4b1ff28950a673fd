// Buffers reused from page to page while a chunk is decoded in one go.

// Writing memory for the first time can cost many times a second write of the
// same memory, so a page's temporary bytes go where the last page's went.

/**
 * A buffer larger than this is not kept after the page that needed it: kept
 * buffers live outside any file's memory budget, and the usual page is about 1 MiB.
 */
const KEPT_BYTES = 1 << 22

export interface Scratch {
  buffer: ArrayBuffer
}

const made: Scratch[] = []

export function createScratch(): Scratch {
  const scratch = { buffer: new ArrayBuffer(0) }
  made.push(scratch)
  return scratch
}

/**
 * Lets every scratch buffer go, as when a file is closed. A decode under way
 * keeps the buffer it holds; its next page takes a new one.
 */
export function releaseScratches(): void {
  for (const scratch of made) scratch.buffer = new ArrayBuffer(0)
}

/**
 * `length` bytes of the scratch, valid until its next use; grown when too
 * short. Callers check a declared length before asking for it.
 */
export function scratchBytes(scratch: Scratch, length: number): Uint8Array {
  if (length > KEPT_BYTES) return new Uint8Array(length)
  if (scratch.buffer.byteLength < length) scratch.buffer = new ArrayBuffer(Math.ceil(length / 65536) * 65536)
  return new Uint8Array(scratch.buffer, 0, length)
}

/** `length` 32-bit words of the scratch, as scratchBytes. */
export function scratchWords(scratch: Scratch, length: number): Uint32Array {
  const bytes = scratchBytes(scratch, length * 4)
  return new Uint32Array(bytes.buffer, bytes.byteOffset, length)
}
