// Byte strings decoded straight to texts give exactly the texts the standard
// parser makes of each value, whatever mix of bytes a page holds.
import { describe, expect, it } from 'vitest'
import { standardParsers } from '../../parsers'
import { decodePlain } from '../plain'
import { decodePlainTexts } from '../plainText'
import type { TextOffsets } from '../plainText'
import { NO_TEXT, decodeTextSpans, spansAtRows } from '../textSpans'

function page(values: Uint8Array[]): DataView {
  const total = values.reduce((n, v) => n + 4 + v.length, 0)
  const bytes = new Uint8Array(total)
  const view = new DataView(bytes.buffer)
  let at = 0
  for (const v of values) {
    view.setUint32(at, v.length, true)
    bytes.set(v, at + 4)
    at += 4 + v.length
  }
  return view
}

const encode = (text: string) => new TextEncoder().encode(text)

describe('decodePlainTexts', () => {
  it.each([
    ['ASCII only', [encode('alpha'), encode(''), encode('a much longer ascii value than thirteen')]],
    ['accents and emoji', [encode('abc'), encode('Zoë'), encode('🙂 ok'), encode('plain')]],
    ['invalid UTF-8', [encode('x'), new Uint8Array([0x80]), new Uint8Array([0xe2, 0x82]), encode('after')]],
    // a 200-byte value puts 0xc8 in a length prefix
    ['a long value', [encode('a'.repeat(200)), encode('b'), encode('é'.repeat(70))]],
  ])('%s', (_, values) => {
    const view = page(values)
    const expected = values.map(v => standardParsers.stringFromBytes(v))
    const cursor = { view, offset: 0 }
    expect(decodePlainTexts(cursor, values.length)).toEqual(expected)
    expect(cursor.offset).toBe(view.byteLength)
    const kept = { view, offset: 0 }
    expect(decodePlainTexts(kept, values.length, { start: 1, end: 3 })).toEqual(expected.slice(1, 3))
    expect(kept.offset).toBe(view.byteLength)
  })

  it('leaves value offsets in a memo and reads any values of the page through them later', () => {
    const values = [encode('alpha'), encode('Zoë'), encode(''), encode('a longer value of the page')]
    const view = page(values)
    const expected = values.map(v => standardParsers.stringFromBytes(v))
    const memo: TextOffsets = {}
    expect(decodePlainTexts({ view, offset: 0 }, 4, { start: 0, end: 1 }, memo)).toEqual(expected.slice(0, 1))
    expect(Array.from(memo.offsets!)).toEqual([0, 9, 17, 21, 51])
    for (const [start, end] of [[1, 4], [2, 3], [3, 4], [0, 4]]) {
      const cursor = { view, offset: 0 }
      expect(decodePlainTexts(cursor, 4, { start: start!, end: end! }, memo)).toEqual(expected.slice(start, end))
      expect(cursor.offset).toBe(view.byteLength)
    }
    // offsets of another value count are not used
    expect(decodePlainTexts({ view, offset: 0 }, 2, undefined, memo)).toEqual(expected.slice(0, 2))
  })

  it('fails on a damaged length like the byte-string decoder', () => {
    const view = page([encode('abc'), encode('defg')])
    view.setUint32(7, 1000, true)
    const message = (run: () => unknown) => { try { run(); return 'no error' } catch (error) { return (error as Error).message } }
    const texts = message(() => decodePlainTexts({ view, offset: 0 }, 2))
    expect(texts).toMatch(/parquet BYTE_ARRAY value 1 of 1000 bytes/)
    expect(texts).toBe(message(() => decodePlain({ view, offset: 0 }, 'BYTE_ARRAY', 2)))
    expect(message(() => decodePlainTexts({ view, offset: 0 }, 5))).toBe(message(() => decodePlain({ view, offset: 0 }, 'BYTE_ARRAY', 5)))
  })
})

describe('decodeTextSpans', () => {
  it('gives where each ASCII value starts, its length before it, and leaves the cursor after the values', () => {
    const values = ['alpha', '', 'a'.repeat(200), 'z']
    const view = page(values.map(encode))
    const cursor = { view, offset: 0 }
    const spans = decodeTextSpans(cursor, values.length)
    expect(cursor.offset).toBe(view.byteLength)
    const read = Array.from(spans!.starts, (start) => {
      const length = view.getUint32(start - 4, true)
      return new TextDecoder().decode(spans!.store.subarray(start, start + length))
    })
    expect(read).toEqual(values)
  })

  it.each([
    ['a non-ASCII value', () => page([encode('abc'), encode('Zoë')]), 2],
    ['a damaged length', () => { const view = page([encode('abc'), encode('defg')]); view.setUint32(7, 1000, true); return view }, 2],
    ['a forged count', () => page([encode('abc')]), 1000],
  ])('declines a page with %s, leaving the cursor for the text decoding', (_, make, count) => {
    const cursor = { view: make(), offset: 0 }
    expect(decodeTextSpans(cursor, count)).toBeUndefined()
    expect(cursor.offset).toBe(0)
  })

  it.each([0, 1, 2, 3, 5, 6, 7])('takes a page of no text bytes at offset %i, aligned or not', (offset) => {
    // Values of no bytes, or none at all, right where the page's levels ended.
    const bytes = new Uint8Array(16)
    for (const count of [0, 1]) {
      const cursor = { view: new DataView(bytes.buffer, 0, offset + 4 * count), offset }
      const spans = decodeTextSpans(cursor, count)
      expect(spans?.length).toBe(count)
      expect(cursor.offset).toBe(offset + 4 * count)
    }
  })

  it('puts nulls where levels say, and fails on levels as assembly does', () => {
    const spans = decodeTextSpans({ view: page([encode('a'), encode('b')]), offset: 0 }, 2)!
    const rows = spansAtRows(spans, [1, 0, 1, 0], 1)
    expect(Array.from(rows.starts)).toEqual([spans.starts[0], NO_TEXT, spans.starts[1], NO_TEXT])
    expect(() => spansAtRows(spans, [1, 1, 1], 1)).toThrow('parquet page levels need more than its 2 values')
    expect(() => spansAtRows(spans, [1, 2], 1)).toThrow('parquet level out of range at entry 1: definition 2 (max 1)')
  })
})
