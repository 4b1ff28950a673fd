// Seeded fuzzing of every encoding decoder: random and mutated inputs must
// either decode or fail with one of the decoders' own errors — never a
// RangeError or TypeError (a read outside a buffer, a forged allocation), never
// a hang, never a write outside the output.

import { describe, expect, it } from 'vitest'
import type { ByteCursor, ParquetType } from '../../types'
import { decodeByteStreamSplit } from '../byteStreamSplit'
import { decodeDeltaBinaryPacked } from '../deltaBinaryPacked'
import { decodeDeltaByteArray, decodeDeltaLengthByteArray } from '../deltaByteArray'
import { decodeHybridRuns } from '../hybrid'
import { decodePlain } from '../plain'
import { snappyDecompress } from '../snappy'

const CASES = 3000
const TYPES: (ParquetType | undefined)[] = [
  'BOOLEAN', 'INT32', 'INT64', 'INT96', 'FLOAT', 'DOUBLE', 'BYTE_ARRAY', 'FIXED_LEN_BYTE_ARRAY', undefined,
]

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

interface Fuzz {
  int(below: number): number
  bytes(length: number): number[]
  /** Random bytes, or `base` with a few bytes changed, or `base` cut short. */
  mutate(base: number[]): number[]
}

function fuzzer(seed: number): Fuzz {
  const next = random(seed)
  const int = (below: number) => Math.floor(next() * below)
  const bytes = (length: number) => Array.from({ length }, () => (next() < 0.3 ? [0, 1, 0x80, 0xff][int(4)]! : int(256)))
  return {
    int,
    bytes,
    mutate(base) {
      const kind = int(3)
      if (kind === 0) return bytes(int(48))
      if (kind === 1) return base.slice(0, int(base.length + 1))
      const out = base.slice()
      for (let n = 1 + int(3); n > 0 && out.length > 0; n--) out[int(out.length)] = bytes(1)[0]!
      return out
    },
  }
}

/** A cursor over the bytes, placed at an odd offset of a larger buffer. */
function cursorOf(bytes: number[]): ByteCursor {
  const buffer = new Uint8Array(bytes.length + 9).fill(0xa5)
  buffer.set(bytes, 3)
  return { view: new DataView(buffer.buffer, 3, bytes.length), offset: 0 }
}

/** Runs one case: success, or an Error of the decoders' own kind. */
function expectSafe(run: () => void): 'ok' | 'error' {
  try {
    run()
    return 'ok'
  } catch (error) {
    expect(error).toBeInstanceOf(Error)
    expect((error as Error).constructor, (error as Error).stack).toBe(Error)
    return 'error'
  }
}

/** Counts outcomes, so that a fuzzer reaching only one path is noticed. */
function tally(outcomes: ('ok' | 'error')[]): void {
  expect(outcomes).toContain('ok')
  expect(outcomes).toContain('error')
}

const deltaHeader = (fuzz: Fuzz) => [0x80, 0x01, [1, 2, 4][fuzz.int(3)]!, fuzz.int(128), fuzz.int(256)]

describe('encoding decoders under random input', () => {
  it('snappyDecompress decodes valid streams exactly and fails cleanly on damaged ones', () => {
    const fuzz = fuzzer(1)
    const outcomes: ('ok' | 'error')[] = []
    for (let n = 0; n < CASES; n++) {
      // A valid stream of random literals and copies, with its decoded bytes.
      const stream: number[] = []
      const expected: number[] = []
      for (let e = fuzz.int(6); e >= 0; e--) {
        if (expected.length === 0 || fuzz.int(2) === 0) {
          const length = 1 + fuzz.int(fuzz.int(2) ? 60 : 300)
          if (length <= 60) stream.push((length - 1) << 2)
          else stream.push(length - 1 < 256 ? 60 << 2 : 61 << 2, (length - 1) & 0xff, ...(length - 1 < 256 ? [] : [(length - 1) >> 8]))
          const literal = fuzz.bytes(length)
          stream.push(...literal)
          expected.push(...literal)
        } else {
          const offset = 1 + fuzz.int(Math.min(expected.length, 2047))
          const kind = fuzz.int(3)
          const length = kind === 0 ? 4 + fuzz.int(8) : 1 + fuzz.int(64)
          if (kind === 0) stream.push(((offset >> 8) << 5) | ((length - 4) << 2) | 1, offset & 0xff)
          else if (kind === 1) stream.push(((length - 1) << 2) | 2, offset & 0xff, offset >> 8)
          else stream.push(((length - 1) << 2) | 3, offset & 0xff, offset >> 8, 0, 0)
          for (let i = 0; i < length; i++) expected.push(expected[expected.length - offset]!)
        }
      }
      const preamble = [expected.length & 0x7f | (expected.length > 127 ? 0x80 : 0)]
      for (let rest = expected.length >> 7; rest > 0; rest >>= 7) preamble.push((rest & 0x7f) | (rest > 127 ? 0x80 : 0))
      stream.unshift(...preamble)
      const whole = new Uint8Array(expected.length)
      snappyDecompress(new Uint8Array(stream), whole)
      expect(Array.from(whole)).toEqual(expected)

      const input = fuzz.mutate(stream)
      const length = fuzz.int(3) === 0 ? fuzz.int(64) : expected.length
      const backing = new Uint8Array(length + 16).fill(0xa5)
      outcomes.push(expectSafe(() => snappyDecompress(new Uint8Array(input), backing.subarray(0, length))))
      expect(backing.subarray(length).every((b) => b === 0xa5)).toBe(true)
    }
    tally(outcomes)
  })

  it('decodePlain', () => {
    const fuzz = fuzzer(2)
    const outcomes: ('ok' | 'error')[] = []
    for (let n = 0; n < CASES; n++) {
      const cursor = cursorOf(fuzz.bytes(fuzz.int(64)))
      const type = TYPES[fuzz.int(TYPES.length)]
      const count = fuzz.int(8) === 0 ? 2 ** 31 + fuzz.int(100) : fuzz.int(20)
      const typeLength = fuzz.int(4) === 0 ? undefined : fuzz.int(6) - 1
      outcomes.push(expectSafe(() => decodePlain(cursor, type, count, typeLength)))
      expect(cursor.offset).toBeLessThanOrEqual(cursor.view.byteLength)
    }
    tally(outcomes)
  })

  it('decodeHybridRuns', () => {
    const fuzz = fuzzer(3)
    const outcomes: ('ok' | 'error')[] = []
    for (let n = 0; n < CASES; n++) {
      const bytes = fuzz.bytes(fuzz.int(48))
      const cursor = cursorOf(bytes)
      const width = fuzz.int(10) === 0 ? fuzz.int(40) : fuzz.int(9)
      const output = new Array<number>(fuzz.int(200))
      const byteLength = fuzz.int(3) === 0 ? undefined : fuzz.int(bytes.length + 2)
      outcomes.push(expectSafe(() => decodeHybridRuns(cursor, width, output, byteLength)))
      expect(cursor.offset).toBeLessThanOrEqual(cursor.view.byteLength)
    }
    tally(outcomes)
  })

  it('decodeDeltaBinaryPacked', () => {
    const fuzz = fuzzer(4)
    const outcomes: ('ok' | 'error')[] = []
    for (let n = 0; n < CASES; n++) {
      const bytes = fuzz.mutate([...deltaHeader(fuzz), ...fuzz.bytes(fuzz.int(200))])
      const cursor = cursorOf(bytes)
      const count = fuzz.int(300)
      const output = fuzz.int(2) ? new Int32Array(count) : new BigInt64Array(count)
      outcomes.push(expectSafe(() => decodeDeltaBinaryPacked(cursor, count, output)))
      expect(cursor.offset).toBeLessThanOrEqual(cursor.view.byteLength)
    }
    tally(outcomes)
  })

  it('decodeDeltaLengthByteArray and decodeDeltaByteArray', () => {
    const fuzz = fuzzer(5)
    const outcomes: ('ok' | 'error')[] = []
    for (let n = 0; n < CASES; n++) {
      // Width-0 blocks give small constant lengths and prefixes, reaching the value bytes.
      const lengths = () => [0x80, 0x01, 0x04, 0, fuzz.int(8), fuzz.int(6), 0, 0, 0, 0]
      const bytes = fuzz.mutate([...lengths(), ...lengths(), ...fuzz.bytes(fuzz.int(64))])
      const cursor = cursorOf(bytes)
      const count = fuzz.int(40)
      const decode = fuzz.int(2) ? decodeDeltaByteArray : decodeDeltaLengthByteArray
      outcomes.push(expectSafe(() => decode(cursor, count, [])))
      expect(cursor.offset).toBeLessThanOrEqual(cursor.view.byteLength)
    }
    tally(outcomes)
  })

  it('decodeByteStreamSplit', () => {
    const fuzz = fuzzer(6)
    const outcomes: ('ok' | 'error')[] = []
    for (let n = 0; n < CASES; n++) {
      const cursor = cursorOf(fuzz.bytes(fuzz.int(64)))
      const type = TYPES[fuzz.int(TYPES.length)]
      const count = fuzz.int(8) === 0 ? 2 ** 31 + fuzz.int(100) : fuzz.int(12)
      const typeLength = fuzz.int(4) === 0 ? undefined : fuzz.int(6) - 1
      outcomes.push(expectSafe(() => decodeByteStreamSplit(cursor, count, type, typeLength)))
      expect(cursor.offset).toBeLessThanOrEqual(cursor.view.byteLength)
    }
    tally(outcomes)
  })
})
