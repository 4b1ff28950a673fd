// Packed prefix keys must order and tie exactly as the three weight words do.

import { describe, expect, it } from 'vitest'
import { mergeScan, prefixScan, repack, repackingFor } from '../controller/prefixCodes'

/** Keys of texts over `alphabet` (weights), 0 past each text's end, twelve places in three words. */
function keysOf(texts: number[][]): Uint32Array[] {
  const words = [new Uint32Array(texts.length), new Uint32Array(texts.length), new Uint32Array(texts.length)]
  texts.forEach((text, i) => {
    for (let place = 0; place < 12; place++) {
      const word = words[place >> 2] as Uint32Array
      word[i] = ((word[i] as number) | ((text[place] ?? 0) << (24 - 8 * (place & 3)))) >>> 0
    }
  })
  return words
}

function scanOf(texts: number[][], words: Uint32Array[]) {
  const scan = prefixScan()
  for (const text of texts) for (const weight of text.slice(0, 12)) scan.seen[weight] = 1
  if (texts.some((text) => text.length < 12)) scan.seen[0] = 1
  const differing = new Uint32Array(3)
  for (let w = 0; w < 3; w++) for (const key of words[w] as Uint32Array) differing[w] = (differing[w] as number) | (key ^ (words[w] as Uint32Array)[0]!)
  mergeScan(scan, Uint32Array.from(words.map((word) => word[0]!)), differing)
  return scan
}

function compareWords(words: Uint32Array[], a: number, b: number): number {
  for (const word of words) if (word[a] !== word[b]) return (word[a] as number) - (word[b] as number)
  return 0
}

/** Pseudo-random texts: a fixed head of five, then characters from `alphabet`, lengths 6 to 15. */
function textsOver(alphabet: number[], count: number): number[][] {
  let seed = 12345
  const next = (): number => (seed = (seed * 1103515245 + 12345) % 2147483648)
  return Array.from({ length: count }, () => {
    const length = 6 + (next() % 10)
    return Array.from({ length }, (_, k) => (k < 5 ? 40 + k : (alphabet[next() % alphabet.length] as number)))
  })
}

describe('repacked prefix keys', () => {
  it.each([
    ['ten weights, far apart', [3, 30, 31, 32, 77, 78, 120, 200, 254, 255]],
    ['three weights', [9, 10, 250]],
    ['one weight', [17]],
  ])('order and tie as the weights do: %s', (_, alphabet) => {
    const texts = textsOver(alphabet, 3000)
    const words = keysOf(texts)
    const repacking = repackingFor(scanOf(texts, words))
    expect(repacking).not.toBeNull()
    const packed = words.map((word) => word.slice())
    repack(packed, repacking!, 0, texts.length)
    const one = packed[0] as Uint32Array
    for (let i = 1; i < texts.length; i++) {
      for (const j of [0, i - 1, (i * 7) % texts.length]) {
        expect(Math.sign((one[i] as number) - (one[j] as number))).toBe(Math.sign(compareWords(words, i, j)))
      }
    }
  })

  it('leaves keys alone when packing would not save radix passes', () => {
    // 200 distinct weights need 8 bits a place: nothing to gain.
    const alphabet = Array.from({ length: 200 }, (_, k) => k + 1)
    const texts = textsOver(alphabet, 3000)
    expect(repackingFor(scanOf(texts, keysOf(texts)))).toBeNull()
  })
})
