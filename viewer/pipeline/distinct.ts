import type { ParquetValue } from '../../parquet/types'
import { compareForSort } from './compare'
import { valueKey } from './valueKey'

export const DISTINCT_VALUE_CAP = 500

/**
 * The first `cap` values with distinct `valueKey`s in the order met, then
 * sorted (stable, so equal ones keep first-met order). The cap keeps the
 * first values met in the file, not the smallest.
 */
export function distinctValues(values: ArrayLike<ParquetValue>, cap: number = DISTINCT_VALUE_CAP): ParquetValue[] {
  const seen = new Set<string>()
  const taken: ParquetValue[] = []
  for (let i = 0; i < values.length && taken.length < cap; i++) {
    const value = values[i]
    const key = valueKey(value)
    if (seen.has(key)) continue
    seen.add(key)
    taken.push(value)
  }
  return taken.sort(compareForSort)
}
