import { CLOCK_STRIDE, superseded, workClock } from './workClock'
import type { WorkClock } from './workClock'

/** Slice length of the asynchronous merge sort. */
export const MERGE_SORT_SLICE = 50000

export type Compare<T> = (a: T, b: T) => number

/** A new list of a then b merged, taking from a while compare(a_i, b_j) ≤ 0 (stable). */
export function mergeSorted<T>(a: readonly T[], b: readonly T[], compare: Compare<T>): T[] {
  const out = new Array<T>(a.length + b.length)
  let i = 0
  let j = 0
  let k = 0
  while (i < a.length && j < b.length) out[k++] = compare(a[i] as T, b[j] as T) <= 0 ? (a[i++] as T) : (b[j++] as T)
  while (i < a.length) out[k++] = a[i++] as T
  while (j < b.length) out[k++] = b[j++] as T
  return out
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

/** Bottom-up merge sort of `items` in place (returned), yielding on the clock. */
export async function sortOnClock<T>(items: T[], compare: Compare<T>, clock: WorkClock): Promise<T[]> {
  const n = items.length
  let counted = 0
  for (let start = 0; start < n; start += INSERTION_RUN) {
    const end = Math.min(start + INSERTION_RUN, n)
    for (let i = start + 1; i < end; i++) {
      const item = items[i] as T
      let j = i - 1
      while (j >= start && compare(items[j] as T, item) > 0) {
        items[j + 1] = items[j] as T
        j--
      }
      items[j + 1] = item
    }
    counted += end - start
    if (counted >= CLOCK_STRIDE) {
      counted = 0
      if (clock.due()) await clock.pause()
    }
  }
  let from = items
  let to = new Array<T>(n)
  for (let width = INSERTION_RUN; width < n; width *= 2) {
    for (let start = 0; start < n; start += 2 * width) {
      const middle = Math.min(start + width, n)
      const end = Math.min(start + 2 * width, n)
      let i = start
      let j = middle
      let k = start
      while (k < end) {
        const stop = Math.min(end, k + CLOCK_STRIDE)
        while (k < stop) {
          if (i < middle && (j >= end || compare(from[i] as T, from[j] as T) <= 0)) to[k++] = from[i++] as T
          else to[k++] = from[j++] as T
        }
        if (clock.due()) await clock.pause()
      }
    }
    const swap = from
    from = to
    to = swap
  }
  return from
}

/** `mergeSorted` that yields on the clock. */
async function mergeOnClock<T>(a: readonly T[], b: readonly T[], compare: Compare<T>, clock: WorkClock): Promise<T[]> {
  const out = new Array<T>(a.length + b.length)
  let i = 0
  let j = 0
  let k = 0
  while (k < out.length) {
    const stop = Math.min(out.length, k + CLOCK_STRIDE)
    while (k < stop) {
      if (i < a.length && (j >= b.length || compare(a[i] as T, b[j] as T) <= 0)) out[k++] = a[i++] as T
      else out[k++] = b[j++] as T
    }
    if (clock.due()) await clock.pause()
  }
  return out
}

