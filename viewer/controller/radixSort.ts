import { giveBack, takeScratchWritten } from './scratch'
import type { WorkClock } from './workClock'

/** Widest digit: 4,096 buckets still fit the caches while scattering. */
const MAX_DIGIT_BITS = 12
/** Items per slice between looks at the clock. */
const SLICE = 1 << 18

// The loops live in plain functions called slice by slice: V8 cannot switch a
// running async function to optimised code, so a hot loop inside one would
// stay several times slower.

interface DigitPass {
  word: number
  shift: number
  mask: number
}

/**
 * Stable LSD radix sort of `order` by key words per item (aligned with
 * `order`, most significant first). Only the bits that differ between items
 * are sorted on, in as few digits of at most 12 bits as they need: keys of
 * 24 significant bits take two passes, a word holding one value for every
 * item none. Equal keys keep their relative order, which is how ties keep
 * ascending file order. Takes over `order` and `words` (as scratch space,
 * handed back to the pool afterwards) and returns the sorted order.
 */
export async function radixSortByWords(order: Uint32Array, words: Uint32Array[], clock: WorkClock): Promise<Uint32Array> {
  const sorted = await radixSortWithWords(order, words, clock, false)
  giveBack(...sorted.words)
  return sorted.order
}

/**
 * `radixSortByWords` that also returns the words that differ between items
 * (words holding one value for all are dropped). With `permuteAll` they are
 * all permuted along with the order; otherwise only the most significant one
 * is, the others having been spent on the way.
 */
export async function radixSortWithWords(
  order: Uint32Array,
  words: Uint32Array[],
  clock: WorkClock,
  permuteAll = true,
): Promise<{ order: Uint32Array; words: Uint32Array[] }> {
  const n = order.length
  if (n < 2 || words.length === 0) return { order, words }
  // Already in order (a column sorted in the file, or its reverse): nothing to move.
  const trend = { rising: true, falling: true }
  for (let start = 1; start < n && (trend.rising || trend.falling); start += SLICE) {
    followTrend(words, trend, start, Math.min(n, start + SLICE))
    if (clock.due()) await clock.pause()
  }
  if (trend.rising) return { order, words }
  if (trend.falling) return { order: order.reverse(), words: words.map((word) => word.reverse()) }
  // A word holding one value for every item orders nothing and need not travel along.
  const live: Uint32Array[] = []
  const differing: number[] = []
  for (const word of words) {
    const bits = new Uint32Array(1)
    for (let start = 0; start < n; start += SLICE) {
      bits[0] = (bits[0] as number) | differingBits(word, start, Math.min(n, start + SLICE))
      if (clock.due()) await clock.pause()
    }
    if (bits[0] === 0) {
      giveBack(word)
      continue
    }
    live.push(word)
    differing.push(bits[0] as number)
  }
  const passes: DigitPass[] = []
  for (let w = live.length - 1; w >= 0; w--) passes.push(...digitPasses(w, differing[w] as number))
  if (passes.length === 0) return { order, words: live }

  let currentOrder = order
  let spareOrder: Uint32Array = await takeScratchWritten(n, clock)
  let current = live
  const spare: (Uint32Array | undefined)[] = []
  for (const { word, shift, mask } of passes) {
    const counts = new Uint32Array(mask + 1)
    const key = current[word] as Uint32Array
    for (let start = 0; start < n; start += SLICE) {
      countDigit(key, shift, mask, counts, start, Math.min(n, start + SLICE))
      if (clock.due()) await clock.pause()
    }
    startsInPlace(counts)
    // Words below the current one are spent; only it and more significant ones need travel along.
    const carried = permuteAll ? current : current.slice(0, word + 1)
    const targets: Uint32Array[] = []
    for (let i = 0; i < carried.length; i++) targets.push((spare[i] ??= await takeScratchWritten(n, clock)))
    for (let start = 0; start < n; start += SLICE) {
      scatter(currentOrder, spareOrder, carried, targets, word, shift, mask, counts, start, Math.min(n, start + SLICE))
      if (clock.due()) await clock.pause()
    }
    const previousOrder = currentOrder
    currentOrder = spareOrder
    spareOrder = previousOrder
    carried.forEach((previous, i) => (spare[i] = previous))
    current = [...targets, ...current.slice(carried.length)]
  }
  giveBack(spareOrder, ...spare)
  return { order: currentOrder, words: current }
}

/**
 * Clears `rising` when a key is below the one before it and `falling` unless
 * every key is strictly below the one before it (only then is reversing stable).
 */
function followTrend(words: Uint32Array[], trend: { rising: boolean; falling: boolean }, start: number, end: number): void {
  for (let i = start; i < end; i++) {
    let c = 0
    for (let w = 0; w < words.length && c === 0; w++) {
      const word = words[w] as Uint32Array
      c = (word[i] as number) - (word[i - 1] as number)
    }
    if (c < 0) trend.rising = false
    else trend.falling = false
    if (!trend.rising && !trend.falling) return
  }
}

/** The bits in which items of `word[start … end)` differ from its first item. */
function differingBits(word: Uint32Array, start: number, end: number): number {
  const first = word[0] as number
  let bits = 0
  for (let i = start; i < end; i++) bits |= (word[i] as number) ^ first
  return bits
}

/** Least significant digit first, covering the differing bits evenly. */
function digitPasses(word: number, differing: number): DigitPass[] {
  if (differing === 0) return []
  const low = 31 - Math.clz32(differing & -differing)
  const high = 32 - Math.clz32(differing)
  const count = Math.ceil((high - low) / MAX_DIGIT_BITS)
  const width = Math.ceil((high - low) / count)
  const passes: DigitPass[] = []
  for (let shift = low; shift < high; shift += width) {
    passes.push({ word, shift, mask: (1 << Math.min(width, high - shift)) - 1 })
  }
  return passes
}

function countDigit(key: Uint32Array, shift: number, mask: number, counts: Uint32Array, start: number, end: number): void {
  for (let i = start; i < end; i++) counts[((key[i] as number) >>> shift) & mask]!++
}

/** Turns digit counts into the output position where each digit's items start. */
function startsInPlace(counts: Uint32Array): void {
  let sum = 0
  for (let b = 0; b < counts.length; b++) {
    const c = counts[b] as number
    counts[b] = sum
    sum += c
  }
}

function scatter(
  order: Uint32Array,
  outOrder: Uint32Array,
  carried: Uint32Array[],
  targets: Uint32Array[],
  digitWord: number,
  shift: number,
  mask: number,
  next: Uint32Array,
  start: number,
  end: number,
): void {
  const key = carried[digitWord] as Uint32Array
  // One loop per carried-word count keeps the inner loop free of branches.
  if (carried.length === 1) {
    const t0 = targets[0] as Uint32Array
    for (let i = start; i < end; i++) {
      const v = key[i] as number
      const at = next[(v >>> shift) & mask]!++
      outOrder[at] = order[i] as number
      t0[at] = v
    }
  } else if (carried.length === 2) {
    const w0 = carried[0] as Uint32Array
    const w1 = carried[1] as Uint32Array
    const t0 = targets[0] as Uint32Array
    const t1 = targets[1] as Uint32Array
    for (let i = start; i < end; i++) {
      const at = next[((key[i] as number) >>> shift) & mask]!++
      outOrder[at] = order[i] as number
      t0[at] = w0[i] as number
      t1[at] = w1[i] as number
    }
  } else {
    for (let i = start; i < end; i++) {
      const at = next[((key[i] as number) >>> shift) & mask]!++
      outOrder[at] = order[i] as number
      for (let w = 0; w < carried.length; w++) (targets[w] as Uint32Array)[at] = (carried[w] as Uint32Array)[i] as number
    }
  }
}
