import { describe, expect, it } from 'vitest'
import { standardParsers } from '../parsers'

const utf8 = new TextDecoder('utf-8')
const bytes = (...values: number[]) => new Uint8Array(values)

describe('stringFromBytes', () => {
  it.each<[string, Uint8Array]>([
    ['empty', bytes()],
    ['short ASCII', new TextEncoder().encode('name-123-456')],
    ['ASCII controls and DEL', bytes(0, 9, 10, 0x7f)],
    ['64 ASCII bytes', new TextEncoder().encode('x'.repeat(64))],
    ['65 ASCII bytes', new TextEncoder().encode('y'.repeat(65))],
    ['two-byte sequence', new TextEncoder().encode('Zürich')],
    ['four-byte sequence', new TextEncoder().encode('a😀b')],
    ['leading byte-order mark dropped', bytes(0xef, 0xbb, 0xbf, 0x61)],
    ['malformed sequence replaced', bytes(0x61, 0xc3, 0x28, 0x62)],
    ['lone continuation byte', bytes(0x80)],
    ['view into a larger buffer', new TextEncoder().encode('skip-keep').subarray(5)],
  ])('%s reads as TextDecoder reads it', (_, input) => {
    expect(standardParsers.stringFromBytes(input)).toBe(utf8.decode(input))
  })

  it('keeps absent bytes absent', () => {
    expect(standardParsers.stringFromBytes(undefined)).toBeUndefined()
  })
})
