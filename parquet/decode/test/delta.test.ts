import { mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { describe, expect, it } from 'vitest'
import { memoryByteSource } from '../../source'
import type { ByteCursor, ParquetValue } from '../../types'
import { readParquetData } from '../read'
import { duckdbRows } from './conformanceCompare'
import { dataPageV1, parquetFile, rleRun, withLength } from './pageWriter'
import { decodeDeltaBinaryPacked } from '../deltaBinaryPacked'
import { decodeDeltaByteArray, decodeDeltaLengthByteArray } from '../deltaByteArray'

const cursorOf = (bytes: number[]): ByteCursor => ({ view: new DataView(new Uint8Array(bytes).buffer), offset: 0 })
const ascii = (text: string) => Array.from(text, (c) => c.charCodeAt(0))
const text = (bytes: Uint8Array) => String.fromCharCode(...bytes)

function uvarint(out: number[], value: bigint): void {
  do {
    const group = Number(value & 0x7fn)
    value >>= 7n
    out.push(value > 0n ? group | 0x80 : group)
  } while (value > 0n)
}
const zigzag = (out: number[], value: bigint) => uvarint(out, BigInt.asUintN(64, (value << 1n) ^ (value >> 63n)))

/** Reference writer: deltas wrap at `bits`, each miniblock at its smallest width. */
function encodeDelta(values: bigint[], bits: 32 | 64, blockSize = 128, miniblockCount = 4): number[] {
  const out: number[] = []
  uvarint(out, BigInt(blockSize))
  uvarint(out, BigInt(miniblockCount))
  uvarint(out, BigInt(values.length))
  zigzag(out, values[0] ?? 0n)
  const perMiniblock = blockSize / miniblockCount
  const deltas = values.slice(1).map((value, i) => BigInt.asIntN(bits, value - values[i]!))
  for (let b = 0; b < deltas.length; b += blockSize) {
    const block = deltas.slice(b, b + blockSize)
    const min = block.reduce((a, c) => (c < a ? c : a))
    zigzag(out, min)
    const relative = block.map((d) => BigInt.asUintN(bits, d - min))
    const miniblocks: bigint[][] = []
    for (let m = 0; m < miniblockCount; m++) miniblocks.push(relative.slice(m * perMiniblock, (m + 1) * perMiniblock))
    const widths = miniblocks.map((mb) => mb.reduce((w, v) => Math.max(w, v.toString(2).length * (v > 0n ? 1 : 0)), 0))
    out.push(...widths)
    miniblocks.forEach((mb, m) => {
      if (mb.length === 0) return
      const bytes = new Array<number>((perMiniblock * widths[m]!) / 8).fill(0)
      mb.forEach((v, i) => {
        for (let k = 0; k < widths[m]!; k++) {
          const bit = i * widths[m]! + k
          if ((v >> BigInt(k)) & 1n) bytes[bit >> 3]! |= 1 << (bit & 7)
        }
      })
      out.push(...bytes)
    })
  }
  return out
}

/** A seeded generator, so that a failure can be replayed. */
function random(seed: number): () => number {
  let state = seed >>> 0
  return () => {
    state = (state + 0x6d2b79f5) >>> 0
    let t = state
    t = Math.imul(t ^ (t >>> 15), t | 1)
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61)
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296
  }
}

describe('decodeDeltaBinaryPacked', () => {
  it('decodes 1, 2, 3, 4, 5 from width-0 miniblocks', () => {
    // header: block 128 (0x80 0x01), 4 miniblocks, 5 values, first 1 (zigzag 2)
    // block: min delta 1 (zigzag 2), widths 0 0 0 0, no miniblock bytes
    const cursor = cursorOf([0x80, 0x01, 0x04, 0x05, 0x02, 0x02, 0, 0, 0, 0, 0xee])
    const output = new Int32Array(5)
    decodeDeltaBinaryPacked(cursor, 5, output)
    expect(Array.from(output)).toEqual([1, 2, 3, 4, 5])
    expect(cursor.offset).toBe(10)
  })

  it('decodes 7, 5, 3, 1, 2, 3, 4, 5 with negative deltas', () => {
    // first 7 (zigzag 14); min delta -2 (zigzag 3); relative deltas 0 0 0 3 3 3 3 at width 2:
    // 11000000 00111111, then zero padding to 32 values (8 bytes)
    const bytes = [0x80, 0x01, 0x04, 0x08, 0x0e, 0x03, 2, 0, 0, 0, 0xc0, 0x3f, 0, 0, 0, 0, 0, 0]
    const cursor = cursorOf([...bytes, 0xee])
    const output = new BigInt64Array(8)
    decodeDeltaBinaryPacked(cursor, 8, output)
    expect(Array.from(output)).toEqual([7n, 5n, 3n, 1n, 2n, 3n, 4n, 5n])
    expect(cursor.offset).toBe(bytes.length)
  })

  it('reads only the header for one value', () => {
    // header with first value -3 (zigzag 5); the block after it is not read
    const cursor = cursorOf([0x80, 0x01, 0x04, 0x01, 0x05, 0xff, 0xff])
    const output = new BigInt64Array(1)
    decodeDeltaBinaryPacked(cursor, 1, output)
    expect(output[0]).toBe(-3n)
    expect(cursor.offset).toBe(5)
  })

  it('stops after the second of four miniblocks when the last value falls in it', () => {
    // 38 values: first, 32 in miniblock 0 (width 1), 5 in miniblock 1 (width 1);
    // widths 1 1 5 5, but miniblocks 2 and 3 have no bytes
    const header = [0x80, 0x01, 0x04, 38, 0x00]
    const block = [0x00, 1, 1, 5, 5, 0xff, 0xff, 0xff, 0xff, 0x01, 0x00, 0x00, 0x00]
    const cursor = cursorOf([...header, ...block, 0xee, 0xee])
    const output = new Int32Array(38)
    decodeDeltaBinaryPacked(cursor, 38, output)
    // deltas: 32 ones, then 1 0 0 0 0
    expect(Array.from(output)).toEqual([...Array.from({ length: 34 }, (_, i) => i), 33, 33, 33, 33])
    expect(cursor.offset).toBe(header.length + block.length)
  })

  it('wraps a 32-bit output from 2147483647 to -2147483648', () => {
    const bytes = encodeDelta([2147483647n, 2147483648n], 64)
    const output = new Int32Array(2)
    decodeDeltaBinaryPacked(cursorOf(bytes), 2, output)
    expect(Array.from(output)).toEqual([2147483647, -2147483648])
  })

  it('wraps a 64-bit output at the int64 limits, with 64-bit-wide deltas', () => {
    const max = 2n ** 63n - 1n
    const values = [max, -max - 1n, max, 0n, -1n, -max - 1n, 5n]
    const bytes = encodeDelta(values, 64)
    expect(bytes).toContain(64) // a miniblock of width 64
    const output = new BigInt64Array(values.length)
    decodeDeltaBinaryPacked(cursorOf(bytes), values.length, output)
    expect(Array.from(output)).toEqual(values)
  })

  it('keeps the low 32 bits when a 32-bit page carries deltas wider than 32 bits', () => {
    const values = [0n, 2n ** 40n + 5n, -7n]
    const output = new Int32Array(3)
    decodeDeltaBinaryPacked(cursorOf(encodeDelta(values, 64)), 3, output)
    expect(Array.from(output)).toEqual([0, 5, -7])
  })

  it.each([
    [32, 128, 4, 1000],
    [32, 256, 8, 300],
    [64, 128, 4, 1000],
    [64, 128, 1, 129],
    [64, 512, 16, 700],
  ] as const)('round-trips random %i-bit values (block %i, %i miniblocks, %i values)', (bits, blockSize, miniblocks, count) => {
    const next = random(bits * 7 + count)
    const cases = [0, 3, 1000, 2 ** 20, 2 ** 31].flatMap((spread) => [[spread, 1n], [spread, 2n ** 32n + 1n]] as const)
    for (const [spread, outlier] of cases) {
      // Small values of both signs carry between the 32-bit halves; outliers widen the deltas past 32 bits.
      const values = Array.from({ length: count }, () => {
        const value = BigInt(Math.floor((next() - 0.5) * 2 * spread)) * (next() < 0.1 ? outlier : 1n)
        return BigInt.asIntN(bits, value)
      })
      const bytes = encodeDelta(values, bits, blockSize, miniblocks)
      const output = bits === 32 ? new Int32Array(count) : new BigInt64Array(count)
      const cursor = cursorOf(bytes)
      decodeDeltaBinaryPacked(cursor, count, output)
      expect(Array.from(output as ArrayLike<unknown>)).toEqual(values.map((v) => (bits === 32 ? Number(v) : v)))
      expect(cursor.offset).toBe(bytes.length)
    }
  })

  it('accepts a last miniblock without its padding at the end of the bytes', () => {
    const values = [10n, 20n, 5n, 200n, 7n]
    const full = encodeDelta(values, 32)
    // deltas 10 -15 195 -193 at width 9 take 5 bytes of the miniblock's 36
    const cut = full.slice(0, full.length - 31)
    const cursor = cursorOf(cut)
    const output = new Int32Array(5)
    decodeDeltaBinaryPacked(cursor, 5, output)
    expect(Array.from(output)).toEqual([10, 20, 5, 200, 7])
    expect(cursor.offset).toBe(cut.length)
  })

  it('reads the header of an empty page', () => {
    const cursor = cursorOf([0x80, 0x01, 0x04, 0x00, 0x00])
    decodeDeltaBinaryPacked(cursor, 0, new Int32Array(0))
    expect(cursor.offset).toBe(5)
  })

  it.each([
    ['a block size not a multiple of 128', [100, 4, 1, 0], 'parquet delta block size 100 is not a positive multiple of 128'],
    ['a block size of 0', [0, 4, 1, 0], 'parquet delta block size 0 is not a positive multiple of 128'],
    ['a miniblock count of 0', [0x80, 0x01, 0, 1, 0], 'parquet delta miniblock count 0 does not split block size 128 into multiples of 32'],
    ['a miniblock count not dividing the block', [0x80, 0x01, 3, 1, 0], 'parquet delta miniblock count 3 does not split block size 128 into multiples of 32'],
    ['miniblocks of 16 values', [0x80, 0x01, 8, 1, 0], 'parquet delta miniblock count 8 does not split block size 128 into multiples of 32'],
    ['a bit width above 64', [0x80, 0x01, 4, 2, 0, 0, 65, 0, 0, 0], 'parquet delta bit width 65 above 64 at offset 10'],
    ['missing bit widths', [0x80, 0x01, 4, 2, 0, 0, 1, 0], 'parquet delta block of 4 bit widths at offset 6 past end 8'],
    ['a cut miniblock', [0x80, 0x01, 4, 2, 0, 0, 16, 0, 0, 0, 1], 'parquet delta miniblock of 1 values at width 16 needs 2 bytes at offset 10, 1 remain'],
    ['a missing block', [0x80, 0x01, 4, 2, 0], 'varint runs past end of buffer at offset 5 (length 5)'],
  ])('fails on %s', (_, bytes, message) => {
    expect(() => decodeDeltaBinaryPacked(cursorOf(bytes), 2, new BigInt64Array(2))).toThrow(new Error(message))
  })

  it('fails on a count beyond its output', () => {
    expect(() => decodeDeltaBinaryPacked(cursorOf([0x80, 0x01, 4, 1, 0]), 3, new Int32Array(2))).toThrow(
      'parquet delta value count 3 invalid for an output of 2',
    )
  })
})

describe('decodeDeltaLengthByteArray', () => {
  it('decodes Hello, World, Foobar, ABCDEF as views of the page', () => {
    // lengths 5 5 6 6: first 5 (zigzag 10), min delta 0, relative 0 1 0 at width 1: 00000010
    const lengths = [0x80, 0x01, 0x04, 0x04, 0x0a, 0x00, 1, 0, 0, 0, 0x02, 0, 0, 0]
    const cursor = cursorOf([...lengths, ...ascii('HelloWorldFoobarABCDEF'), 0xee])
    const output: Uint8Array[] = []
    decodeDeltaLengthByteArray(cursor, 4, output)
    expect(output.map(text)).toEqual(['Hello', 'World', 'Foobar', 'ABCDEF'])
    expect(output[0]!.buffer).toBe(cursor.view.buffer)
    expect(cursor.offset).toBe(lengths.length + 22)
  })

  it('fails when the values run past the bytes', () => {
    const bytes = [...encodeDelta([3n, 4n], 32), ...ascii('abcdef')]
    expect(() => decodeDeltaLengthByteArray(cursorOf(bytes), 2, [])).toThrow(
      `parquet delta byte array value 1 of 4 bytes at offset ${bytes.length - 3} exceeds the 3 bytes left`,
    )
  })

  it('fails on a negative length', () => {
    expect(() => decodeDeltaLengthByteArray(cursorOf(encodeDelta([-1n], 32)), 1, [])).toThrow(
      'parquet delta byte array value 0 of -1 bytes',
    )
  })
})

describe('decodeDeltaByteArray', () => {
  it('decodes apple, apply, banana from prefixes 0 4 0', () => {
    // prefixes 0 4 0: first 0, min delta -4 (zigzag 7), relative 8 0 at width 4: 00001000
    const prefixes = [0x80, 0x01, 0x04, 0x03, 0x00, 0x07, 4, 0, 0, 0, 0x08, ...new Array(15).fill(0)]
    // suffixes 5 1 6: first 5 (zigzag 10), min delta -4, relative 0 9 at width 4: 10010000
    const suffixes = [0x80, 0x01, 0x04, 0x03, 0x0a, 0x07, 4, 0, 0, 0, 0x90, ...new Array(15).fill(0)]
    const cursor = cursorOf([...prefixes, ...suffixes, ...ascii('appleybanana')])
    const output: Uint8Array[] = []
    decodeDeltaByteArray(cursor, 3, output)
    expect(output.map(text)).toEqual(['apple', 'apply', 'banana'])
    expect(output[1]!.buffer).not.toBe(cursor.view.buffer)
    expect(output[2]!.buffer).toBe(cursor.view.buffer)
    expect(cursor.offset).toBe(cursor.view.byteLength)
  })

  it('builds each shared prefix from the previous value', () => {
    const words = ['table', 'tablet', 'tabs', 'tab', 'tabular', '', 'x']
    const prefixes = [0n, 5n, 3n, 3n, 3n, 0n, 0n]
    const suffixes = words.map((w, i) => w.slice(Number(prefixes[i])))
    const bytes = [
      ...encodeDelta(prefixes, 32),
      ...encodeDelta(suffixes.map((s) => BigInt(s.length)), 32),
      ...ascii(suffixes.join('')),
    ]
    const output: Uint8Array[] = []
    decodeDeltaByteArray(cursorOf(bytes), words.length, output)
    expect(output.map(text)).toEqual(words)
  })

  it.each([
    ['a first value with a prefix', [2n, 0n], [1n, 1n], 'parquet delta byte array value 0 prefix length 2 exceeds the previous value\'s 0 bytes'],
    ['a prefix longer than the previous value', [0n, 3n], [2n, 1n], 'parquet delta byte array value 1 prefix length 3 exceeds the previous value\'s 2 bytes'],
  ])('fails on %s', (_, prefixes, suffixes, message) => {
    const bytes = [...encodeDelta(prefixes, 32), ...encodeDelta(suffixes, 32), ...ascii('abcdef')]
    expect(() => decodeDeltaByteArray(cursorOf(bytes), 2, [])).toThrow(new Error(message))
  })
})

describe('DELTA_BYTE_ARRAY on version-1 data pages', () => {
  // One optional text column over two pages: definition levels, then the
  // present values' prefix lengths, suffix lengths and suffix bytes.
  const words = [['table', null, 'tablet', 'tabs'], ['tab', '', null, 'tabular', 'x']]
  const pages = words.map((page) => {
    const present = page.filter((w): w is string => w !== null)
    const prefixes = present.map((w, i) => {
      const previous = present[i - 1] ?? ''
      let n = 0
      while (n < w.length && n < previous.length && w[n] === previous[n]) n++
      return BigInt(n)
    })
    const suffixes = present.map((w, i) => w.slice(Number(prefixes[i])))
    return dataPageV1({
      numValues: page.length,
      encoding: 'DELTA_BYTE_ARRAY',
      body: [
        ...withLength(page.flatMap((w) => rleRun(1, w === null ? 0 : 1))),
        ...encodeDelta(prefixes, 32),
        ...encodeDelta(suffixes.map((s) => BigInt(s.length)), 32),
        ...ascii(suffixes.join('')),
      ],
    })
  })
  const rowCount = words.flat().length
  const file = parquetFile([
    [[4, { binary: 'root' }], [5, 1]],
    [[1, 6], [3, 1], [4, { binary: 't' }], [6, 0]],
  ], rowCount, [{ path: ['t'], type: 6, numValues: rowCount, pages: pages.flat() }])

  it('reads as DuckDB reads it, whole and from inside the second page', async () => {
    const dir = mkdtempSync(join(tmpdir(), 'tabrix-delta-v1-'))
    try {
      const path = join(dir, 'delta-v1.parquet')
      writeFileSync(path, file)
      const theirs = (await duckdbRows(path)).map((row) => row.t)
      expect(theirs).toEqual(words.flat())
      for (const [rowStart, rowEnd] of [[0, rowCount], [5, 8]] as const) {
        let rows: ParquetValue[][] = []
        await readParquetData({ file: memoryByteSource(file), rowStart, rowEnd, onComplete: (r) => { rows = r as ParquetValue[][] } })
        expect(rows.map((row) => row[0])).toEqual(theirs.slice(rowStart, rowEnd))
      }
    } finally {
      rmSync(dir, { recursive: true, force: true })
    }
  })
})
