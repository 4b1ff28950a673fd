import type { ParquetValue } from '../../parquet/types'
import type { ValueType } from '../format'

/** One top-level column of the file, as the viewer lists it. */
export interface ColumnInfo {
  name: string
  /** The type's short name, such as "INT64", "DECIMAL(38,2)" or "LIST<INT32>". */
  type: string
  /** What the column's values are; the formatter writes them by it. */
  valueType: ValueType
  /** False only for REQUIRED columns. */
  nullable: boolean
}

/** The summary of an open file that the viewer shows and reports upwards. */
export interface TableMetadata {
  rowCount: number
  /** The top-level columns, in schema order: a list, map or struct is one column. */
  columns: ColumnInfo[]
  rowGroups: number
  /** 0, then the running total of rows after each row group. */
  rowGroupOffsets: number[]
  createdBy?: string
}

/** One row keyed by column name. */
export type RowRecord = Record<string, ParquetValue>

export interface RowRangeOptions {
  /** Column names; absent means every top-level column. */
  columns?: readonly string[]
  /** First row, default 0. */
  offset?: number
  /** Row count; absent means to the end of the file. */
  limit?: number
}

export interface RowRangeResult {
  metadata: TableMetadata
  rows: RowRecord[]
}

export type { ColumnArray, PackedNumbers, Paged } from './paged'
