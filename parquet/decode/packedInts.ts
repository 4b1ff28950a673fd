// Small unsigned integers kept at their bit width, least significant bit
// first as in bitpack.ts: the levels and dictionary indices of pages kept for
// picking rows. The rows of a sorted view come from every row group at once,
// so every group's kept pages must fit the file's memory budget together: a
// list page's 1- and 2-bit levels take an eighth and a quarter of the bytes
// they take one a byte, a page of 10-bit indices five eighths of its 16-bit array.
// Any value is read back in a few steps, from the 4-byte window it starts in.

/** `length` values of `width` bits (0..25); `bytes` has 4 bytes to spare, so every window lies inside it. */
export interface PackedInts {
  readonly bytes: Uint8Array
  readonly width: number
  readonly length: number
}

/** Widest values that a 4-byte window starting at any bit of a byte holds whole. */
export const MOST_PACKED_BITS = 25

export const NO_PACKED_INTS: PackedInts = { bytes: new Uint8Array(4), width: 0, length: 0 }

/** The values packed at `width` bits; each must be below 2 ** width. */
export function packInts(values: ArrayLike<number>, width: number): PackedInts {
  if (width < 0 || width > MOST_PACKED_BITS) throw new Error(`parquet cannot pack values of ${width} bits`)
  const length = values.length
  const bytes = new Uint8Array(Math.ceil((length * width) / 32) * 4 + 4)
  if (width === 0) return { bytes, width, length }
  // Written a 32-bit word at a time: a byte at a time took twice as long as decoding the page.
  const words = new DataView(bytes.buffer)
  let out = 0
  let held = 0
  let bits = 0
  for (let i = 0; i < length; i++) {
    const value = values[i] as number
    held |= value << bits
    bits += width
    if (bits >= 32) {
      words.setUint32(out, held, true)
      out += 4
      bits -= 32
      // The value's bits that did not fit the word begin the next one.
      held = bits > 0 ? value >>> (width - bits) : 0
    }
  }
  if (bits > 0) words.setUint32(out, held, true)
  return { bytes, width, length }
}

/** Value i (0 ≤ i < length). */
export function packedAt(packed: PackedInts, i: number): number {
  const { width, bytes } = packed
  if (width === 0) return 0
  const bit = i * width
  const at = bit >>> 3
  const word = bytes[at]! | (bytes[at + 1]! << 8) | (bytes[at + 2]! << 16) | (bytes[at + 3]! << 24)
  return (word >>> (bit & 7)) & (0xffffffff >>> (32 - width))
}

/** How many of values [start, end) equal `value`. */
export function countPacked(packed: PackedInts, value: number, start: number, end: number): number {
  let n = 0
  for (let i = start; i < end; i++) if (packedAt(packed, i) === value) n++
  return n
}

/** The bytes a packed list keeps. */
export function packedBytes(packed: PackedInts): number {
  return packed.bytes.byteLength
}
