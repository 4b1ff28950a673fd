import type { ParquetValue } from '../../parquet/types'
import { compareForSort, valueKey } from '../pipeline'
import type { WorkClock } from './workClock'

const SLICE = 1 << 14

/** The pipeline's distinctValues, cut into slices: the first `cap` distinct values met, sorted. */
export async function distinctOnClock(values: ArrayLike<ParquetValue>, cap: number, clock: WorkClock): Promise<ParquetValue[]> {
  const seen = new Set<string>()
  const taken: ParquetValue[] = []
  for (let start = 0; start < values.length && taken.length < cap; start += SLICE) {
    take(values, cap, seen, taken, start, Math.min(values.length, start + SLICE))
    if (clock.due()) await clock.pause()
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
