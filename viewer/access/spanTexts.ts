import { NO_TEXT } from '../../parquet/decode/textSpans'
import type { TextSpans } from '../../parquet/decode/textSpans'
import type { ParquetValue } from '../../parquet/types'
import { PAGE_BITS, PAGE_SIZE } from './paged'
import type { ColumnArray } from './paged'
import { largeUint32Array } from '../memory/largeArrays'

export { NO_TEXT }

/**
 * A column's ASCII texts kept as the bytes of the pages they were read from:
 * sorting ten million texts needs their bytes, not ten million text objects.
 * The stores are numbered one after another as if joined, one position
 * apart so that an empty text at a store's very end stays in it; item i
 * starts at `starts[i]` (NO_TEXT for null) and its length is the 4 bytes
 * (little-endian) before it.
 */
export interface SpanTexts {
  readonly length: number
  readonly starts: Uint32Array
  readonly stores: readonly Uint8Array[]
  /** Where each store begins; one more entry, the end of the last. */
  readonly bases: readonly number[]
}

/** Joined positions stay below 2^31, so that loops may read them as 32-bit integers (NO_TEXT then reads as −1). */
const POSITION_LIMIT = 2 ** 31 - 1

/** The store holding joined position `at` (binary search over the bases). */
export function storeIndexAt(texts: SpanTexts, at: number): number {
  const { bases } = texts
  let low = 0
  let high = bases.length - 2
  while (low < high) {
    const mid = (low + high + 1) >>> 1
    if ((bases[mid] as number) <= at) low = mid
    else high = mid - 1
  }
  return low
}

const latin1 = new TextDecoder('latin1')

/** Where item i's bytes lie: its store and the offset in it; null for a null item. */
export function spanAt(texts: SpanTexts, i: number): { store: Uint8Array; local: number } | null {
  const at = texts.starts[i] as number
  if (at === NO_TEXT) return null
  const k = storeIndexAt(texts, at)
  return { store: texts.stores[k] as Uint8Array, local: at - (texts.bases[k] as number) }
}

/** Item i's text, null for a null item. */
export function spanTextAt(texts: SpanTexts, i: number): string | null {
  const span = spanAt(texts, i)
  if (span === null) return null
  const { store, local } = span
  return latin1.decode(store.subarray(local, local + lengthBefore(store, local)))
}

/** Items from … to−1 of one page's spans as a list of their own. */
export function spanTextsOf(spans: TextSpans, from = 0, to = spans.length): SpanTexts {
  return { length: to - from, starts: spans.starts.subarray(from, to), stores: [spans.store], bases: [0, spans.store.length + 1] }
}

/** The length written in the 4 bytes before `local`. */
export function lengthBefore(store: Uint8Array, local: number): number {
  return ((store[local - 4] as number) | ((store[local - 3] as number) << 8) | ((store[local - 2] as number) << 16) | ((store[local - 1] as number) << 24)) >>> 0
}

/** The listed items (null ones included) as a list of their own, sharing the stores. */
export function spanSubset(texts: SpanTexts, items: Uint32Array): SpanTexts {
  const starts = largeUint32Array(items.length)
  for (let k = 0; k < items.length; k++) starts[k] = texts.starts[items[k] as number] as number
  return { length: items.length, starts, stores: texts.stores, bases: texts.bases }
}

/** A growing span list for a column of `capacity` rows. */
export interface SpanBuilder {
  starts: Uint32Array
  stores: Uint8Array[]
  bases: number[]
}

export function createSpanBuilder(capacity: number): SpanBuilder {
  return { starts: largeUint32Array(capacity), stores: [], bases: [0] }
}

/**
 * Appends spans `from … to` at item `at`; false (nothing appended) when the
 * joined stores would reach past what a position can hold.
 */
export function appendSpans(builder: SpanBuilder, spans: TextSpans, at: number, from: number, to: number): boolean {
  const { stores, bases, starts } = builder
  if (stores[stores.length - 1] !== spans.store) {
    const end = (bases[bases.length - 1] as number) + spans.store.length + 1
    if (end > POSITION_LIMIT) return false
    stores.push(spans.store)
    bases.push(end)
  }
  const base = bases[bases.length - 2] as number
  const source = spans.starts
  const none = NO_TEXT
  for (let i = from; i < to; i++) {
    const start = source[i] as number
    starts[at++] = start === none ? none : start + base
  }
  return true
}

/** The base the next store added to the builder gets: its positions count from there. */
export function nextBase(builder: SpanBuilder): number {
  return builder.bases[builder.bases.length - 1] as number
}

/**
 * Adds a store whose items' starts were written as positions from
 * nextBase; false (nothing added) when they would reach past what a position can hold.
 */
export function pushStore(builder: SpanBuilder, store: Uint8Array): boolean {
  const end = nextBase(builder) + store.length + 1
  if (end > POSITION_LIMIT) return false
  builder.stores.push(store)
  builder.bases.push(end)
  return true
}

export function builtSpans(builder: SpanBuilder, length: number): SpanTexts {
  const starts = length === builder.starts.length ? builder.starts : builder.starts.subarray(0, length)
  return { length, starts, stores: builder.stores, bases: builder.bases }
}

/** Items per look at the clock while texts are made. */
const TEXT_SLICE = 1 << 14
const TEXT_STEP_MS = 25

/**
 * Every item as a text (null for null), in pages of PAGE_SIZE; yields now and
 * then when `pause` is given. Each store is decoded once and its texts cut
 * from it: as Latin-1, every byte is one character, so positions hold.
 */
export async function spanPages(texts: SpanTexts, pause?: () => Promise<void>): Promise<ParquetValue[][]> {
  const pages: ParquetValue[][] = []
  const decoded: string[] = []
  let stepStart = performance.now()
  for (let from = 0; from < texts.length; from += TEXT_SLICE) {
    fillTexts(texts, pages, decoded, from, Math.min(texts.length, from + TEXT_SLICE))
    if (pause && performance.now() - stepStart >= TEXT_STEP_MS) {
      await pause()
      stepStart = performance.now()
    }
  }
  return pages
}

/** The same, in one step. */
export function spanPagesNow(texts: SpanTexts): ParquetValue[][] {
  const pages: ParquetValue[][] = []
  fillTexts(texts, pages, [], 0, texts.length)
  return pages
}

function fillTexts(texts: SpanTexts, pages: ParquetValue[][], decoded: string[], from: number, to: number): void {
  const { starts, stores, bases } = texts
  // Imported constants as locals: unbundled modules look them up on every use.
  const none = NO_TEXT
  const pageBits = PAGE_BITS
  const pageMask = PAGE_SIZE - 1
  let k = -1
  let low = 1
  let high = 0
  let text = ''
  for (let i = from; i < to; i++) {
    if ((i & pageMask) === 0) pages.push(new Array<ParquetValue>(Math.min(pageMask + 1, texts.length - i)))
    const page = pages[i >>> pageBits] as ParquetValue[]
    const at = starts[i] as number
    if (at === none) {
      page[i & pageMask] = null
      continue
    }
    if (at < low || at >= high) {
      k = storeIndexAt(texts, at)
      low = bases[k] as number
      high = bases[k + 1] as number
      text = decoded[k] ??= latin1.decode(stores[k] as Uint8Array)
    }
    const local = at - low
    page[i & pageMask] = text.substring(local, local + lengthBefore(stores[k] as Uint8Array, local))
  }
}

/** A span column's texts, once made. */
const madeTexts = new WeakMap<ColumnArray, { pages?: ParquetValue[][] }>()

/**
 * A column over span texts. Its pages of texts are made when first asked
 * for, in one step; callers that can wait make them first with `textsOfSpans`.
 */
export function spanColumn(texts: SpanTexts): ColumnArray {
  const made: { pages?: ParquetValue[][] } = {}
  const column: ColumnArray = {
    length: texts.length,
    spans: texts,
    get pages() {
      return (made.pages ??= spanPagesNow(texts))
    },
  }
  madeTexts.set(column, made)
  return column
}

/** A span column's pages of texts when they have been made (their memory counts with the column's). */
export function madeTextPages(column: ColumnArray): ParquetValue[][] | undefined {
  return madeTexts.get(column)?.pages
}

/** Makes a span column's pages of texts, yielding through `pause`; nothing to do for other columns. */
export async function textsOfSpans(column: ColumnArray, pause: () => Promise<void>): Promise<void> {
  const made = madeTexts.get(column)
  if (made === undefined || made.pages !== undefined || column.spans === undefined) return
  const pages = await spanPages(column.spans, pause)
  made.pages ??= pages
}
