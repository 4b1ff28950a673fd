import type { ParquetValue } from '../../parquet/types'
import { columnValuesOf } from './columns'
import { compareValues } from './compare'
import { filterKeyOf, type FilterKey } from './filterKey'
import { plainTextOf } from './plainText'
import { plainOperand } from './textKeys'
import { valueKey } from './valueKey'
import type { ColumnValues, FilterSpec } from './types'

export type ValuePredicate = (value: ParquetValue) => boolean

function isNullish(value: ParquetValue): boolean {
  return value === null || value === undefined
}

/**
 * The filter as a test of one value, with the operand's texts worked out
 * once: over a million-row column that saves a lower-casing or a set build
 * per row.
 */
export function filterPredicate(filter: FilterSpec): ValuePredicate {
  const operand = plainOperand(filter.value)
  switch (filter.operator) {
    case 'is_null':
      return isNullish
    case 'is_not_null':
      return (value) => !isNullish(value)
    // Strict equality: content for texts, numbers, booleans and bigints,
    // identity for date-times, lists, bytes and records.
    case 'eq':
      return (value) => value === operand
    case 'neq':
      return (value) => value !== operand
    case 'gt':
      return (value) => compareValues(value, operand) > 0
    case 'gte':
      return (value) => compareValues(value, operand) >= 0
    case 'lt':
      return (value) => compareValues(value, operand) < 0
    case 'lte':
      return (value) => compareValues(value, operand) <= 0
    case 'contains': {
      // toLowerCase is the locale-independent default mapping.
      const needle = plainTextOf(operand).toLowerCase()
      return (value) => plainTextOf(value).toLowerCase().includes(needle)
    }
    case 'not_contains': {
      const needle = plainTextOf(operand).toLowerCase()
      return (value) => !plainTextOf(value).toLowerCase().includes(needle)
    }
    case 'in': {
      if (!Array.isArray(operand)) return () => false
      const keys = new Set(operand.map(valueKey))
      return (value) => keys.has(valueKey(value))
    }
    case 'one_of': {
      const keys = keySet(operand)
      return (value) => keys.has(filterKeyOf(value))
    }
    case 'none_of': {
      const keys = keySet(operand)
      return (value) => !keys.has(filterKeyOf(value))
    }
    default:
      return () => true
  }
}

function keySet(operand: ParquetValue): Set<FilterKey> {
  return new Set(Array.isArray(operand) ? (operand as FilterKey[]) : [])
}

export function passesFilter(value: ParquetValue, filter: FilterSpec): boolean {
  return filterPredicate(filter)(value)
}

/**
 * The ascending row indices that pass every filter, or null when there are
 * no filters at all (every row, in file order). Filters on columns missing
 * from `columns` are ignored.
 */
export function applyFilters(
  rowCount: number,
  filters: readonly FilterSpec[],
  columns: ColumnValues,
): number[] | null {
  if (filters.length === 0) return null
  const checks: { values: ArrayLike<ParquetValue>; passes: ValuePredicate }[] = []
  for (const filter of filters) {
    const values = columnValuesOf(columns, filter.column)
    if (values !== undefined) checks.push({ values, passes: filterPredicate(filter) })
  }
  const rows: number[] = []
  for (let row = 0; row < rowCount; row++) {
    if (checks.every((check) => check.passes(check.values[row]))) rows.push(row)
  }
  return rows
}
