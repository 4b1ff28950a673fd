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
 * Widths read as one 32-bit window per value: a value starts at bit 0..7 of
 * a byte, so 25 bits always fit the four bytes from there. One window per
 * value, with no accumulator to carry from value to value, took 29 ms for ten
 * million 7-bit values where the accumulator took 47; read by a DataView
 * rather than as four bytes, 18 ms.
 */
const WINDOW_WIDTH = 25

/** How many of `count` values from `byteOffset` have their whole 4-byte window inside `bytes`; the rest are read byte by byte. */
function windowedCount(bytes: Uint8Array, byteOffset: number, bitWidth: number, count: number): number {
  const lastStart = bytes.length - 4 - byteOffset
  if (lastStart < 0) return 0
  return Math.min(count, Math.floor((lastStart * 8 + 7) / bitWidth) + 1)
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
  if (bitWidth === 1 || bitWidth === 2 || bitWidth === 4 || bitWidth === 8) {
    unpackWholeBytes(bytes, byteOffset, bitWidth, count, output, outOffset)
    return
  }
  if (bitWidth <= WINDOW_WIDTH) {
    const safe = windowedCount(bytes, byteOffset, bitWidth, count)
    const mask = (1 << bitWidth) - 1
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.length)
    let bit = byteOffset * 8
    for (let i = 0; i < safe; i++) {
      output[outOffset + i] = (view.getUint32(bit >>> 3, true) >>> (bit & 7)) & mask
      bit += bitWidth
    }
    for (let i = safe; i < count; i++, bit += bitWidth) output[outOffset + i] = readBitsAt(bytes, bit >>> 3, bit & 7, bitWidth)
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

/**
 * Widths that divide a byte: levels and small dictionaries mostly. Each byte
 * is read once and split, without an accumulator.
 */
function unpackWholeBytes(
  bytes: Uint8Array,
  byteOffset: number,
  bitWidth: 1 | 2 | 4 | 8,
  count: number,
  output: NumberOutput,
  outOffset: number,
): void {
  const perByte = 8 / bitWidth
  const mask = (1 << bitWidth) - 1
  const whole = Math.floor(count / perByte)
  let out = outOffset
  let pos = byteOffset
  if (bitWidth === 1) {
    for (let b = 0; b < whole; b++) {
      const v = bytes[pos++]!
      output[out] = v & 1
      output[out + 1] = (v >>> 1) & 1
      output[out + 2] = (v >>> 2) & 1
      output[out + 3] = (v >>> 3) & 1
      output[out + 4] = (v >>> 4) & 1
      output[out + 5] = (v >>> 5) & 1
      output[out + 6] = (v >>> 6) & 1
      output[out + 7] = v >>> 7
      out += 8
    }
  } else if (bitWidth === 2) {
    for (let b = 0; b < whole; b++) {
      const v = bytes[pos++]!
      output[out] = v & 3
      output[out + 1] = (v >>> 2) & 3
      output[out + 2] = (v >>> 4) & 3
      output[out + 3] = v >>> 6
      out += 4
    }
  } else if (bitWidth === 4) {
    for (let b = 0; b < whole; b++) {
      const v = bytes[pos++]!
      output[out] = v & 15
      output[out + 1] = v >>> 4
      out += 2
    }
  } else {
    for (let b = 0; b < whole; b++) output[out++] = bytes[pos++]!
  }
  // The last, partly used byte.
  const rest = count - whole * perByte
  if (rest > 0) {
    const v = bytes[pos]!
    for (let i = 0; i < rest; i++) output[out + i] = (v >>> (i * bitWidth)) & mask
  }
}

/** Arrays that unpacked values are translated through: output[i] = map[value]. */
export type MappedOutput =
  | { map: Uint32Array; output: Uint8Array | Uint32Array }
  | { map: Float64Array; output: Float64Array }

/**
 * As unpackBits, but each value v is written as `map[v]`: dictionary indices
 * become the entries (or codes) they stand for in one pass. Gives the count
 * written, which falls short of `count` at the first value past the map.
 */
export function unpackMapped(bytes: Uint8Array, byteOffset: number, bitWidth: number, count: number, into: MappedOutput, outOffset: number): number {
  const safe = bitWidth <= WINDOW_WIDTH ? windowedCount(bytes, byteOffset, bitWidth, count) : 0
  const { map, output } = into
  // One loop per kind of arrays: a loop meeting several kinds runs several times slower.
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.length)
  let done = map instanceof Float64Array
    ? mapDoubles(view, byteOffset * 8, bitWidth, safe, map, output as Float64Array, outOffset)
    : output instanceof Uint8Array ? mapToBytes(view, byteOffset * 8, bitWidth, safe, map, output, outOffset) : mapToWords(view, byteOffset * 8, bitWidth, safe, map, output as Uint32Array, outOffset)
  if (done < safe) return done
  for (let bit = byteOffset * 8 + done * bitWidth; done < count; done++, bit += bitWidth) {
    const value = readBitsAt(bytes, bit >>> 3, bit & 7, bitWidth)
    if (value >= map.length) return done
    output[outOffset + done] = map[value]!
  }
  return done
}

function mapToBytes(view: DataView, bit: number, bitWidth: number, count: number, map: Uint32Array, output: Uint8Array, at: number): number {
  const mask = (1 << bitWidth) - 1
  const size = map.length
  for (let i = 0; i < count; i++, bit += bitWidth) {
    const value = (view.getUint32(bit >>> 3, true) >>> (bit & 7)) & mask
    if (value >= size) return i
    output[at + i] = map[value]!
  }
  return count
}

function mapToWords(view: DataView, bit: number, bitWidth: number, count: number, map: Uint32Array, output: Uint32Array, at: number): number {
  const mask = (1 << bitWidth) - 1
  const size = map.length
  for (let i = 0; i < count; i++, bit += bitWidth) {
    const value = (view.getUint32(bit >>> 3, true) >>> (bit & 7)) & mask
    if (value >= size) return i
    output[at + i] = map[value]!
  }
  return count
}

function mapDoubles(view: DataView, bit: number, bitWidth: number, count: number, map: Float64Array, output: Float64Array, at: number): number {
  const mask = (1 << bitWidth) - 1
  const size = map.length
  for (let i = 0; i < count; i++, bit += bitWidth) {
    const value = (view.getUint32(bit >>> 3, true) >>> (bit & 7)) & mask
    if (value >= size) return i
    output[at + i] = map[value]!
  }
  return count
}

/**
 * As unpackMapped, but each value v counts one for `map[v]` in `counts`
 * instead of being written. Gives how many counts went from 0 to 1, or -1
 * at a value past the map.
 */
export function countMapped(bytes: Uint8Array, byteOffset: number, bitWidth: number, count: number, map: Uint32Array, counts: Uint32Array): number {
  const safe = bitWidth <= WINDOW_WIDTH ? windowedCount(bytes, byteOffset, bitWidth, count) : 0
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.length)
  const size = map.length
  const mask = (1 << bitWidth) - 1
  let fresh = 0
  let bit = byteOffset * 8
  for (let i = 0; i < safe; i++, bit += bitWidth) {
    const value = (view.getUint32(bit >>> 3, true) >>> (bit & 7)) & mask
    if (value >= size) return -1
    if (counts[map[value]!]!++ === 0) fresh++
  }
  for (let done = safe; done < count; done++, bit += bitWidth) {
    const value = readBitsAt(bytes, bit >>> 3, bit & 7, bitWidth)
    if (value >= size) return -1
    if (counts[map[value]!]!++ === 0) fresh++
  }
  return fresh
}

/**
 * As unpackMapped, but only the places of values v with `pass[v]` 1 are
 * written, as `first` plus their place, into `rows` from `kept`. Gives the
 * new count, or -1 at a value past `pass`.
 */
export function keepMapped(bytes: Uint8Array, byteOffset: number, bitWidth: number, count: number, pass: Uint8Array, rows: Uint32Array, kept: number, first: number): number {
  const safe = bitWidth <= WINDOW_WIDTH ? windowedCount(bytes, byteOffset, bitWidth, count) : 0
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.length)
  const size = pass.length
  const mask = (1 << bitWidth) - 1
  let bit = byteOffset * 8
  for (let i = 0; i < safe; i++, bit += bitWidth) {
    const value = (view.getUint32(bit >>> 3, true) >>> (bit & 7)) & mask
    if (value >= size) return -1
    if (pass[value] === 1) rows[kept++] = first + i
  }
  for (let i = safe; i < count; i++, bit += bitWidth) {
    const value = readBitsAt(bytes, bit >>> 3, bit & 7, bitWidth)
    if (value >= size) return -1
    if (pass[value] === 1) rows[kept++] = first + i
  }
  return kept
}
