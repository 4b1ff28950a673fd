// DELTA_BINARY_PACKED: integers as a first value plus blocks of deltas.
//
//   header  block size (varint, a multiple of 128)
//           miniblocks per block (varint; values per miniblock a multiple of 32)
//           total value count (varint, unused: the caller's count governs)
//           first value (zigzag varint, 64-bit)
//   block   min delta (zigzag varint, 64-bit)
//           one bit-width byte per miniblock
//           miniblocks: (values per miniblock) deltas of that width, each
//           added to the min delta; a miniblock after the last value is absent
//
// Arithmetic wraps modulo 2^64; a 32-bit output keeps the low 32 bits, which
// only the low 32 bits of every term decide, so it is computed in int32.
// 64-bit values are summed as two 32-bit halves with a carry, written through
// a Uint32Array over the output: no bigint per value.

import type { ByteCursor } from '../types'
import { decodeVarint, decodeZigzag64 } from '../thrift'
import { packedByteLength, readBitsAt, unpackBits } from './bitpack'

const LITTLE_ENDIAN = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1
const TWO_32 = 4294967296

interface DeltaHeader {
  valuesPerMiniblock: number
  miniblockCount: number
  first: bigint
}

/** Fills the first `count` entries of `output`; its kind (32 or 64-bit) decides the width. */
export function decodeDeltaBinaryPacked(cursor: ByteCursor, count: number, output: Int32Array | BigInt64Array): void {
  if (!Number.isSafeInteger(count) || count < 0 || count > output.length) {
    throw new Error(`parquet delta value count ${count} invalid for an output of ${output.length}`)
  }
  const header = readHeader(cursor)
  if (count === 0) return
  if (output instanceof Int32Array) decode32(cursor, count, output, header)
  else decode64(cursor, count, output, header)
  if (cursor.offset > cursor.view.byteLength) {
    // The last miniblock's padding may be missing at the end of a page; its
    // values were all read from bytes that exist.
    cursor.offset = cursor.view.byteLength
  }
}

function readHeader(cursor: ByteCursor): DeltaHeader {
  const blockSize = decodeVarint(cursor)
  const miniblockCount = decodeVarint(cursor)
  decodeVarint(cursor)
  const first = decodeZigzag64(cursor)
  if (blockSize <= 0 || blockSize % 128 !== 0) {
    throw new Error(`parquet delta block size ${blockSize >>> 0} is not a positive multiple of 128`)
  }
  if (miniblockCount <= 0 || blockSize % miniblockCount !== 0 || (blockSize / miniblockCount) % 32 !== 0) {
    throw new Error(
      `parquet delta miniblock count ${miniblockCount >>> 0} does not split block size ${blockSize} into multiples of 32`,
    )
  }
  return { valuesPerMiniblock: blockSize / miniblockCount, miniblockCount, first }
}

/**
 * Reads a block's min delta and bit widths; returns the offset of its widths.
 * The cursor is left at the first miniblock.
 */
function readBlockHeader(cursor: ByteCursor, miniblockCount: number): { minDelta: bigint; widthsAt: number } {
  const minDelta = decodeZigzag64(cursor)
  const widthsAt = cursor.offset
  const end = cursor.view.byteLength
  if (widthsAt + miniblockCount > end) {
    throw new Error(`parquet delta block of ${miniblockCount} bit widths at offset ${widthsAt} past end ${end}`)
  }
  cursor.offset = widthsAt + miniblockCount
  return { minDelta, widthsAt }
}

/** Checks a miniblock's width and that the bytes of its `count` wanted values exist. */
function checkMiniblock(width: number, start: number, count: number, end: number): void {
  if (width > 64) throw new Error(`parquet delta bit width ${width} above 64 at offset ${start}`)
  const needed = packedByteLength(count, width)
  if (start + needed > end) {
    throw new Error(
      `parquet delta miniblock of ${count} values at width ${width} needs ${needed} bytes at offset ${start}, ${end - start} remain`,
    )
  }
}

function decode32(cursor: ByteCursor, count: number, output: Int32Array, header: DeltaHeader): void {
  const { valuesPerMiniblock, miniblockCount } = header
  const { view } = cursor
  const end = view.byteLength
  const bytes = new Uint8Array(view.buffer, view.byteOffset, end)
  let value = Number(BigInt.asIntN(32, header.first))
  output[0] = value
  let written = 1
  while (written < count) {
    const block = readBlockHeader(cursor, miniblockCount)
    const minDelta = Number(BigInt.asIntN(32, block.minDelta))
    for (let m = 0; m < miniblockCount && written < count; m++) {
      const width = bytes[block.widthsAt + m]!
      const start = cursor.offset
      const n = Math.min(valuesPerMiniblock, count - written)
      checkMiniblock(width, start, n, end)
      if (width === 0) {
        for (let i = 0; i < n; i++) output[written + i] = value = (value + minDelta) | 0
      } else if (width <= 32) {
        // Deltas land in the output first, then are summed in place.
        unpackBits(bytes, start, width, n, output, written)
        for (let i = written; i < written + n; i++) output[i] = value = (value + minDelta + output[i]!) | 0
      } else {
        // Wider than the output: only each delta's low 32 bits matter.
        for (let i = 0; i < n; i++) {
          const bit = i * width
          const delta = readBitsAt(bytes, start + Math.floor(bit / 8), bit % 8, 32)
          output[written + i] = value = (value + minDelta + delta) | 0
        }
      }
      written += n
      cursor.offset = start + (valuesPerMiniblock * width) / 8
    }
  }
}

function decode64(cursor: ByteCursor, count: number, output: BigInt64Array, header: DeltaHeader): void {
  const { valuesPerMiniblock, miniblockCount } = header
  const { view } = cursor
  const end = view.byteLength
  const bytes = new Uint8Array(view.buffer, view.byteOffset, end)
  // Value i is halves[2i] (low) and halves[2i + 1] (high).
  const halves = LITTLE_ENDIAN
    ? new Uint32Array(output.buffer, output.byteOffset, count * 2)
    : new Uint32Array(count * 2)
  const deltas = new Uint32Array(Math.min(valuesPerMiniblock, count))
  let low = Number(BigInt.asUintN(32, header.first))
  let high = Number(BigInt.asUintN(32, header.first >> 32n))
  halves[0] = low
  halves[1] = high
  let written = 1
  while (written < count) {
    const block = readBlockHeader(cursor, miniblockCount)
    const minLow = Number(BigInt.asUintN(32, block.minDelta))
    const minHigh = Number(BigInt.asUintN(32, block.minDelta >> 32n))
    for (let m = 0; m < miniblockCount && written < count; m++) {
      const width = bytes[block.widthsAt + m]!
      const start = cursor.offset
      const n = Math.min(valuesPerMiniblock, count - written)
      checkMiniblock(width, start, n, end)
      if (width <= 32) {
        if (width === 0) deltas.fill(0, 0, n)
        else unpackBits(bytes, start, width, n, deltas, 0)
        for (let i = 0; i < n; i++) {
          const sum = low + minLow + deltas[i]!
          low = sum >>> 0
          high = (high + minHigh + (sum - low) / TWO_32) >>> 0
          halves[2 * (written + i)] = low
          halves[2 * (written + i) + 1] = high
        }
      } else {
        for (let i = 0; i < n; i++) {
          const bit = i * width
          const byte = start + Math.floor(bit / 8)
          const shift = bit % 8
          const sum = low + minLow + readBitsAt(bytes, byte, shift, 32)
          low = sum >>> 0
          high = (high + minHigh + readBitsAt(bytes, byte + 4, shift, width - 32) + (sum - low) / TWO_32) >>> 0
          halves[2 * (written + i)] = low
          halves[2 * (written + i) + 1] = high
        }
      }
      written += n
      cursor.offset = start + (valuesPerMiniblock * width) / 8
    }
  }
  if (!LITTLE_ENDIAN) {
    for (let i = 0; i < count; i++) {
      output[i] = BigInt.asIntN(64, (BigInt(halves[2 * i + 1]!) << 32n) | BigInt(halves[2 * i]!))
    }
  }
}
