// Levels and indices kept at their bit width for picking rows: every value
// must read back as it was, at every width a window of four bytes holds, for
// values that end a 32-bit word exactly, straddle one, or fill the last byte.
import { describe, expect, it } from 'vitest'
import { countPacked, packedAt, packInts } from '../packedInts'
import { unpackBits } from '../bitpack'

/** Values of `width` bits: the largest, zero, then a pseudo-random mix. */
function valuesOf(width: number, length: number): Uint32Array {
  const values = new Uint32Array(length)
  const top = 2 ** width - 1
  let seed = width * 7919 + length
  for (let i = 0; i < length; i++) {
    seed = (seed * 1103515245 + 12345) >>> 0
    values[i] = i % 5 === 0 ? top : i % 5 === 1 ? 0 : seed % (top + 1)
  }
  return values
}

describe('packed ints', () => {
  it.each(Array.from({ length: 26 }, (_, width) => width))('width %i: every value reads back, and the bits are those a hybrid bit-packed run holds', (width) => {
    for (const length of [0, 1, 7, 31, 32, 33, 100, 257]) {
      const values = valuesOf(width, length)
      const packed = packInts(values, width)
      const read = Array.from({ length }, (_, i) => packedAt(packed, i))
      expect(read, `${length} values`).toEqual(Array.from(values))
      if (width > 0 && length > 0) {
        // Least significant bit first, as the file stores them.
        const unpacked = new Uint32Array(length)
        unpackBits(packed.bytes, 0, width, length, unpacked, 0)
        expect(Array.from(unpacked)).toEqual(Array.from(values))
      }
    }
  })

  it('counts a value over a stretch', () => {
    const values = Uint8Array.from([0, 1, 3, 3, 2, 3, 0, 3, 3])
    const packed = packInts(values, 2)
    expect([countPacked(packed, 3, 0, 9), countPacked(packed, 3, 3, 7), countPacked(packed, 0, 1, 6), countPacked(packed, 2, 5, 5)]).toEqual([5, 2, 0, 0])
  })

  it('refuses widths a 4-byte window cannot hold', () => {
    expect(() => packInts([1], 26)).toThrow('parquet cannot pack values of 26 bits')
  })
})
