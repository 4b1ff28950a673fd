import type { ParquetValue } from '../../parquet/types'
import type { Paged } from '../access'
import { spanTextAt } from '../access/spanTexts'
import type { SpanTexts } from '../access/spanTexts'
import { compareForSort, valueKey } from '../pipeline'
import type { WorkClock } from './workClock'

const SLICE = 1 << 14

/** The pipeline's distinctValues, cut into slices: the first `cap` distinct values met, sorted. */
export async function distinctOnClock(values: Paged<ParquetValue> & { spans?: SpanTexts }, cap: number, clock: WorkClock): Promise<ParquetValue[]> {
  const seen = new Set<string>()
  const taken: ParquetValue[] = []
  const spans = values.spans
  if (spans !== undefined) {
    // Texts kept as bytes: a text is made for each item met until the cap, not for every row.
    for (let start = 0; start < spans.length && taken.length < cap; start += SLICE) {
      const end = Math.min(spans.length, start + SLICE)
      for (let i = start; i < end && taken.length < cap; i++) takeOne(spanTextAt(spans, i), seen, taken)
      if (clock.due()) await clock.pause()
    }
    return taken.sort(compareForSort)
  }
  for (const page of values.pages) {
    for (let start = 0; start < page.length && taken.length < cap; start += SLICE) {
      take(page, cap, seen, taken, start, Math.min(page.length, start + SLICE))
      if (clock.due()) await clock.pause()
    }
    if (taken.length >= cap) break
  }
  return taken.sort(compareForSort)
}

function take(values: ArrayLike<ParquetValue>, cap: number, seen: Set<string>, taken: ParquetValue[], start: number, end: number): void {
  for (let i = start; i < end && taken.length < cap; i++) takeOne(values[i], seen, taken)
}

function takeOne(value: ParquetValue, seen: Set<string>, taken: ParquetValue[]): void {
  const key = valueKey(value)
  if (seen.has(key)) return
  seen.add(key)
  taken.push(value)
}
