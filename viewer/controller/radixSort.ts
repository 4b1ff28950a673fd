import { CLOCK_STRIDE } from './workClock'
import type { WorkClock } from './workClock'

const DIGIT_BITS = 11
const BUCKETS = 1 << DIGIT_BITS
const DIGIT_MASK = BUCKETS - 1
const SHIFTS = [0, 11, 22] as const

/**
 * Stable LSD radix sort of `order` by up to three 32-bit key words per item
 * (aligned with `order`, most significant first), in 11-bit digits. Digits
 * that hold one value for every item are skipped, so small keys cost one or
 * two passes. Equal keys keep their relative order, which is how ties keep
 * ascending file order. Returns the sorted order (a new array when any pass ran).
 */
export async function radixSortByWords(order: Uint32Array, words: Uint32Array[], clock: WorkClock): Promise<Uint32Array> {
  const n = order.length
  if (n < 2 || words.length === 0) return order
  if (words.length > 3) throw new Error(`radix sort takes at most 3 key words, got ${words.length}`)
  const counts = await digitCounts(words, n, clock)

  let currentOrder = order
  let spareOrder: Uint32Array | undefined
  let current = words.slice()
  const spare: (Uint32Array | undefined)[] = []
  for (let w = words.length - 1; w >= 0; w--) {
    for (let d = 0; d < 3; d++) {
      const count = counts.subarray(((w * 3) + d) * BUCKETS, ((w * 3) + d + 1) * BUCKETS)
      if (isConstantDigit(count, n)) continue
      spareOrder ??= new Uint32Array(n)
      // Words below w are spent; only the current and more significant ones travel along.
      const carried = current.slice(0, w + 1)
      const targets = carried.map((_, i) => (spare[i] ??= new Uint32Array(n)))
      await scatter(currentOrder, spareOrder, carried, targets, w, SHIFTS[d] as number, count, clock)
      const previousOrder = currentOrder
      currentOrder = spareOrder
      spareOrder = previousOrder === order ? undefined : previousOrder
      for (let i = 0; i < carried.length; i++) {
        const previous = current[i] as Uint32Array
        current[i] = targets[i] as Uint32Array
        spare[i] = previous === words[i] ? undefined : previous
      }
    }
  }
  return currentOrder
}

async function digitCounts(words: Uint32Array[], n: number, clock: WorkClock): Promise<Uint32Array> {
  const counts = new Uint32Array(words.length * 3 * BUCKETS)
  for (let w = 0; w < words.length; w++) {
    const word = words[w] as Uint32Array
    const c0 = counts.subarray((w * 3) * BUCKETS, (w * 3 + 1) * BUCKETS)
    const c1 = counts.subarray((w * 3 + 1) * BUCKETS, (w * 3 + 2) * BUCKETS)
    const c2 = counts.subarray((w * 3 + 2) * BUCKETS, (w * 3 + 3) * BUCKETS)
    for (let start = 0; start < n; start += CLOCK_STRIDE * 16) {
      const end = Math.min(n, start + CLOCK_STRIDE * 16)
      for (let i = start; i < end; i++) {
        const v = word[i] as number
        c0[v & DIGIT_MASK]!++
        c1[(v >>> 11) & DIGIT_MASK]!++
        c2[v >>> 22]!++
      }
      if (clock.due()) await clock.pause()
    }
  }
  return counts
}

function isConstantDigit(count: Uint32Array, n: number): boolean {
  for (let b = 0; b < BUCKETS; b++) {
    const c = count[b] as number
    if (c !== 0) return c === n
  }
  return true
}

async function scatter(
  order: Uint32Array,
  outOrder: Uint32Array,
  carried: Uint32Array[],
  targets: Uint32Array[],
  digitWord: number,
  shift: number,
  count: Uint32Array,
  clock: WorkClock,
): Promise<void> {
  const n = order.length
  const next = new Uint32Array(BUCKETS)
  let sum = 0
  for (let b = 0; b < BUCKETS; b++) {
    next[b] = sum
    sum += count[b] as number
  }
  const key = carried[digitWord] as Uint32Array
  const [w0, w1, w2] = carried as [Uint32Array, Uint32Array?, Uint32Array?]
  const [t0, t1, t2] = targets as [Uint32Array, Uint32Array?, Uint32Array?]
  const stride = CLOCK_STRIDE * 16
  for (let start = 0; start < n; start += stride) {
    const end = Math.min(n, start + stride)
    // One loop per carried-word count keeps the inner loop free of branches.
    if (w2 !== undefined && t2 !== undefined && w1 !== undefined && t1 !== undefined) {
      for (let i = start; i < end; i++) {
        const at = next[((key[i] as number) >>> shift) & DIGIT_MASK]!++
        outOrder[at] = order[i] as number
        t0[at] = w0[i] as number
        t1[at] = w1[i] as number
        t2[at] = w2[i] as number
      }
    } else if (w1 !== undefined && t1 !== undefined) {
      for (let i = start; i < end; i++) {
        const at = next[((key[i] as number) >>> shift) & DIGIT_MASK]!++
        outOrder[at] = order[i] as number
        t0[at] = w0[i] as number
        t1[at] = w1[i] as number
      }
    } else {
      for (let i = start; i < end; i++) {
        const at = next[((key[i] as number) >>> shift) & DIGIT_MASK]!++
        outOrder[at] = order[i] as number
        t0[at] = w0[i] as number
      }
    }
    if (clock.due()) await clock.pause()
  }
}
