import type { ParquetValue } from '../../parquet/types'
import { plainTextOf } from './plainText'

export const NULL_KEY = '(null)'

/**
 * The identity used for grouping and distinct values. Date-times use their
 * UTC ISO text so that the key does not depend on the local zone; an
 * invalid date-time has none, and toISOString throws a RangeError for it.
 */
export function valueKey(value: ParquetValue): string {
  if (value === null || value === undefined) return NULL_KEY
  if (value instanceof Date) return value.toISOString()
  return plainTextOf(value)
}
