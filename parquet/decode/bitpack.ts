// Bit-level reading shared by the hybrid and delta decoders. Values are packed
// least significant bit first and run on across byte boundaries:
//
//   width 3, values 1..8:  10001000 11000110 11111010
//                          ^ bit 0 of value 0 is bit 0 of byte 0
//
// Callers check bounds: these functions assume the bytes they are asked for
// exist, and read nothing beyond them except inside the last 32-bit window,
// whose extra bits are masked off.

/** A writable array of small unsigned integers (levels, dictionary indices, deltas). */
export type NumberOutput = number[] | Uint8Array | Uint16Array | Uint32Array | Int32Array

/** Bytes needed by `count` values of `bitWidth` bits. */
export function packedByteLength(count: number, bitWidth: number): number {
  return Math.ceil((count * bitWidth) / 8)
}

/**
 * The unsigned value of `width` (1..32) bits starting at bit `shift` (0..7)
 * of `bytes[byte]`.
 */
export function readBitsAt(bytes: Uint8Array, byte: number, shift: number, width: number): number {
  // Only the bytes the value touches are read: the value may end the buffer.
  const last = byte + ((shift + width - 1) >>> 3)
  let word = bytes[byte]!
  if (last > byte) word |= bytes[byte + 1]! << 8
  if (last > byte + 1) word |= bytes[byte + 2]! << 16
  if (last > byte + 2) word |= bytes[byte + 3]! << 24
  let value = word >>> shift
  if (last > byte + 3) value |= bytes[byte + 4]! << (32 - shift)
  return (value & (0xffffffff >>> (32 - width))) >>> 0
}

/**
 * Unpacks `count` values of `bitWidth` (1..32) bits starting at bit 0 of
 * `bytes[byteOffset]` into `output` from `outOffset`. Reads exactly
 * `packedByteLength(count, bitWidth)` bytes.
 */
export function unpackBits(
  bytes: Uint8Array,
  byteOffset: number,
  bitWidth: number,
  count: number,
  output: NumberOutput,
  outOffset: number,
): void {
  if (bitWidth <= 24) {
    // A 32-bit accumulator: fewer than 24 bits wait when a byte is added, so
    // nothing spills past bit 31.
    const mask = (1 << bitWidth) - 1
    let acc = 0
    let bits = 0
    let pos = byteOffset
    for (let i = 0; i < count; i++) {
      while (bits < bitWidth) {
        acc |= bytes[pos++]! << bits
        bits += 8
      }
      output[outOffset + i] = acc & mask
      acc >>>= bitWidth
      bits -= bitWidth
    }
    return
  }
  let byte = byteOffset
  let shift = 0
  for (let i = 0; i < count; i++) {
    output[outOffset + i] = readBitsAt(bytes, byte, shift, bitWidth)
    shift += bitWidth
    byte += shift >>> 3
    shift &= 7
  }
}
