// Large typed arrays on memory the system hands out untouched.
//
// A new typed array of tens of MB may reuse memory the engine had freed, and
// the web view's engine then zeroes all of it at once: 40 MB stopped the page
// for 0.3–0.4 s in one piece (measured in the program's window), where fresh
// pages are zeroed by the system one page at a time, as the work first writes
// them, spread over its slices. A WebAssembly memory is always fresh pages,
// and views of it read and write at the speed of any typed array.

/** Smaller arrays are cheap to zero at once. */
const LARGE_BYTES = 4 << 20
const WASM_PAGE = 1 << 16

function freshBuffer(bytes: number): ArrayBuffer | undefined {
  if (bytes < LARGE_BYTES || typeof WebAssembly === 'undefined') return undefined
  try {
    return new WebAssembly.Memory({ initial: Math.ceil(bytes / WASM_PAGE) }).buffer
  } catch {
    // Beyond what one such memory may hold (4 GiB), or refused: an ordinary buffer.
    return undefined
  }
}

interface ArrayType<T> {
  new (length: number): T
  new (buffer: ArrayBuffer, byteOffset: number, length: number): T
  readonly BYTES_PER_ELEMENT: number
}

/** A zeroed typed array of `length` items; large ones on fresh memory. */
export function largeArray<T>(type: ArrayType<T>, length: number): T {
  const buffer = freshBuffer(length * type.BYTES_PER_ELEMENT)
  return buffer === undefined ? new type(length) : new type(buffer, 0, length)
}

export const largeUint32Array = (length: number): Uint32Array => largeArray(Uint32Array, length)
export const largeUint8Array = (length: number): Uint8Array => largeArray(Uint8Array, length)
