// Searching texts kept as bytes without writing them as strings: a search
// over ten million texts would otherwise make three strings per text.

import { NO_TEXT } from '../../parquet/decode/textSpans'
import { lengthBefore, storeIndexAt } from './spanTexts'
import type { SpanTexts } from './spanTexts'

/**
 * Each byte as the text it reads as (Latin-1, as the spans are written)
 * lower-cased; within Latin-1 lower-casing maps character to character.
 */
const LOWER = Uint8Array.from({ length: 256 }, (_, b) => {
  const lower = String.fromCharCode(b).toLowerCase()
  return lower.length === 1 && lower.charCodeAt(0) < 256 ? lower.charCodeAt(0) : b
})

/** The lower-cased search as bytes to look for; null when no Latin-1 text can hold it. */
export function spanNeedle(search: string): Uint8Array | null {
  const lower = search.toLowerCase()
  const bytes = new Uint8Array(lower.length)
  for (let i = 0; i < lower.length; i++) {
    const code = lower.charCodeAt(i)
    if (code > 255) return null
    bytes[i] = code
  }
  return bytes
}

/**
 * Writes into `out` from `count` the positions p of `from … to−1` whose item
 * `itemAt(p)` contains the needle, both lower-cased (as `text.toLowerCase()
 * .includes(needle)` finds it); a null item matches when `nullMatches`.
 * Returns the new count.
 */
export function searchSpans(
  texts: SpanTexts,
  itemAt: (position: number) => number,
  needle: Uint8Array | null,
  nullMatches: boolean,
  from: number,
  to: number,
  out: Uint32Array,
  count: number,
): number {
  const { starts, stores, bases } = texts
  const single = stores.length === 1
  let store = stores[0] as Uint8Array
  let base = 0
  for (let p = from; p < to; p++) {
    const at = starts[itemAt(p)] as number
    if (at === NO_TEXT) {
      if (nullMatches) out[count++] = p
      continue
    }
    if (needle === null) continue
    if (!single) {
      const k = storeIndexAt(texts, at)
      store = stores[k] as Uint8Array
      base = bases[k] as number
    }
    const local = at - base
    if (holds(store, local, local + lengthBefore(store, local), needle)) out[count++] = p
  }
  return count
}

function holds(store: Uint8Array, start: number, end: number, needle: Uint8Array): boolean {
  const n = needle.length
  if (n === 0) return true
  const first = needle[0] as number
  const last = end - n
  for (let i = start; i <= last; i++) {
    if (LOWER[store[i] as number] !== first) continue
    let j = 1
    while (j < n && LOWER[store[i + j] as number] === needle[j]) j++
    if (j === n) return true
  }
  return false
}
