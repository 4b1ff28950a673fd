import { PAGE_BITS, PAGE_MASK } from '../access'
import type { Paged } from '../access'
import { storeIndexAt } from '../access/spanTexts'
import type { SpanTexts } from '../access/spanTexts'
import { allRows } from './filterRows'
import { mergeScan, prefixScan, repack, repackingFor } from './prefixCodes'
import type { PrefixScan } from './prefixCodes'
import { radixSortWithWords } from './radixSort'
import { giveBack, takeScratch, takeScratchWritten } from './scratch'
import { isSpanList, textLength, textsEqual } from './textList'
import type { TextList } from './textList'
import type { WorkClock } from './workClock'
import { largeUint8Array } from '../memory/largeArrays'

const SMALL_SEGMENT = 48
const BUCKETS = 2048
const DIGIT_MASK = BUCKETS - 1
/** Items per slice between looks at the clock. */
const SLICE = 1 << 16
/** Texts per slice where each costs a walk over its characters. */
const TEXT_SLICE = 1 << 13

export interface PrimaryOrder {
  /** Indices into the texts, ordered by primary weights. */
  order: Uint32Array
  /** 1 where a new primary class starts in `order`; texts of one class are equal at the primary level. */
  classStart: Uint8Array
}

interface Work {
  texts: TextList
  weights: Uint8Array
  order: Uint32Array
  keys: Uint32Array
  /** Taken when a segment is first radix-sorted: most columns have none. */
  spareOrder?: Uint32Array
  spareKeys?: Uint32Array
  classStart: Uint8Array
  /** Segments still to order, as (start, end, depth) triples. */
  stack: number[]
}

/**
 * Orders texts by their primary collation weights, four characters at a time:
 * each round packs the weights of the next four characters of every text in a
 * segment into one 32-bit key, radix-sorts the segment by it, and goes on with
 * each run of equal keys whose texts continue. Runs whose texts end together
 * are primary classes, left for the collator to order among themselves.
 * Returns null when a character read, or the one after it, is not covered
 * by the weights (the collator then orders the texts).
 * `positions`, when given, is 0 … n−1 and is taken over (handed back to the
 * pool or made the result's order).
 */
export async function primaryOrder(
  texts: TextList,
  weights: Uint8Array,
  clock: WorkClock,
  positions?: Uint32Array,
): Promise<PrimaryOrder | null> {
  const n = texts.length
  // The first twelve characters of every text are read in one sweep in list
  // order, which walks memory nearly in sequence; later rounds visit texts in
  // sorted order, all over memory, so as few texts as possible should need them.
  const keyWords = isSpanList(texts) ? await spanKeyWords(texts, weights, clock) : await textKeyWords(texts, weights, clock)
  if (keyWords === null) {
    giveBack(positions)
    return null
  }
  const sorted = await radixSortWithWords(positions ?? (await allRows(n, clock)), keyWords, clock)
  const work: Work = {
    texts,
    weights,
    order: sorted.order,
    // The prefix words are only read until the runs are split; keys are
    // written only after that, so the first word's array serves for them.
    keys: sorted.words[0] ?? takeScratch(n),
    classStart: largeUint8Array(n),
    stack: [],
  }
  for (let at = 0; at < n; ) {
    at = splitPrefixRuns(work, sorted.words, PREFIX_LENGTH, at, Math.min(n, at + SLICE))
    if (clock.due()) await clock.pause()
  }
  giveBack(...sorted.words.slice(1))
  let ordered = false
  try {
    ordered = await orderSegments(work, clock)
    return ordered ? { order: work.order, classStart: work.classStart } : null
  } finally {
    giveBack(work.keys, work.spareOrder, work.spareKeys, ordered ? undefined : work.order)
  }
}

/**
 * The prefix keys of texts: three words of twelve weights each, repacked into
 * one word when that saves radix passes; null when a character is not covered.
 */
async function textKeyWords(texts: Paged<string>, weights: Uint8Array, clock: WorkClock): Promise<Uint32Array[] | null> {
  const n = texts.length
  const prefix = [takeScratch(n), takeScratch(n), takeScratch(n)]
  const scan = prefixScan()
  for (const [p, page] of texts.pages.entries()) {
    // Small slices: the first ones run before the engine has optimised the loop.
    for (let from = 0; from < page.length; from += TEXT_SLICE) {
      if (!prefixKeys(page, p << PAGE_BITS, from, Math.min(page.length, from + TEXT_SLICE), weights, prefix, scan)) {
        giveBack(...prefix)
        return null
      }
      if (clock.due()) await clock.pause()
    }
  }
  return repackedWords(prefix, scan, clock)
}

/** The three prefix words, or the first alone once repacked when that saves radix passes. */
async function repackedWords(prefix: Uint32Array[], scan: PrefixScan, clock: WorkClock): Promise<Uint32Array[]> {
  const repacking = repackingFor(scan)
  if (repacking === null) return prefix
  const n = (prefix[0] as Uint32Array).length
  for (let start = 0; start < n; start += SLICE) {
    repack(prefix, repacking, start, Math.min(n, start + SLICE))
    if (clock.due()) await clock.pause()
  }
  giveBack(...prefix.slice(1))
  return prefix.slice(0, 1)
}

/** As `textKeyWords`, for span texts. */
async function spanKeyWords(texts: SpanTexts, weights: Uint8Array, clock: WorkClock): Promise<Uint32Array[] | null> {
  const n = texts.length
  const prefix = [takeScratch(n), takeScratch(n), takeScratch(n)]
  const scan = prefixScan()
  for (let from = 0; from < n; from += TEXT_SLICE) {
    if (!spanPrefixKeys(texts, from, Math.min(n, from + TEXT_SLICE), weights, prefix, scan)) {
      giveBack(...prefix)
      return null
    }
    if (clock.due()) await clock.pause()
  }
  return repackedWords(prefix, scan, clock)
}

const PREFIX_LENGTH = 12

/** Weights of every UTF-16 code, 0 past the table: a lookup per character without a range test. */
const wideTables = new WeakMap<Uint8Array, Uint8Array>()

function wideWeights(weights: Uint8Array): Uint8Array {
  let wide = wideTables.get(weights)
  if (wide === undefined) {
    wide = new Uint8Array(65536)
    wide.set(weights)
    wideTables.set(weights, wide)
  }
  return wide
}

/**
 * Prefix keys of one page of texts, the first being item `first`, noting
 * what they hold in `scan`; false when a text holds a character not covered.
 */
function prefixKeys(
  page: ArrayLike<string>,
  first: number,
  from: number,
  to: number,
  weights: Uint8Array,
  prefix: Uint32Array[],
  scan: PrefixScan,
): boolean {
  const [k0, k1, k2] = prefix as [Uint32Array, Uint32Array, Uint32Array]
  const seen = scan.seen
  const wide = wideWeights(weights)
  // Bits in which keys differ from the slice's first.
  let d0 = 0
  let d1 = 0
  let d2 = 0
  let f0 = 0
  let f1 = 0
  let f2 = 0
  for (let j = from; j < to; j++) {
    const text = page[j] as string
    const length = text.length
    // Twelve weights, 0 past the end, packed four to a word, first character highest.
    let a = 0
    let b = 0
    let c = 0
    if (length >= PREFIX_LENGTH) {
      // Unrolled for the usual text: a third faster than the loop below.
      const w0 = wide[text.charCodeAt(0)] as number
      const w1 = wide[text.charCodeAt(1)] as number
      const w2 = wide[text.charCodeAt(2)] as number
      const w3 = wide[text.charCodeAt(3)] as number
      const w4 = wide[text.charCodeAt(4)] as number
      const w5 = wide[text.charCodeAt(5)] as number
      const w6 = wide[text.charCodeAt(6)] as number
      const w7 = wide[text.charCodeAt(7)] as number
      const w8 = wide[text.charCodeAt(8)] as number
      const w9 = wide[text.charCodeAt(9)] as number
      const w10 = wide[text.charCodeAt(10)] as number
      const w11 = wide[text.charCodeAt(11)] as number
      if (w0 === 0 || w1 === 0 || w2 === 0 || w3 === 0 || w4 === 0 || w5 === 0 || w6 === 0 || w7 === 0 || w8 === 0 || w9 === 0 || w10 === 0 || w11 === 0) {
        return false
      }
      seen[w0] = seen[w1] = seen[w2] = seen[w3] = seen[w4] = seen[w5] = 1
      seen[w6] = seen[w7] = seen[w8] = seen[w9] = seen[w10] = seen[w11] = 1
      a = (w0 << 24) | (w1 << 16) | (w2 << 8) | w3
      b = (w4 << 24) | (w5 << 16) | (w6 << 8) | w7
      c = (w8 << 24) | (w9 << 16) | (w10 << 8) | w11
      // Every character read must be covered, and so must the one after it,
      // which might otherwise join it (a contraction). Characters further on
      // cannot change an order the prefix already decides; where it does
      // not, the later rounds read them, with the same check.
      if (length > PREFIX_LENGTH && wide[text.charCodeAt(PREFIX_LENGTH)] === 0) return false
    } else {
      for (let at = 0; at < length; at++) {
        const weight = wide[text.charCodeAt(at)] as number
        if (weight === 0) return false
        seen[weight] = 1
        if (at < 4) a |= weight << (24 - 8 * at)
        else if (at < 8) b |= weight << (56 - 8 * at)
        else c |= weight << (88 - 8 * at)
      }
      seen[0] = 1
    }
    if (j === from) {
      f0 = a
      f1 = b
      f2 = c
    }
    d0 |= a ^ f0
    d1 |= b ^ f1
    d2 |= c ^ f2
    const i = first + j
    k0[i] = a
    k1[i] = b
    k2[i] = c
  }
  if (to > from) mergeScan(scan, Uint32Array.of(f0, f1, f2), Uint32Array.of(d0, d1, d2))
  return true
}

/**
 * Marks runs of equal prefixes starting from `from` up to about `stop`;
 * queues those whose texts go on past the prefix. Returns where the next run starts.
 */
function splitPrefixRuns(work: Work, words: Uint32Array[], depth: number, from: number, stop: number): number {
  const { texts, order, classStart, stack } = work
  const n = order.length
  let runStart = from
  while (runStart < stop) {
    let runEnd = runStart + 1
    while (runEnd < n && sameKey(words, runStart, runEnd)) runEnd++
    classStart[runStart] = 1
    // Equal prefixes of texts shorter than the prefix end at the same place: a class.
    if (runEnd - runStart > 1 && textLength(texts, order[runStart] as number) >= depth && !allIdentical(work, runStart, runEnd)) {
      stack.push(runStart, runEnd, depth)
    }
    runStart = runEnd
  }
  return runStart
}

function sameKey(words: Uint32Array[], a: number, b: number): boolean {
  for (let w = 0; w < words.length; w++) if ((words[w] as Uint32Array)[a] !== (words[w] as Uint32Array)[b]) return false
  return true
}

async function orderSegments(work: Work, clock: WorkClock): Promise<boolean> {
  while (work.stack.length > 0) {
    const depth = work.stack.pop() as number
    const end = work.stack.pop() as number
    const start = work.stack.pop() as number
    if (end - start <= SMALL_SEGMENT) {
      // Small segments are finished at once, with their small ones below them.
      if (!finishSmall(work, start, end, depth)) return false
    } else {
      for (let from = start; from < end; from += TEXT_SLICE) {
        if (!computeKeys(work, from, Math.min(end, from + TEXT_SLICE), depth)) return false
        if (clock.due()) await clock.pause()
      }
      await radixSegment(work, start, end, clock)
      splitRuns(work, start, end, depth)
    }
    if (clock.due()) await clock.pause()
  }
  return true
}

/**
 * Weights of characters depth … depth+3 packed big-endian, 0 past the end;
 * -1 when one of them, or the character after them, is not covered.
 */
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
  // The character after these four must not join the last of them.
  const next = depth + 4
  if (next < text.length) {
    const code = text.charCodeAt(next)
    if (code >= 256 || weights[code] === 0) return -1
  }
  return key >>> 0
}

function computeKeys(work: Work, start: number, end: number, depth: number): boolean {
  const { weights, order, keys, texts } = work
  if (isSpanList(texts)) return computeSpanKeys(texts, weights, order, keys, start, end, depth)
  const pages = texts.pages
  for (let i = start; i < end; i++) {
    const index = order[i] as number
    const key = primaryKey((pages[index >>> PAGE_BITS] as ArrayLike<string>)[index & PAGE_MASK] as string, depth, weights)
    if (key < 0) return false
    keys[i] = key
  }
  return true
}

/** Marks the runs of equal keys and queues those whose texts go on. */
function splitRuns(work: Work, start: number, end: number, depth: number): void {
  const { keys, classStart, stack } = work
  let runStart = start
  while (runStart < end) {
    const key = keys[runStart] as number
    let runEnd = runStart + 1
    while (runEnd < end && keys[runEnd] === key) runEnd++
    classStart[runStart] = 1
    // A zero last weight means the texts ended within these four characters.
    if (runEnd - runStart > 1 && (key & 0xff) !== 0 && !allIdentical(work, runStart, runEnd)) stack.push(runStart, runEnd, depth + 4)
    runStart = runEnd
  }
}

function finishSmall(work: Work, start: number, end: number, depth: number): boolean {
  if (!computeKeys(work, start, end, depth)) return false
  insertionSort(work.order, work.keys, start, end)
  const pending = work.stack.length
  splitRuns(work, start, end, depth)
  // Runs queued by a small segment are small too: finish them here.
  while (work.stack.length > pending) {
    const d = work.stack.pop() as number
    const e = work.stack.pop() as number
    const s = work.stack.pop() as number
    if (!computeKeys(work, s, e, d)) return false
    insertionSort(work.order, work.keys, s, e)
    splitRuns(work, s, e, d)
  }
  return true
}

function allIdentical(work: Work, start: number, end: number): boolean {
  const { texts, order } = work
  const first = order[start] as number
  for (let i = start + 1; i < end; i++) if (!textsEqual(texts, first, order[i] as number)) return false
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
async function radixSegment(work: Work, start: number, end: number, clock: WorkClock): Promise<void> {
  const counts = new Uint32Array(3 * BUCKETS)
  for (let from = start; from < end; from += SLICE) {
    countDigits(work.keys, counts, from, Math.min(end, from + SLICE))
    if (clock.due()) await clock.pause()
  }
  const size = end - start
  let fromOrder = work.order
  let fromKeys = work.keys
  let toOrder = (work.spareOrder ??= await takeScratchWritten(work.order.length, clock))
  let toKeys = (work.spareKeys ??= await takeScratchWritten(work.order.length, clock))
  for (let d = 0; d < 3; d++) {
    const next = startsOf(counts, d * BUCKETS, start, size)
    if (next === null) continue
    for (let from = start; from < end; from += SLICE) {
      scatter(fromOrder, fromKeys, toOrder, toKeys, next, d * 11, from, Math.min(end, from + SLICE))
      if (clock.due()) await clock.pause()
    }
    ;[fromOrder, toOrder] = [toOrder, fromOrder]
    ;[fromKeys, toKeys] = [toKeys, fromKeys]
  }
  if (fromOrder !== work.order) {
    work.order.set(fromOrder.subarray(start, end), start)
    work.keys.set(fromKeys.subarray(start, end), start)
  }
}

function countDigits(keys: Uint32Array, counts: Uint32Array, start: number, end: number): void {
  for (let i = start; i < end; i++) {
    const v = keys[i] as number
    counts[v & DIGIT_MASK]!++
    counts[BUCKETS + ((v >>> 11) & DIGIT_MASK)]!++
    counts[2 * BUCKETS + (v >>> 22)]!++
  }
}

/** Output positions per digit value, or null when one value holds the whole segment. */
function startsOf(counts: Uint32Array, at: number, start: number, size: number): Uint32Array | null {
  const next = new Uint32Array(BUCKETS)
  let sum = start
  for (let b = 0; b < BUCKETS; b++) {
    const c = counts[at + b] as number
    if (c === size) return null
    next[b] = sum
    sum += c
  }
  return next
}

function scatter(
  fromOrder: Uint32Array,
  fromKeys: Uint32Array,
  toOrder: Uint32Array,
  toKeys: Uint32Array,
  next: Uint32Array,
  shift: number,
  start: number,
  end: number,
): void {
  for (let i = start; i < end; i++) {
    const v = fromKeys[i] as number
    const at = next[(v >>> shift) & DIGIT_MASK]!++
    toOrder[at] = fromOrder[i] as number
    toKeys[at] = v
  }
}

/**
 * As `prefixKeys`, for span texts (ASCII: one byte, one character). Lengths
 * are read in place: an imported helper costs a lookup per call where
 * modules run unbundled (tests, benchmarks). The prefix packing repeats
 * `prefixKeys`' on purpose: one packing helper shared by both, which the
 * engine did not inline, made this sweep about twice as slow.
 */
function spanPrefixKeys(
  texts: SpanTexts,
  from: number,
  to: number,
  weights: Uint8Array,
  prefix: Uint32Array[],
  scan: PrefixScan,
): boolean {
  const [k0, k1, k2] = prefix as [Uint32Array, Uint32Array, Uint32Array]
  const { starts, stores, bases } = texts
  const seen = scan.seen
  let low = 1
  let high = 0
  let store: Uint8Array = new Uint8Array(0)
  let d0 = 0
  let d1 = 0
  let d2 = 0
  let f0 = 0
  let f1 = 0
  let f2 = 0
  for (let i = from; i < to; i++) {
    // Positions are below 2^31: as an integer, a null's NO_TEXT is −1.
    const at = (starts[i] as number) | 0
    if (at < 0) return false
    if (at < low || at >= high) {
      const k = storeIndexAt(texts, at)
      store = stores[k] as Uint8Array
      low = bases[k] as number
      high = bases[k + 1] as number
    }
    const local = at - low
    const length = ((store[local - 4] as number) | ((store[local - 3] as number) << 8) | ((store[local - 2] as number) << 16) | ((store[local - 1] as number) << 24)) >>> 0
    let a = 0
    let b = 0
    let c = 0
    if (length >= PREFIX_LENGTH) {
      // Unrolled for the usual text, as in prefixKeys.
      const w0 = weights[store[local] as number] as number
      const w1 = weights[store[local + 1] as number] as number
      const w2 = weights[store[local + 2] as number] as number
      const w3 = weights[store[local + 3] as number] as number
      const w4 = weights[store[local + 4] as number] as number
      const w5 = weights[store[local + 5] as number] as number
      const w6 = weights[store[local + 6] as number] as number
      const w7 = weights[store[local + 7] as number] as number
      const w8 = weights[store[local + 8] as number] as number
      const w9 = weights[store[local + 9] as number] as number
      const w10 = weights[store[local + 10] as number] as number
      const w11 = weights[store[local + 11] as number] as number
      if (w0 === 0 || w1 === 0 || w2 === 0 || w3 === 0 || w4 === 0 || w5 === 0 || w6 === 0 || w7 === 0 || w8 === 0 || w9 === 0 || w10 === 0 || w11 === 0) {
        return false
      }
      seen[w0] = seen[w1] = seen[w2] = seen[w3] = seen[w4] = seen[w5] = 1
      seen[w6] = seen[w7] = seen[w8] = seen[w9] = seen[w10] = seen[w11] = 1
      a = (w0 << 24) | (w1 << 16) | (w2 << 8) | w3
      b = (w4 << 24) | (w5 << 16) | (w6 << 8) | w7
      c = (w8 << 24) | (w9 << 16) | (w10 << 8) | w11
      // The character after the prefix must not join its last one.
      if (length > PREFIX_LENGTH && weights[store[local + PREFIX_LENGTH] as number] === 0) return false
    } else {
      for (let k = 0; k < length; k++) {
        const weight = weights[store[local + k] as number] as number
        if (weight === 0) return false
        seen[weight] = 1
        if (k < 4) a |= weight << (24 - 8 * k)
        else if (k < 8) b |= weight << (56 - 8 * k)
        else c |= weight << (88 - 8 * k)
      }
      seen[0] = 1
    }
    if (i === from) {
      f0 = a
      f1 = b
      f2 = c
    }
    d0 |= a ^ f0
    d1 |= b ^ f1
    d2 |= c ^ f2
    k0[i] = a
    k1[i] = b
    k2[i] = c
  }
  if (to > from) mergeScan(scan, Uint32Array.of(f0, f1, f2), Uint32Array.of(d0, d1, d2))
  return true
}

/** As `computeKeys`, for span texts. */
function computeSpanKeys(
  texts: SpanTexts,
  weights: Uint8Array,
  order: Uint32Array,
  keys: Uint32Array,
  start: number,
  end: number,
  depth: number,
): boolean {
  const { starts, stores, bases } = texts
  let low = 1
  let high = 0
  let store: Uint8Array = new Uint8Array(0)
  for (let i = start; i < end; i++) {
    const at = (starts[order[i] as number] as number) | 0
    if (at < 0) return false
    if (at < low || at >= high) {
      const k = storeIndexAt(texts, at)
      store = stores[k] as Uint8Array
      low = bases[k] as number
      high = bases[k + 1] as number
    }
    const local = at - low
    const length = ((store[local - 4] as number) | ((store[local - 3] as number) << 8) | ((store[local - 2] as number) << 16) | ((store[local - 1] as number) << 24)) >>> 0
    let key = 0
    for (let q = depth; q < depth + 4; q++) {
      let weight = 0
      if (q < length) {
        weight = weights[store[local + q] as number] as number
        if (weight === 0) return false
      }
      key = (key << 8) | weight
    }
    const next = depth + 4
    if (next < length && weights[store[local + next] as number] === 0) return false
    keys[i] = key >>> 0
  }
  return true
}
