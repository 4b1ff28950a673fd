// PLAIN byte strings straight to texts, for columns whose values become texts
// with the standard parser. Making a view per value first and then a text of
// it costs an object per value: on a million-value page the garbage collector
// took most of the time.
//
// The values' bytes (their lengths included) are decoded as one text per
// page; a value of only ASCII bytes is then a substring of it, and any other
// value goes through the UTF-8 decoder on its own.

import type { ByteCursor } from '../types'
import type { PlainRange } from './plain'

const utf8 = new TextDecoder('utf-8')
const strictUtf8 = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true })

/**
 * Which byte strings stay bytes instead of becoming texts: none (invalid
 * UTF-8 gains replacement characters), those that are not valid UTF-8, or
 * those that are not printable text either (holding control characters other
 * than tab, line feed and carriage return), for byte strings no annotation
 * calls texts.
 */
export type TextCheck = 'none' | 'utf8' | 'printable'

/** Whether bytes start … stop−1 hold a control character a text would not. */
export function holdsControl(bytes: Uint8Array, start = 0, stop = bytes.length): boolean {
  for (let i = start; i < stop; i++) {
    const byte = bytes[i]!
    if ((byte < 0x20 && byte !== 0x09 && byte !== 0x0a && byte !== 0x0d) || byte === 0x7f) return true
  }
  return false
}

/**
 * The text of bytes, or the bytes themselves (a view, not a copy) where the
 * check refuses them, so that what was stored can still be shown.
 */
export function textOrBytes(bytes: Uint8Array, check: TextCheck): string | Uint8Array {
  if (check === 'none') return utf8.decode(bytes)
  if (check === 'printable' && holdsControl(bytes)) return bytes
  try {
    return strictUtf8.decode(bytes)
  } catch {
    return bytes
  }
}

/**
 * Where each of a page's values starts, from the values' first byte, and
 * where the last ends: the walk over the lengths done once for a page that
 * later windows come back to.
 */
export interface TextOffsets {
  offsets?: Uint32Array
}

/**
 * The texts of values [keep.start, keep.end) (all without `keep`); the
 * cursor ends after all `count` values. With `memo`, value offsets found by
 * an earlier walk over the same `count` values are used, or this walk's are
 * left there.
 */
export function decodePlainTexts(cursor: ByteCursor, count: number, keep?: PlainRange, memo?: TextOffsets, check: TextCheck = 'none'): string[] {
  const { view } = cursor
  const remaining = view.byteLength - cursor.offset
  // Each value takes at least its 4-byte length: a forged count fails here,
  // before anything of its size is allocated.
  if (count * 4 > remaining) {
    throw new Error(`parquet ${count} BYTE_ARRAY values needs ${count * 4} bytes at offset ${cursor.offset}, ${Math.max(remaining, 0)} remain`)
  }
  const first = keep ? Math.min(keep.start, count) : 0
  const last = keep ? Math.min(Math.max(keep.end, first), count) : count
  const values = new Array<string>(last - first)
  const end = view.byteLength
  const bytes = new Uint8Array(view.buffer, view.byteOffset, end)
  const base = cursor.offset
  const known = memo?.offsets?.length === count + 1 ? memo.offsets : undefined
  if (known) {
    const endOffset = base + known[count]!
    if (endOffset > end) throw new Error(`parquet BYTE_ARRAY values end at ${endOffset}, past the page end ${end}`)
    cursor.offset = endOffset
    if (last > first) textsOf(values, view, bytes, base + known[first]!, base + known[last]!, check)
    return values
  }
  const offsets = memo ? new Uint32Array(count + 1) : undefined
  let offset = base
  // Lengths first: the walk finds the span the kept values occupy and checks every length.
  let spanStart = -1
  let spanEnd = offset
  for (let i = 0; i < count; i++) {
    if (offsets) offsets[i] = offset - base
    if (offset + 4 > end) {
      throw new Error(`parquet BYTE_ARRAY value ${i} length at offset ${offset} past end ${end}`)
    }
    const length = view.getUint32(offset, true)
    offset += 4
    if (length > end - offset) {
      throw new Error(`parquet BYTE_ARRAY value ${i} of ${length} bytes at offset ${offset} exceeds ${end - offset} remaining`)
    }
    if (i === first) spanStart = offset - 4
    offset += length
    if (i === last - 1) spanEnd = offset
  }
  cursor.offset = offset
  if (offsets && memo) {
    offsets[count] = offset - base
    memo.offsets = offsets
  }
  if (last > first) textsOf(values, view, bytes, spanStart, spanEnd, check)
  return values
}

/**
 * Fills `values` with the texts of the values lying between `spanStart` and
 * `spanEnd`; a value the check refuses is left as its bytes.
 */
function textsOf(values: string[], view: DataView, bytes: Uint8Array, spanStart: number, spanEnd: number, check: TextCheck): void {
  const base = spanStart
  const span = bytes.subarray(base, spanEnd)
  // A text as long as its bytes maps every byte to one character (a longer
  // sequence, valid or not, becomes fewer characters), so value offsets hold;
  // without a replacement character every byte was then ASCII.
  const text = utf8.decode(span)
  const aligned = text.length === span.length
  const allAscii = aligned && text.indexOf('\uFFFD') < 0
  let at = spanStart
  for (let i = 0; i < values.length; i++) {
    const length = view.getUint32(at, true)
    const start = at + 4
    const stop = start + length
    if (check === 'printable' && holdsControl(bytes, start, stop)) {
      // Typed as texts for the common case; only checked reads put bytes here.
      values[i] = bytes.subarray(start, stop) as unknown as string
    } else if (allAscii) {
      values[i] = text.substring(start - base, stop - base)
    } else {
      let ascii = aligned
      for (let k = start; ascii && k < stop; k++) if (bytes[k]! > 0x7f) ascii = false
      values[i] = ascii ? text.substring(start - base, stop - base) : textOrBytes(bytes.subarray(start, stop), check) as string
    }
    at = stop
  }
}
