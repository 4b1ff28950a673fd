import { describe, expect, it } from 'vitest'
import type { ByteCursor } from '../../types'
import { bitWidthOf, countHybridMapped, decodeHybridFrom, decodeHybridMapped, decodeHybridRuns, keepHybridPassing } from '../hybrid'
import { skipAllPresentLevels } from '../pageData'

const cursorOf = (bytes: number[]): ByteCursor => ({ view: new DataView(new Uint8Array(bytes).buffer), offset: 0 })

/** Packs values LSB first one bit at a time: an independent reference for wide widths. */
function pack(values: number[], width: number): number[] {
  const bytes = new Array<number>(Math.ceil((values.length * width) / 8)).fill(0)
  values.forEach((value, i) => {
    for (let b = 0; b < width; b++) {
      const bit = i * width + b
      if (Math.floor(value / 2 ** b) % 2 === 1) bytes[bit >> 3]! |= 1 << (bit & 7)
    }
  })
  return bytes
}

function decode(bytes: number[], width: number, count: number, byteLength?: number) {
  const cursor = cursorOf(bytes)
  const output = new Array<number>(count)
  decodeHybridRuns(cursor, width, output, byteLength)
  return { output, offset: cursor.offset }
}

describe('decodeHybridRuns', () => {
  it('reads an RLE run after a 4-byte length prefix', () => {
    // length 2; header 0b1010 = RLE run of 5; value 0x01
    expect(decode([2, 0, 0, 0, 0x0a, 0x01], 1, 5)).toEqual({ output: [1, 1, 1, 1, 1], offset: 6 })
  })

  it('reads a bit-packed run of width 3 without a prefix', () => {
    // header 0b11 = 1 group of 8; values 0..7 at 3 bits:
    // 10001000 11000110 11111010
    expect(decode([0x03, 0x88, 0xc6, 0xfa], 3, 8, 4)).toEqual({ output: [0, 1, 2, 3, 4, 5, 6, 7], offset: 4 })
  })

  it('reads runs in sequence: RLE, bit-packed, RLE', () => {
    // RLE 3 x 1 | bit-packed width 1: 0b01010101 -> 1,0,1,0,1,0,1,0 | RLE 2 x 0
    expect(decode([0x06, 0x01, 0x03, 0x55, 0x04, 0x00], 1, 13, 6).output).toEqual([
      1, 1, 1, 1, 0, 1, 0, 1, 0, 1, 0, 0, 0,
    ])
  })

  it('reads width 0 runs from their headers alone', () => {
    // RLE run of 4 (no value bytes) | bit-packed group of 8 (no data bytes)
    expect(decode([0x08, 0x03], 0, 12, 2)).toEqual({ output: new Array(12).fill(0), offset: 2 })
  })

  it('reads width 8 values byte by byte', () => {
    // RLE 2 x 0xfe | bit-packed group: 8 bytes, one per value
    expect(decode([0x04, 0xfe, 0x03, 1, 2, 3, 4, 5, 6, 7, 0xff], 8, 10, 11).output).toEqual([
      254, 254, 1, 2, 3, 4, 5, 6, 7, 255,
    ])
  })

  it('reads an RLE value of width 9 from 2 bytes, little-endian', () => {
    // header 0b110 = RLE run of 3; value 0x012c = 300
    expect(decode([0x06, 0x2c, 0x01], 9, 3, 3).output).toEqual([300, 300, 300])
  })

  it.each([17, 32])('reads width %i RLE values and bit-packed groups', (width) => {
    const max = 2 ** width - 1
    const values = [max, 0, 1, 2 ** (width - 1), 5, 0x12345 % (max + 1), max - 1, 7]
    const rleValue = pack([max], width).slice(0, Math.ceil(width / 8))
    const bytes = [0x04, ...rleValue, 0x03, ...pack(values, width)]
    expect(decode(bytes, width, 10, bytes.length).output).toEqual([max, max, ...values])
  })

  it('writes only the wanted values of a final bit-packed group and stands at the declared end', () => {
    // bit-packed group at width 3 holds 8 values, 3 wanted; the length counts 2 extra bytes
    expect(decode([6, 0, 0, 0, 0x03, 0x88, 0xc6, 0xfa, 0xaa, 0xbb, 0xcc], 3, 3)).toEqual({
      output: [0, 1, 2],
      offset: 10,
    })
  })

  it('stops an RLE run at the end of the output', () => {
    // RLE run of 100 into 4 values
    expect(decode([0xc8, 0x01, 0x07], 3, 4, 3).output).toEqual([7, 7, 7, 7])
  })

  it('reads runs beyond a short declared length, then stands at the declared end', () => {
    // declared 2 bytes hold RLE 2 x 1; the next run, RLE 2 x 3, lies after them
    expect(decode([0x04, 0x01, 0x04, 0x03], 2, 4, 2)).toEqual({ output: [1, 1, 3, 3], offset: 2 })
  })

  it.each([
    [Uint8Array, 1, [0x0a, 0x01]],
    [Int32Array, 32, [0x0a, 0xff, 0xff, 0xff, 0x7f]],
    [Uint32Array, 32, [0x0a, 0xff, 0xff, 0xff, 0xff]],
  ])('fills a %o output', (kind, width, bytes) => {
    const output = new kind(5)
    decodeHybridRuns(cursorOf(bytes), width, output, bytes.length)
    const value = width === 1 ? 1 : kind === Int32Array ? 0x7fffffff : 0xffffffff
    expect(Array.from(output)).toEqual(new Array(5).fill(value))
  })

  // Values are read through 4-byte windows that may reach past a run's own
  // bytes: what lies there must not leak in, and a run ending the buffer
  // must not read past it.
  it.each(Array.from({ length: 32 }, (_, i) => i + 1))('reads 24 bit-packed values of width %i, at the buffer end and before bytes of ones', (width) => {
    const values = Array.from({ length: 24 }, (_, i) => Math.floor(((i * 2654435761) % 4294967296) / 2 ** (32 - width)))
    const run = [(3 << 1) | 1, ...pack(values, width)]
    expect(decode(run, width, 24, run.length).output).toEqual(values)
    expect(decode([...run, 0xff, 0xff, 0xff, 0xff], width, 24, run.length).output).toEqual(values)
  })

  it.each([
    ['a bit-packed run starting at the end', [0x03], 3, 8, 1, 'parquet bitpack offset 1 out of range'],
    ['a bit-packed run cut short', [0x03, 0x88], 3, 8, 2, 'parquet bitpack run of 8 values at width 3 needs 3 bytes at offset 1, 1 remain'],
    ['a 17-bit RLE value cut short', [0x02, 0x01, 0x00], 17, 1, 3, 'parquet RLE run value at offset 1 past end 3'],
    ['runs ending before the output is full', [0x04, 0x01], 1, 5, 2, 'varint runs past end of buffer at offset 2 (length 2)'],
    ['a declared length past the bytes', [10, 0, 0, 0, 0x0a, 0x01], 1, 5, undefined, 'parquet hybrid length 10 at offset 4 exceeds the 2 bytes left'],
    ['a cut length prefix', [10, 0], 1, 5, undefined, 'parquet hybrid length prefix at offset 0 past end 2'],
    ['a bit width above 32', [0x02, 0, 0, 0, 0, 0], 33, 1, 6, 'parquet invalid bit width 33'],
  ])('fails on %s', (_, bytes, width, count, byteLength, message) => {
    expect(() => decode(bytes, width, count, byteLength)).toThrow(new Error(message))
  })
})

describe('bitWidthOf', () => {
  it.each([
    [0, 0], [1, 1], [2, 2], [3, 2], [4, 3], [7, 3], [8, 4], [255, 8], [256, 9], [2 ** 31, 32],
  ])('bitWidthOf(%i) is %i', (level, width) => {
    expect(bitWidthOf(level)).toBe(width)
  })
})

describe('skipAllPresentLevels', () => {
  // Sections with their 4-byte length prefix; the full decoder is the reference.
  const cases: { name: string; bytes: number[]; count: number; max: number; skips: boolean }[] = [
    { name: 'one RLE run of the maximum', bytes: [2, 0, 0, 0, 0x0a, 0x01], count: 5, max: 1, skips: true },
    { name: 'a run longer than the page', bytes: [2, 0, 0, 0, 0x14, 0x01], count: 5, max: 1, skips: true },
    { name: 'a two-byte run header', bytes: [3, 0, 0, 0, 0x80, 0x02, 0x01], count: 128, max: 1, skips: true },
    { name: 'a wider maximum', bytes: [2, 0, 0, 0, 0x0a, 0x03], count: 5, max: 3, skips: true },
    { name: 'a run of nulls', bytes: [2, 0, 0, 0, 0x0a, 0x00], count: 5, max: 1, skips: false },
    { name: 'a run shorter than the page', bytes: [4, 0, 0, 0, 0x06, 0x01, 0x04, 0x00], count: 5, max: 1, skips: false },
    { name: 'a bit-packed run', bytes: [2, 0, 0, 0, 0x03, 0xff], count: 8, max: 1, skips: false },
    { name: 'a value past the section', bytes: [1, 0, 0, 0, 0x0a, 0x01], count: 5, max: 1, skips: false },
    { name: 'a length past the page', bytes: [9, 0, 0, 0, 0x0a, 0x01], count: 5, max: 1, skips: false },
    { name: 'no entries', bytes: [2, 0, 0, 0, 0x0a, 0x01], count: 0, max: 1, skips: false },
  ]
  it.each(cases)('$name', ({ bytes, count, max, skips }) => {
    const cursor = cursorOf(bytes)
    expect(skipAllPresentLevels(cursor, count, max)).toBe(skips)
    if (!skips) {
      expect(cursor.offset).toBe(0)
      return
    }
    // Past the section exactly where decoding it leaves the cursor, every level the maximum.
    const decoded = decode(bytes, bitWidthOf(max), count)
    expect(decoded.output).toEqual(new Array(count).fill(max))
    expect(cursor.offset).toBe(decoded.offset)
  })
})

describe('decodeHybridFrom', () => {
  /** A varint run header. */
  const varint = (n: number): number[] => n < 128 ? [n] : [(n & 0x7f) | 0x80, ...varint(n >>> 7)]
  const rle = (count: number, value: number, width: number) =>
    [...varint(count * 2), ...Array.from({ length: (width + 7) >>> 3 }, (_, k) => Math.floor(value / 256 ** k) % 256)]
  const packed = (values: number[], width: number) => [...varint((values.length / 8) * 2 + 1), ...pack(values, width)]
  // Runs of every kind, with groups long enough that windows start and end inside them.
  const sections: { name: string; width: number; runs: number[] }[] = [1, 2, 3, 4, 7, 8, 12].map(width => {
    const max = 2 ** width - 1
    const values = (n: number, seed: number) => Array.from({ length: n }, (_, i) => (i * 7 + seed * 13 + (i >> 2)) % (max + 1))
    return {
      name: `width ${width}`,
      width,
      runs: [...rle(5, max, width), ...packed(values(24, 1), width), ...rle(130, 0, width), ...packed(values(40, 2), width), ...rle(3, 1 % (max + 1), width)],
    }
  })

  it.each(sections)('writes the same values as a whole decoding, and counts the passed ones (-1 past a greater one): $name', ({ width, runs }) => {
    const total = 5 + 24 + 130 + 40 + 3
    const whole = decode(runs, width, total, runs.length)
    for (const skip of [0, 1, 4, 5, 6, 13, 29, 30, 100, 159, 160, 165, 198, 199, 202]) {
      for (const length of [0, 1, 3, 8, 21, total - skip]) {
        if (skip + length > total) continue
        for (const counted of [0, 1, 2 ** width - 1]) {
          const cursor = cursorOf(runs)
          const output = new Array<number>(length)
          const found = decodeHybridFrom(cursor, width, skip, output, runs.length, counted)
          expect(output, `skip ${skip}, length ${length}`).toEqual(whole.output.slice(skip, skip + length))
          const passed = whole.output.slice(0, skip)
          const expected = passed.some(v => v > counted) ? -1 : passed.filter(v => v === counted).length
          expect(found, `skip ${skip}, counted ${counted}`).toBe(expected)
          expect(cursor.offset).toBe(whole.offset)
        }
      }
    }
  })

  it('passes over a bit-packed run without its bytes being decoded, and still checks they are there', () => {
    // A bit-packed run of 8 at width 3 cut short: a window at its end fails as the whole decoding of as many values does.
    const bytes = [0x03, 0x88]
    const message = 'parquet bitpack run of 7 values at width 3 needs 3 bytes at offset 1, 1 remain'
    expect(() => decode(bytes, 3, 7, 2)).toThrow(message)
    expect(() => decodeHybridFrom(cursorOf(bytes), 3, 6, new Array<number>(1), 2)).toThrow(message)
  })

  it('gives -1 when a passed value lies above the counted level, in an RLE or a bit-packed run', () => {
    // width 2, counting 2: an RLE run of 3s, or a bit-packed group holding a 3, before the window
    const rleAbove = [...rle(8, 3, 2), ...rle(4, 2, 2)]
    const packedAbove = [...packed([2, 2, 3, 0, 2, 1, 2, 2], 2), ...rle(4, 2, 2)]
    for (const runs of [rleAbove, packedAbove]) {
      expect(decodeHybridFrom(cursorOf(runs), 2, 8, new Array<number>(2), runs.length, 2)).toBe(-1)
      // The same values inside the window are written, for the caller's own check.
      expect(decodeHybridFrom(cursorOf(runs), 2, 0, new Array<number>(2), runs.length, 2)).toBe(0)
    }
  })

  it('fails like the whole decoding when the runs end before the window does', () => {
    expect(() => decodeHybridFrom(cursorOf([0x04, 0x01]), 1, 1, new Array<number>(3), 2))
      .toThrow('varint runs past end of buffer at offset 2 (length 2)')
  })
})

describe('decodeHybridMapped', () => {
  const map = Uint32Array.of(7, 8, 9, 250)
  function mapped(bytes: number[], width: number, count: number, output: Uint8Array | Uint32Array | Float64Array, at = 0) {
    const cursor = cursorOf(bytes)
    const into = output instanceof Float64Array ? { map: Float64Array.from(map, (v) => v / 2), output } : { map, output }
    const done = decodeHybridMapped(cursor, width, count, into, at, bytes.length)
    return { done, output: Array.from(output), offset: cursor.offset }
  }

  it.each([
    // RLE 3 x 2, then bit-packed 1 group of width 2: 0b11100100 = values 0 1 2 3, then 0 0 0 0
    ['runs into bytes from row 1', [0x06, 0x02, 0x03, 0b11100100, 0x00], 2, 7, new Uint8Array(8), 1, [0, 9, 9, 9, 7, 8, 9, 250]],
    ['runs into words', [0x06, 0x02, 0x03, 0b11100100, 0x00], 2, 7, new Uint32Array(7), 0, [9, 9, 9, 7, 8, 9, 250]],
    ['runs into doubles', [0x06, 0x02, 0x03, 0b11100100, 0x00], 2, 7, new Float64Array(7), 0, [4.5, 4.5, 4.5, 3.5, 4, 4.5, 125]],
    ['width 0 as index 0', [0x03], 0, 5, new Uint8Array(5), 0, [7, 7, 7, 7, 7]],
    ['a run of 24 values of width 3', [0x07, ...pack(Array.from({ length: 24 }, (_, i) => i % 4), 3)], 3, 24, new Uint32Array(24), 0,
      Array.from({ length: 24 }, (_, i) => map[i % 4])],
  ])('translates %s', (_, bytes, width, count, output, at, expected) => {
    expect(mapped(bytes, width, count, output, at)).toEqual({ done: true, output: expected, offset: bytes.length })
  })

  it.each([
    ['an RLE value past the map', [0x04, 0x04], 3, 2],
    ['a bit-packed value past the map', [0x03, ...pack([0, 1, 4, 0, 0, 0, 0, 0], 3)], 3, 8],
  ])('gives false at %s', (_, bytes, width, count) => {
    expect(mapped(bytes, width, count, new Uint32Array(8)).done).toBe(false)
  })

  it('fails on a bit-packed run cut short, as the whole decoding does', () => {
    expect(() => mapped([0x03, 0x88], 3, 8, new Uint32Array(8))).toThrow(new Error('parquet bitpack run of 8 values at width 3 needs 3 bytes at offset 1, 1 remain'))
  })
})

describe('counting and keeping by the runs', () => {
  // Indices 0..3 stand for ids 5, 6, 5, 7 (a dictionary holding a value twice): 5 is counted for both.
  const map = Uint32Array.of(5, 6, 5, 7)
  // Indices of each row, and which pass: ids 5 and 7.
  const pass = Uint8Array.of(1, 0, 1, 1)
  it.each([
    // RLE 3 x 2, then bit-packed 1 group of width 2: 0b11100100 = indices 0 1 2 3, then 0 0 0 0
    ['an RLE run then a bit-packed group', [0x06, 0x02, 0x03, 0b11100100, 0x00], 2, 7, [2, 2, 2, 0, 1, 2, 3]],
    ['a run longer than the values asked for', [0x10, 0x01], 2, 5, [1, 1, 1, 1, 1]],
    ['width 0 as index 0', [0x03], 0, 5, [0, 0, 0, 0, 0]],
    ['24 values of width 3', [0x07, ...pack(Array.from({ length: 24 }, (_, i) => (i * 3) % 4), 3)], 3, 24, Array.from({ length: 24 }, (_, i) => (i * 3) % 4)],
  ])('%s', (_, bytes, width, count, indices) => {
    const counts = new Uint32Array(8)
    counts[6] = 1
    const fresh = countHybridMapped(cursorOf(bytes), width, count, map, counts, bytes.length)
    const expected = new Uint32Array(8)
    expected[6] = 1
    for (const index of indices) expected[map[index] as number]!++
    expect(Array.from(counts)).toEqual(Array.from(expected))
    // Ids met that had no count before: 6 had one.
    expect(fresh).toBe(new Set(indices.map((index) => map[index])).size - (indices.some((index) => map[index] === 6) ? 1 : 0))
    const rows = new Uint32Array(count + 2)
    const cursor = cursorOf(bytes)
    const kept = keepHybridPassing(cursor, width, count, pass, rows, 2, 100, bytes.length)
    const passing = indices.flatMap((index, i) => (pass[index] === 1 ? [100 + i] : []))
    expect(Array.from(rows.subarray(2, kept))).toEqual(passing)
    expect(cursor.offset).toBe(bytes.length)
  })

  it.each([
    ['an RLE value past the map', [0x04, 0x04], 3, 2],
    ['a bit-packed value past the map', [0x03, ...pack([0, 1, 4, 0, 0, 0, 0, 0], 3)], 3, 8],
  ])('gives -1 at %s', (_, bytes, width, count) => {
    expect(countHybridMapped(cursorOf(bytes), width, count, map, new Uint32Array(8), bytes.length)).toBe(-1)
    expect(keepHybridPassing(cursorOf(bytes), width, count, pass, new Uint32Array(8), 0, 0, bytes.length)).toBe(-1)
  })
})
