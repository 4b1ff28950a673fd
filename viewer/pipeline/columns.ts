import type { ParquetValue } from '../../parquet/types'
import type { ColumnValues } from './types'

/** The named column's values, or undefined when the map lacks it. */
export function columnValuesOf(columns: ColumnValues, name: string): ArrayLike<ParquetValue> | undefined {
  if (columns instanceof Map) return columns.get(name)
  const record = columns as Readonly<Record<string, ArrayLike<ParquetValue>>>
  // Own keys only: a column named "constructor" must not find Object.prototype's.
  return Object.hasOwn(record, name) ? record[name] : undefined
}
