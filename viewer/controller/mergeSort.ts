import { CLOCK_STRIDE, superseded, workClock } from './workClock'
import type { WorkClock } from './workClock'

/** Slice length of the asynchronous merge sort. */
export const MERGE_SORT_SLICE = 50000

export type Compare<T> = (a: T, b: T) => number

// Loops live in plain functions that do a bounded piece of work: V8 does not
// optimise a loop running inside an async function.

/** A new list of a then b merged, taking from a while compare(a_i, b_j) ≤ 0 (stable). */
export function mergeSorted<T>(a: readonly T[], b: readonly T[], compare: Compare<T>): T[] {
  const merge: Merge<T> = { a, b, out: new Array<T>(a.length + b.length), aEnd: a.length, bEnd: b.length, i: 0, j: 0, k: 0 }
  mergeSteps(merge, compare, Infinity)
  return merge.out
}

/**
 * Stable sort that stays responsive: slices of 50,000 are sorted one by one,
 * then runs are merged pairwise, with a yield after every slice and every
 * pass. Slow comparisons (collation) would still make one slice or one merge
 * pass far longer than a frame, so the work inside them yields on the clock
 * as well. When `isCancelled` turns true the input list comes back unchanged.
 */
export async function asyncMergeSort<T>(list: readonly T[], compare: Compare<T>, isCancelled?: () => boolean): Promise<T[]> {
  const cancelled = isCancelled ?? (() => false)
  const clock = workClock(cancelled)
  try {
    let runs: T[][] = []
    for (let start = 0; start < list.length; start += MERGE_SORT_SLICE) {
      if (cancelled()) return list as T[]
      runs.push(await sortOnClock(list.slice(start, start + MERGE_SORT_SLICE), compare, clock))
      await clock.pause()
    }
    while (runs.length > 1) {
      if (cancelled()) return list as T[]
      const next: T[][] = []
      for (let r = 0; r < runs.length; r += 2) {
        const a = runs[r] as T[]
        const b = runs[r + 1]
        next.push(b === undefined ? a : await mergeOnClock(a, b, compare, clock))
      }
      runs = next
      await clock.pause()
    }
    return runs[0] ?? []
  } catch (error) {
    if (error === superseded) return list as T[]
    throw error
  }
}

const INSERTION_RUN = 32

/** Stable bottom-up merge sort of `items` (reused as scratch), yielding on the clock. */
export async function sortOnClock<T>(items: T[], compare: Compare<T>, clock: WorkClock): Promise<T[]> {
  const n = items.length
  for (let start = 0; start < n; start += CLOCK_STRIDE) {
    insertionRuns(items, compare, start, Math.min(n, start + CLOCK_STRIDE))
    if (clock.due()) await clock.pause()
  }
  let from = items
  let to = new Array<T>(n)
  for (let width = INSERTION_RUN; width < n; width *= 2) {
    for (let start = 0; start < n; start += 2 * width) {
      const middle = Math.min(start + width, n)
      const end = Math.min(start + 2 * width, n)
      const merge: Merge<T> = { a: from, b: from, out: to, aEnd: middle, bEnd: end, i: start, j: middle, k: start }
      while (merge.k < end) {
        mergeSteps(merge, compare, CLOCK_STRIDE)
        if (clock.due()) await clock.pause()
      }
    }
    const swap = from
    from = to
    to = swap
  }
  return from
}

/** Insertion sort of each run of 32 items in start … end−1 (start a multiple of 32). */
function insertionRuns<T>(items: T[], compare: Compare<T>, start: number, end: number): void {
  for (let runStart = start; runStart < end; runStart += INSERTION_RUN) {
    const runEnd = Math.min(runStart + INSERTION_RUN, end)
    for (let i = runStart + 1; i < runEnd; i++) {
      const item = items[i] as T
      let j = i - 1
      while (j >= runStart && compare(items[j] as T, item) > 0) {
        items[j + 1] = items[j] as T
        j--
      }
      items[j + 1] = item
    }
  }
}

/** A merge under way: a[i … aEnd) and b[j … bEnd) into out from k. */
interface Merge<T> {
  a: readonly T[]
  b: readonly T[]
  out: T[]
  aEnd: number
  bEnd: number
  i: number
  j: number
  k: number
}

/** Writes up to `steps` merged items. */
function mergeSteps<T>(merge: Merge<T>, compare: Compare<T>, steps: number): void {
  const { a, b, out, aEnd, bEnd } = merge
  let { i, j, k } = merge
  const stop = Math.min(k + steps, k + (aEnd - i) + (bEnd - j))
  while (k < stop) {
    if (i < aEnd && (j >= bEnd || compare(a[i] as T, b[j] as T) <= 0)) out[k++] = a[i++] as T
    else out[k++] = b[j++] as T
  }
  merge.i = i
  merge.j = j
  merge.k = k
}

/** `mergeSorted` that yields on the clock. */
async function mergeOnClock<T>(a: readonly T[], b: readonly T[], compare: Compare<T>, clock: WorkClock): Promise<T[]> {
  const merge: Merge<T> = { a, b, out: new Array<T>(a.length + b.length), aEnd: a.length, bEnd: b.length, i: 0, j: 0, k: 0 }
  while (merge.k < merge.out.length) {
    mergeSteps(merge, compare, CLOCK_STRIDE)
    if (clock.due()) await clock.pause()
  }
  return merge.out
}
