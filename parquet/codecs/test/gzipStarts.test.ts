// GZIP starts of long runs from whole bodies go through libdeflate, which
// stops short of the first literal, match or stored block that does not fit
// its output: bodies of stored blocks (up to 65,535 bytes each), of long
// matches and of mixed blocks give, for starts that end anywhere near a
// block's end or the page's, exactly the page's first bytes. Bodies that
// path must not take (a wrong stated length, a member cut short, two members)
// or cannot decode give the same bytes through zlib, or an Error naming GZIP.
import { gzipSync } from 'node:zlib'
import { describe, expect, it } from 'vitest'
import { standardDecompressors } from '..'

/** Deterministic bytes: runs of text, repeats far apart, and noise that compresses badly. */
function pageBytes(length: number): Uint8Array {
  const bytes = new Uint8Array(length)
  let state = 12345
  for (let i = 0; i < length; i++) {
    state = (state * 1103515245 + 12345) >>> 0
    const part = (i >> 14) % 3
    bytes[i] = part === 0 ? 97 + (i % 26) : part === 1 ? state >>> 24 : bytes[i - 20000] ?? 0
  }
  return bytes
}

const page = pageBytes(900_000)
const bodies = {
  'stored blocks': gzipSync(page, { level: 0 }),
  'fastest level': gzipSync(page, { level: 1 }),
  'best level': gzipSync(page, { level: 9 }),
}
const gzip = standardDecompressors.GZIP!
const start = gzip.start!
const K = 1024

describe.each(Object.entries(bodies))('%s', (_, body) => {
  it.each([256 * K, 256 * K + 1, 65535 * 5, 65535 * 5 + 1, 450_000, page.length - 65535 - 258, page.length - 258, page.length - 1, page.length])(
    'the first %i bytes equal the page', length => {
      const got = start(body, length, page.length, body.length)
      expect(Buffer.from(got).equals(Buffer.from(page.subarray(0, length)))).toBe(true)
    })
})

describe('bodies left to zlib', () => {
  const body = bodies['fastest level']
  const wrongLength = body.slice()
  wrongLength[wrongLength.length - 1]! ^= 1
  // Two members whose lengths add up to the page: the last one states only its own.
  const members = Buffer.concat([gzipSync(page.subarray(0, 300_000)), gzipSync(page.subarray(300_000))])
  it.each([
    ['a wrong stated length', wrongLength],
    ['two members', members],
  ])('%s: starts equal the page', (_, input) => {
    for (const length of [256 * K, 600_000, page.length]) {
      const got = start(input, length, page.length, input.length)
      expect(Buffer.from(got).equals(Buffer.from(page.subarray(0, length))), `${length}`).toBe(true)
    }
  })

  it.each([
    ['damaged from its start', (bytes: Uint8Array) => bytes.fill(0xff, 10, 200)],
    ['cut short, the stated length moved to its end', (bytes: Uint8Array) => {
      const cut = bytes.slice(0, bytes.length >> 1)
      cut.set(bytes.subarray(bytes.length - 4), cut.length - 4)
      return cut
    }],
  ])('%s: fails naming GZIP', (_, damage) => {
    const input = damage(body.slice())
    expect(() => start(input, 600_000, page.length, input.length)).toThrow('GZIP')
    expect(() => gzip(input, page.length)).toThrow('GZIP')
  })
})
