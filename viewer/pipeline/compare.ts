import type { ParquetValue } from '../../parquet/types'
import { plainTextOf } from './plainText'

let collator: Intl.Collator | undefined

/** The user's locale collation, created once: construction costs far more than a compare. */
function textCollator(): Intl.Collator {
  collator ??= new Intl.Collator()
  return collator
}

/**
 * The one ordering of cell values: null and absent last, numbers, 64-bit
 * integers, booleans and date-times by value within their own kind, and
 * everything else (texts, mixed kinds, lists, bytes, records) by the locale
 * collation of their plain texts. Two numbers give NaN when either is NaN,
 * which counts as neither less nor greater.
 */
export function compareValues(a: ParquetValue, b: ParquetValue): number {
  if (a === null || a === undefined) return b === null || b === undefined ? 0 : 1
  if (b === null || b === undefined) return -1
  if (typeof a === 'number' && typeof b === 'number') return a - b
  if (typeof a === 'bigint' && typeof b === 'bigint') return a < b ? -1 : a > b ? 1 : 0
  if (typeof a === 'boolean' && typeof b === 'boolean') return Number(a) - Number(b)
  if (a instanceof Date && b instanceof Date) return a.getTime() - b.getTime()
  return textCollator().compare(plainTextOf(a), plainTextOf(b))
}

/**
 * `compareValues` made a total order for sorting: where it gives NaN (a NaN
 * number or an invalid date-time against one of its own kind), NaN-valued
 * ones go after the valid ones of that kind and equal each other. Without
 * this a sort would see NaN as equal to every number and the order around
 * it would depend on the sort's internals.
 */
export function compareForSort(a: ParquetValue, b: ParquetValue): number {
  const c = compareValues(a, b)
  if (!Number.isNaN(c)) return c
  const aInvalid = Number.isNaN(a instanceof Date ? a.getTime() : a)
  const bInvalid = Number.isNaN(b instanceof Date ? b.getTime() : b)
  return aInvalid === bInvalid ? 0 : aInvalid ? 1 : -1
}
