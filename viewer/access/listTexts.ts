// Lists kept compactly (offsets over their elements): their values made on
// demand, and the plain texts they order by written as bytes.
import type { CompactChunk } from '../../parquet/decode/compactChunk'
import { NO_TEXT } from '../../parquet/decode/textSpans'
import type { TextSpans } from '../../parquet/decode/textSpans'
import type { ParquetValue } from '../../parquet/types'

export type ListChunk = Extract<CompactChunk, { form: 'list' }>

/** Element i of a list chunk's elements (null for a null element). */
function elementAt(elements: ListChunk['elements'], i: number): ParquetValue {
  if (elements.nulls !== undefined && elements.nulls[i] === 1) return null
  return elements.form === 'booleans' ? elements.values[i] === 1 : (elements.values[i] as ParquetValue)
}

/** Row `row` of a list chunk, as the reader gives it: a list of its elements, or null. */
export function listValueAt(chunk: ListChunk, row: number): ParquetValue {
  if (chunk.nulls !== undefined && chunk.nulls[row] === 1) return null
  const start = chunk.offsets[row] as number
  const end = chunk.offsets[row + 1] as number
  const list = new Array<ParquetValue>(end - start)
  for (let i = start; i < end; i++) list[i - start] = elementAt(chunk.elements, i)
  return list
}

/**
 * The plain text of every row of a list chunk, as spans of ASCII bytes: the
 * elements' texts joined by commas, a null element empty, a null list null —
 * what the text ordering of lists compares, without a text per row. With
 * `into`, the rows' starts are written into a column's starts from `at` on,
 * each `base` further on (see pushStore), and the spans hold views of them.
 */
export function listSortSpans(chunk: ListChunk, into?: { starts: Uint32Array; at: number; base: number }): TextSpans {
  const rows = chunk.offsets.length - 1
  const { elements } = chunk
  const offset = into?.at ?? 0
  const base = into?.base ?? 0
  const starts = into?.starts ?? new Uint32Array(rows)
  let store = new Uint8Array(rows * 8 + (chunk.offsets[rows] as number) * 8 + 16)
  let at = 0
  const room = (bytes: number): void => {
    if (at + bytes <= store.length) return
    const grown = new Uint8Array(Math.max(store.length * 2, at + bytes))
    grown.set(store.subarray(0, at))
    store = grown
  }
  const ints = elements.form === 'numbers' && (elements.values instanceof Int32Array || elements.values instanceof Uint32Array) ? elements.values : undefined
  const nulls = elements.nulls
  for (let row = 0; row < rows; row++) {
    if (chunk.nulls !== undefined && chunk.nulls[row] === 1) {
      starts[offset + row] = NO_TEXT
      continue
    }
    room(4)
    const lengthAt = at
    at += 4
    starts[offset + row] = at + base
    const first = chunk.offsets[row] as number
    const end = chunk.offsets[row + 1] as number
    for (let i = first; i < end; i++) {
      room(24)
      if (i > first) store[at++] = 44 // ,
      if (nulls !== undefined && nulls[i] === 1) continue
      if (ints !== undefined) {
        at = writeInteger(store, at, ints[i] as number)
        continue
      }
      const text = String(elementAt(elements, i))
      room(text.length)
      for (let c = 0; c < text.length; c++) store[at++] = text.charCodeAt(c)
    }
    const length = at - lengthAt - 4
    store[lengthAt] = length & 0xff
    store[lengthAt + 1] = (length >>> 8) & 0xff
    store[lengthAt + 2] = (length >>> 16) & 0xff
    store[lengthAt + 3] = length >>> 24
  }
  return { textSpans: true, length: rows, store: store.subarray(0, at), starts: into === undefined ? starts : starts.subarray(offset, offset + rows) }
}

/** The decimal digits of a whole number below 2^32 in size, as String writes them. */
function writeInteger(store: Uint8Array, at: number, value: number): number {
  if (value < 0) {
    store[at++] = 45 // -
    value = -value
  }
  if (value < 10) {
    store[at] = 48 + value
    return at + 1
  }
  let digits = 0
  for (let v = value; v > 0; v = Math.floor(v / 10)) digits++
  for (let d = digits - 1; d >= 0; d--) {
    store[at + d] = 48 + (value % 10)
    value = Math.floor(value / 10)
  }
  return at + digits
}
