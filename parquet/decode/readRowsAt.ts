// Rows at scattered places of a file (the rows of a sorted or filtered view),
// read a row group at a time: each column chunk is walked once for all of
// the group's rows (see pickRows.ts) instead of once per row.

import { resolveParsers } from '../parsers'
import { parquetPlan } from '../plan'
import { schemaTreeOf } from '../schema'
import type { AsyncBuffer, FileMetaData, ParquetValue, PendingColumn } from '../types'
import { assembleRowGroup } from './assemble'
import type { DecompressorTable } from './page'
import { pickRows } from './pickRows'
import { decodeContext } from './read'

export interface RowsAtOptions {
  file: AsyncBuffer
  metadata: FileMetaData
  /** File rows, ascending and distinct. */
  rows: readonly number[]
  /** Top-level column names; absent means all, in schema order. */
  columns?: string[]
  compressors?: DecompressorTable
  /** Values in their stored form, as `ReadOptions.exactValues`. */
  exactValues?: boolean
  /**
   * Called before each column chunk is decoded; a promise it returns is
   * awaited first. Chunks whose bytes are at hand decode without waiting, so
   * this is where a caller that must keep drawing gives way.
   */
  beforeChunk?: () => Promise<void> | undefined
}

/**
 * The values of each of `rows` in column order (the order of `columns` when
 * given; a name the file lacks stays absent), as a window read over each row
 * alone would give them. Fails with the first failing column's error.
 */
export async function readRowsAt(options: RowsAtOptions): Promise<ParquetValue[][]> {
  const { file, metadata, rows, columns } = options
  if (!rows.length) return []
  for (let i = 1; i < rows.length; i++) {
    if (!(rows[i]! > rows[i - 1]!)) throw new Error(`parquet rows to read must ascend: row ${rows[i]} after ${rows[i - 1]}`)
  }
  const root = schemaTreeOf(metadata)
  const plan = parquetPlan({ metadata, columns, rowStart: rows[0], rowEnd: rows[rows.length - 1]! + 1 })
  const parsers = resolveParsers(undefined)
  const planned = { file, metadata, columns, compressors: options.compressors, exactValues: options.exactValues, pagesOf: file }
  const result: ParquetValue[][] = []
  let next = 0
  for (const group of plan.groups) {
    const groupEnd = group.groupStart + group.groupRows
    const inGroup: number[] = []
    while (next < rows.length && rows[next]! < groupEnd) inGroup.push(rows[next++]! - group.groupStart)
    if (!inGroup.length) continue
    // One chunk after another, each decoded once its bytes are in.
    const asyncColumns: PendingColumn[] = []
    for (const chunk of group.chunks) {
      if (!chunk.range) throw new Error('parquet row picking reads whole column chunks')
      await options.beforeChunk?.()
      const context = decodeContext(chunk, root, parsers, planned)
      const data = await pickRows(file, chunk.range, inGroup, context)
      asyncColumns.push({ pathInSchema: chunk.columnMetadata.path_in_schema, data: Promise.resolve({ data: [data], skipped: 0 }) })
    }
    const assembled = assembleRowGroup({ groupStart: group.groupStart, groupRows: inGroup.length, asyncColumns }, root)
    const chunks = await Promise.all(assembled.asyncColumns.map(column => column.data))
    const names = assembled.asyncColumns.map(column => column.pathInSchema[0]!)
    const order = (columns ?? names).map(name => names.indexOf(name))
    const start = result.length
    for (let r = 0; r < inGroup.length; r++) result.push(new Array<ParquetValue>(order.length))
    order.forEach((c, position) => {
      if (c < 0) return
      const values = chunks[c]!.data[0]!
      if (values.length !== inGroup.length) {
        throw new Error(`parquet column ${names[c]} gave ${values.length} values for ${inGroup.length} rows`)
      }
      for (let r = 0; r < inGroup.length; r++) result[start + r]![position] = values[r] as ParquetValue
    })
  }
  if (next < rows.length) throw new Error(`parquet row ${rows[next]} is past the file's ${Number(metadata.num_rows)} rows`)
  return result
}
