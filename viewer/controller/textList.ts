import { itemAt } from '../access'
import type { Paged } from '../access'
import { lengthBefore, spanAt, spanTextAt } from '../access/spanTexts'
import type { SpanTexts } from '../access/spanTexts'

/** Texts to order: a list of texts, or ASCII texts kept as bytes (no null among them). */
export type TextList = Paged<string> | SpanTexts

export function isSpanList(texts: TextList): texts is SpanTexts {
  return 'starts' in texts
}

/** Where item i's bytes lie; the list holds no null. */
function presentAt(texts: SpanTexts, i: number): { store: Uint8Array; local: number } {
  const span = spanAt(texts, i)
  if (span === null) throw new Error(`text ${i} of the list is null`)
  return span
}

export function textOfItem(texts: TextList, i: number): string {
  if (!isSpanList(texts)) return itemAt(texts, i)
  const text = spanTextAt(texts, i)
  if (text === null) throw new Error(`text ${i} of the list is null`)
  return text
}

/** Item i's length in characters (one per byte for span texts, which are ASCII). */
export function textLength(texts: TextList, i: number): number {
  if (!isSpanList(texts)) return itemAt(texts, i).length
  const { store, local } = presentAt(texts, i)
  return lengthBefore(store, local)
}

export function textsEqual(texts: TextList, a: number, b: number): boolean {
  if (!isSpanList(texts)) return itemAt(texts, a) === itemAt(texts, b)
  const first = presentAt(texts, a)
  const second = presentAt(texts, b)
  const length = lengthBefore(first.store, first.local)
  if (lengthBefore(second.store, second.local) !== length) return false
  for (let k = 0; k < length; k++) if (first.store[first.local + k] !== second.store[second.local + k]) return false
  return true
}
