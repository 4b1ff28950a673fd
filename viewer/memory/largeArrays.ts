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

/** A zeroed Uint32Array of `length` items; large ones on fresh memory. */
export function largeUint32Array(length: number): Uint32Array {
  const buffer = freshBuffer(length * 4)
  return buffer === undefined ? new Uint32Array(length) : new Uint32Array(buffer, 0, length)
}

/** A zeroed Uint8Array of `length` items; large ones on fresh memory. */
export function largeUint8Array(length: number): Uint8Array {
  const buffer = freshBuffer(length)
  return buffer === undefined ? new Uint8Array(length) : new Uint8Array(buffer, 0, length)
}
