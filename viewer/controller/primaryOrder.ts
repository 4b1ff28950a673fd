import { CLOCK_STRIDE } from './workClock'
import type { WorkClock } from './workClock'

const SMALL_SEGMENT = 48
const BUCKETS = 2048
const DIGIT_MASK = BUCKETS - 1

export interface PrimaryOrder {
  /** Indices into the texts, ordered by primary weights. */
  order: Uint32Array
  /** 1 where a new primary class starts in `order`; texts of one class are equal at the primary level. */
  classStart: Uint8Array
}

/**
 * Orders texts by their primary collation weights, four characters at a time:
 * each round packs the weights of the next four characters of every text in a
 * segment into one 32-bit key, radix-sorts the segment by it, and goes on with
 * each run of equal keys whose texts continue. Runs whose texts end together
 * are primary classes, left for the collator to order among themselves.
 * Returns null when a text holds a character the weights do not cover.
 */
export async function primaryOrder(texts: readonly string[], weights: Uint8Array, clock: WorkClock): Promise<PrimaryOrder | null> {
  const n = texts.length
  const order = new Uint32Array(n)
  for (let i = 0; i < n; i++) order[i] = i
  const keys = new Uint32Array(n)
  const spareOrder = new Uint32Array(n)
  const spareKeys = new Uint32Array(n)
  const classStart = new Uint8Array(n)
  const stack: number[] = n > 0 ? [0, n, 0] : []
  let work = 0
  while (stack.length > 0) {
    const depth = stack.pop() as number
    const end = stack.pop() as number
    const start = stack.pop() as number
    for (let i = start; i < end; i++) {
      const key = primaryKey(texts[order[i] as number] as string, depth, weights)
      if (key < 0) return null
      keys[i] = key
      if (++work >= CLOCK_STRIDE) {
        work = 0
        if (clock.due()) await clock.pause()
      }
    }
    if (end - start <= SMALL_SEGMENT) insertionSort(order, keys, start, end)
    else await radixSegment(order, keys, spareOrder, spareKeys, start, end, clock)
    let runStart = start
    while (runStart < end) {
      const key = keys[runStart] as number
      let runEnd = runStart + 1
      while (runEnd < end && keys[runEnd] === key) runEnd++
      classStart[runStart] = 1
      // A zero last weight means the texts ended within these four characters.
      if (runEnd - runStart > 1 && (key & 0xff) !== 0 && !allIdentical(texts, order, runStart, runEnd)) {
        stack.push(runStart, runEnd, depth + 4)
      }
      runStart = runEnd
    }
  }
  return { order, classStart }
}

/** Weights of characters depth … depth+3 packed big-endian, 0 past the end; -1 for a character not covered. */
function primaryKey(text: string, depth: number, weights: Uint8Array): number {
  let key = 0
  for (let k = 0; k < 4; k++) {
    const at = depth + k
    let weight = 0
    if (at < text.length) {
      const code = text.charCodeAt(at)
      weight = code < 256 ? (weights[code] as number) : 0
      if (weight === 0) return -1
    }
    key = (key << 8) | weight
  }
  return key >>> 0
}

function allIdentical(texts: readonly string[], order: Uint32Array, start: number, end: number): boolean {
  const first = texts[order[start] as number]
  for (let i = start + 1; i < end; i++) if (texts[order[i] as number] !== first) return false
  return true
}

function insertionSort(order: Uint32Array, keys: Uint32Array, start: number, end: number): void {
  for (let i = start + 1; i < end; i++) {
    const key = keys[i] as number
    const item = order[i] as number
    let j = i - 1
    while (j >= start && (keys[j] as number) > key) {
      keys[j + 1] = keys[j] as number
      order[j + 1] = order[j] as number
      j--
    }
    keys[j + 1] = key
    order[j + 1] = item
  }
}

/** Stable LSD radix sort of one segment by its keys, in three 11-bit digits, skipping constant ones. */
async function radixSegment(
  order: Uint32Array,
  keys: Uint32Array,
  spareOrder: Uint32Array,
  spareKeys: Uint32Array,
  start: number,
  end: number,
  clock: WorkClock,
): Promise<void> {
  const counts = new Uint32Array(3 * BUCKETS)
  for (let i = start; i < end; i++) {
    const v = keys[i] as number
    counts[v & DIGIT_MASK]!++
    counts[BUCKETS + ((v >>> 11) & DIGIT_MASK)]!++
    counts[2 * BUCKETS + (v >>> 22)]!++
    if ((i & 0xffff) === 0 && clock.due()) await clock.pause()
  }
  const size = end - start
  let fromOrder = order
  let fromKeys = keys
  let toOrder = spareOrder
  let toKeys = spareKeys
  for (let d = 0; d < 3; d++) {
    const count = counts.subarray(d * BUCKETS, (d + 1) * BUCKETS)
    let constant = false
    for (let b = 0; b < BUCKETS; b++) {
      if (count[b] !== 0) {
        constant = count[b] === size
        break
      }
    }
    if (constant) continue
    const next = new Uint32Array(BUCKETS)
    let sum = start
    for (let b = 0; b < BUCKETS; b++) {
      next[b] = sum
      sum += count[b] as number
    }
    const shift = d * 11
    for (let i = start; i < end; i++) {
      const v = fromKeys[i] as number
      const at = next[(v >>> shift) & DIGIT_MASK]!++
      toOrder[at] = fromOrder[i] as number
      toKeys[at] = v
      if ((i & 0xffff) === 0 && clock.due()) await clock.pause()
    }
    const o = fromOrder
    fromOrder = toOrder
    toOrder = o
    const k = fromKeys
    fromKeys = toKeys
    toKeys = k
  }
  if (fromOrder !== order) {
    order.set(fromOrder.subarray(start, end), start)
    keys.set(fromKeys.subarray(start, end), start)
  }
}
