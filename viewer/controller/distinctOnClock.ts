import type { ParquetValue } from '../../parquet/types'
import type { Paged } from '../access'
import { compareForSort, valueKey } from '../pipeline'
import type { WorkClock } from './workClock'

const SLICE = 1 << 14

/** The pipeline's distinctValues, cut into slices: the first `cap` distinct values met, sorted. */
export async function distinctOnClock(values: Paged<ParquetValue>, cap: number, clock: WorkClock): Promise<ParquetValue[]> {
  const seen = new Set<string>()
  const taken: ParquetValue[] = []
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
  for (let i = start; i < end && taken.length < cap; i++) {
    const value = values[i]
    const key = valueKey(value)
    if (seen.has(key)) continue
    seen.add(key)
    taken.push(value)
  }
}
