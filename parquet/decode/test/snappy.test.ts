import { describe, expect, it } from 'vitest'
import { snappyDecompress } from '../snappy'

const ascii = (text: string) => Array.from(text, (c) => c.charCodeAt(0))
const text = (bytes: Uint8Array) => String.fromCharCode(...bytes)

function decompress(input: number[], length: number): Uint8Array {
  const output = new Uint8Array(length)
  snappyDecompress(new Uint8Array(input), output)
  return output
}

describe('snappyDecompress', () => {
  it('decodes an empty block from the preamble alone', () => {
    expect(decompress([0x00], 0)).toEqual(new Uint8Array(0))
  })

  it('decodes a short literal', () => {
    // preamble 5, tag 000100|00: literal of 4+1 bytes
    expect(text(decompress([0x05, 0x10, ...ascii('hello')], 5))).toBe('hello')
  })

  it('decodes a 61-byte literal with one length byte holding 60', () => {
    const body = Array.from({ length: 61 }, (_, i) => i)
    // tag 111100|00 (60: one length byte follows), length byte 60 = 61 - 1
    expect(Array.from(decompress([61, 0xf0, 60, ...body], 61))).toEqual(body)
  })

  it('decodes a literal with two length bytes', () => {
    const body = Array.from({ length: 300 }, (_, i) => i & 0xff)
    // tag 111101|00 (61: two length bytes), 299 = 0x012b little-endian; preamble 300 = 0xac 0x02
    expect(Array.from(decompress([0xac, 0x02, 0xf4, 0x2b, 0x01, ...body], 300))).toEqual(body)
  })

  it('repeats one byte with a copy of offset 1', () => {
    // literal "x"; copy kind 1: tag 000|110|01 = length 6+4 = 10, offset 0x001
    expect(text(decompress([11, 0x00, ...ascii('x'), 0x19, 0x01], 11))).toBe('xxxxxxxxxxx')
  })

  it('repeats the last offset bytes when the copy overlaps', () => {
    // literal "abc"; copy kind 1: tag 000|011|01 = length 3+4 = 7, offset 3
    expect(text(decompress([10, 0x08, ...ascii('abc'), 0x0d, 0x03], 10))).toBe('abcabcabca')
  })

  it('reads the high offset bits of a 1-byte-offset copy from the tag', () => {
    const body = Array.from({ length: 1000 }, (_, i) => (i * 7) & 0xff)
    // literal of 1000 (tag 0xf4, 999 = 0x03e7); copy kind 1, tag 011|000|01:
    // offset 0x3e8 = 1000 (high bits 011 in the tag, low byte 0xe8), length 4
    const output = decompress([0xec, 0x07, 0xf4, 0xe7, 0x03, ...body, 0x61, 0xe8], 1004)
    expect(Array.from(output.subarray(1000))).toEqual(body.slice(0, 4))
  })

  it('copies with a 2-byte offset', () => {
    const body = Array.from({ length: 300 }, (_, i) => i & 0xff)
    // copy kind 2: tag 111111|10 = length 64, offset 0x0104 = 260 little-endian
    const output = decompress([0xec, 0x02, 0xf4, 0x2b, 0x01, ...body, 0xfe, 0x04, 0x01], 364)
    expect(Array.from(output.subarray(300))).toEqual(body.slice(40, 104))
  })

  it('copies with a 4-byte offset', () => {
    // literal "abcd"; copy kind 3: tag 000011|11 = length 4, offset 4 in 4 bytes
    expect(text(decompress([8, 0x0c, ...ascii('abcd'), 0x0f, 0x04, 0x00, 0x00, 0x00], 8))).toBe('abcdabcd')
  })

  it.each([
    ['empty input while output is expected', [], 3, 'invalid snappy length header'],
    ['only a preamble while output is expected', [0x83, 0x01], 131, 'invalid snappy length header'],
    ['a tag as the last byte', [2, 0x04], 2, 'snappy missing eof marker'],
    ['a long literal with under four bytes after its tag', [61, 0xf0, 60, 0x61, 0x62], 61, 'snappy error literal pos + 3 >= inputLength'],
    ['a literal past the end of the input', [5, 0x10, 0x68, 0x65], 5, 'snappy error literal exceeds input length'],
    ['a 2-byte offset cut off', [4, 0x00, 0x61, 0x0e, 0x01], 4, 'snappy error end of input'],
    ['a 4-byte offset cut off', [4, 0x00, 0x61, 0x0f, 0x01, 0x00, 0x00], 4, 'snappy error end of input'],
    ['a copy with offset 0', [7, 0x00, 0x61, 0x09, 0x00], 7, 'snappy invalid offset 0 pos 5 inputLength 5'],
    ['a copy from before the start', [5, 0x00, 0x61, 0x01, 0x02], 5, 'snappy cannot copy from before start of buffer'],
    ['fewer bytes than expected', [5, 0x04, 0x61, 0x62], 5, 'snappy premature end of input'],
    ['a literal longer than the output', [5, 0x10, ...ascii('hello')], 3, 'snappy premature end of input'],
    ['a copy longer than the output', [11, 0x00, 0x78, 0x19, 0x01], 6, 'snappy premature end of input'],
  ])('fails on %s', (_, input, length, message) => {
    expect(() => decompress(input, length)).toThrow(new Error(message))
  })

  it('never writes past the end of its output', () => {
    const backing = new Uint8Array(16).fill(0xee)
    const output = backing.subarray(0, 3)
    // literal "x" then a copy of 10 into a 3-byte output
    expect(() => snappyDecompress(new Uint8Array([11, 0x00, 0x78, 0x19, 0x01]), output)).toThrow(
      'premature end of input',
    )
    expect(Array.from(backing.subarray(3))).toEqual(new Array(13).fill(0xee))
  })
})
