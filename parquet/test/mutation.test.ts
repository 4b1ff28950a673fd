// Seeded mutations of real footers: every case decodes or throws an Error
// with a message; none hangs, none fails by allocating a forged size.

import { readdirSync, readFileSync } from 'node:fs'
import { expect, it } from 'vitest'
import { decodeFileMetadata } from '../metadata'
import { PARQUET_TESTING_DATA } from './parquetTestingDir'

const dir = PARQUET_TESTING_DATA

// mulberry32: small, fast and the same sequence on every run.
function prng(seed: number): () => number {
  let a = seed >>> 0
  return () => {
    a = (a + 0x6d2b79f5) >>> 0
    let t = a
    t = Math.imul(t ^ (t >>> 15), t | 1)
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61)
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296
  }
}

// The encoded struct of a file's footer, without length word and magic.
function footerOf(name: string): Uint8Array {
  const file = readFileSync(dir + name)
  const view = new DataView(file.buffer, file.byteOffset, file.byteLength)
  const length = view.getUint32(file.byteLength - 8, true)
  return new Uint8Array(file.subarray(file.byteLength - 8 - length, file.byteLength - 8))
}

function wrap(struct: Uint8Array, lengthWord = struct.length): Uint8Array {
  const out = new Uint8Array(struct.length + 8)
  out.set(struct)
  new DataView(out.buffer).setUint32(struct.length, lengthWord, true)
  out.set([0x50, 0x41, 0x52, 0x31], struct.length + 4)
  return out
}

// Failures that mean a forged length reached an allocation.
const allocationFailure = /invalid array length|allocation failed|invalid typed array length|out of memory/i

// Footers are capped at 64 KiB so that thousands of cases stay within seconds.
const footers = readdirSync(dir)
  .filter((name) => name.endsWith('.parquet'))
  .sort()
  .map((name) => ({ name, footer: footerOf(name) }))
  .filter(({ footer }) => footer.length <= 65536)

it('decodes or fails cleanly for thousands of mutated footers', () => {
  const random = prng(0x5eed)
  const pick = (n: number) => Math.floor(random() * n)
  const outcomes = { decoded: 0, failed: 0 }
  const cases = 20000
  for (let i = 0; i < cases; i++) {
    const { name, footer } = footers[i % footers.length]!
    const struct = footer.slice()
    let bytes: Uint8Array
    const kind = pick(5)
    if (kind === 0) {
      // flip one to four bits
      for (let n = 1 + pick(4); n > 0; n--) struct[pick(struct.length)]! ^= 1 << pick(8)
      bytes = wrap(struct)
    } else if (kind === 1) {
      // overwrite one to three bytes, often with varint continuation or list-count nibbles
      const values = [0xff, 0xf9, 0xfc, 0x80, 0x7f, 0x0b, 0x0a, 0x00]
      for (let n = 1 + pick(3); n > 0; n--) struct[pick(struct.length)] = random() < 0.5 ? values[pick(8)]! : pick(256)
      bytes = wrap(struct)
    } else if (kind === 2) {
      // truncate the struct, with a matching length word
      bytes = wrap(struct.subarray(0, pick(struct.length)))
    } else if (kind === 3) {
      // cut the file anywhere, trailer included
      bytes = wrap(struct).subarray(0, pick(struct.length + 8))
    } else {
      // a length word that does not match the struct
      bytes = wrap(struct, pick(struct.length * 2 + 16))
    }
    try {
      decodeFileMetadata(bytes)
      outcomes.decoded++
    } catch (error) {
      if (!(error instanceof Error) || !error.message || allocationFailure.test(error.message)) {
        throw new Error(`case ${i} (${name}, kind ${kind}) failed with ${String(error)}`)
      }
      outcomes.failed++
    }
  }
  expect(footers.length).toBeGreaterThan(50)
  expect(outcomes.decoded + outcomes.failed).toBe(cases)
  // both ways out are exercised
  expect(outcomes.decoded).toBeGreaterThan(cases / 20)
  expect(outcomes.failed).toBeGreaterThan(cases / 5)
})
