import type { ParquetValue } from '../../parquet/types'

/** One schema element after the root, as the viewer lists it. */
export interface ColumnInfo {
  name: string
  /** Physical type name such as "INT64"; "UNKNOWN" for group elements. */
  type: string
  /** False only for REQUIRED elements. */
  nullable: boolean
}

/** The summary of an open file that the viewer shows and reports upwards. */
export interface TableMetadata {
  rowCount: number
  /** Every schema element after the root, in flat schema order (groups and their children included). */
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

export type { ColumnArray, Paged } from './paged'
