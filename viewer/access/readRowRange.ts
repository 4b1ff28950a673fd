import { standardDecompressors } from '../../parquet/codecs'
import { readParquetData } from '../../parquet/decode/read'
import type { ParquetRow } from '../../parquet/decode/read'
import { readRowsAt } from '../../parquet/decode/readRowsAt'
import { schemaTreeOf } from '../../parquet/schema'
import type { AsyncBuffer, ParquetValue } from '../../parquet/types'
import { cachedSourceFor, metadataFor } from './metadataMemo'
import { summarizeMetadata } from './summarize'
import type { RowRangeOptions, RowRangeResult, RowRecord } from './types'

/** Rows `offset` … `offset + limit - 1` (clipped to the file) as records keyed by column name. */
export async function readRowRange(source: AsyncBuffer, options: RowRangeOptions = {}): Promise<RowRangeResult> {
  const file = cachedSourceFor(source)
  const fileMetadata = await metadataFor(source)
  const metadata = summarizeMetadata(fileMetadata)
  const offset = options.offset ?? 0
  const columns = options.columns?.slice()
  const names = columns ?? schemaTreeOf(fileMetadata).children.map((child) => child.element.name)
  let arrays: ParquetRow[] = []
  await readParquetData({
    file,
    metadata: fileMetadata,
    compressors: standardDecompressors,
    columns,
    rowStart: offset,
    rowEnd: options.limit === undefined ? undefined : offset + options.limit,
    // Stored forms: the formatter writes them by the column's type, and sorting compares them exactly.
    exactValues: true,
    onComplete: (rows) => {
      arrays = rows
    },
  })
  const rows = new Array<RowRecord>(arrays.length)
  for (let r = 0; r < arrays.length; r++) rows[r] = recordOf(names, arrays[r] as ParquetValue[])
  return { metadata, rows }
}

/**
 * The file rows `rows` (ascending, distinct) as records keyed by column name,
 * with the values `readRowRange` gives: the rows of a sorted or filtered view,
 * read a row group at a time rather than a row at a time.
 */
export async function readRowsOf(
  source: AsyncBuffer,
  options: { columns?: readonly string[]; rows: readonly number[]; beforeChunk?: () => Promise<void> | undefined },
): Promise<RowRecord[]> {
  const file = cachedSourceFor(source)
  const fileMetadata = await metadataFor(source)
  const columns = options.columns?.slice()
  const names = columns ?? schemaTreeOf(fileMetadata).children.map((child) => child.element.name)
  const values = await readRowsAt({ file, metadata: fileMetadata, compressors: standardDecompressors, columns, rows: options.rows, exactValues: true, beforeChunk: options.beforeChunk })
  return values.map((row) => recordOf(names, row))
}

export function recordOf(names: readonly string[], values: readonly ParquetValue[]): RowRecord {
  const record: RowRecord = {}
  for (let i = 0; i < names.length; i++) {
    const name = names[i] as string
    // "__proto__" must become a member like any other, not the prototype.
    if (name === '__proto__') {
      Object.defineProperty(record, name, { value: values[i], enumerable: true, writable: true, configurable: true })
    } else {
      record[name] = values[i]
    }
  }
  return record
}
