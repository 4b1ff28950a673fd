// Row groups and column chunks as rows of the information view's tables.
// Chunk rows are made on demand for the rows drawn: a footer of 10,000
// columns × 1,000 row groups holds ten million chunks.

import type { ColumnChunk, FileMetaData, PageEncodingStats, PageType, SchemaElement } from '../../parquet/types'
import { statisticText } from './statisticText'
import type { RawFooter } from './rawFooter'

export interface RowGroupRow {
  index: number
  rows: number
  /** File row number of the group's first row. */
  firstRow: number
  /** total_byte_size: the group's uncompressed bytes. */
  byteSize?: number
  /** total_compressed_size, else the sum of its chunks. */
  compressed: number
  fileOffset?: number
}

export interface ChunkRow {
  rowGroup: number
  column: number
  path: string
  codec: string
  encodings: string
  /** Pages by kind from the encoding statistics; "" when the writer gave none. */
  pages: string
  values?: number
  compressed?: number
  uncompressed?: number
  dictionary: boolean
  min?: string
  max?: string
  nullCount?: number
  distinctCount?: number
  offsetIndex: boolean
  columnIndex: boolean
  bloomFilter: boolean
}

export function rowGroupRowsOf(metadata: FileMetaData): RowGroupRow[] {
  let firstRow = 0
  return metadata.row_groups.map((group, index) => {
    const rows = Number(group.num_rows ?? 0n)
    const compressed =
      group.total_compressed_size !== undefined
        ? Number(group.total_compressed_size)
        : group.columns.reduce((sum, chunk) => sum + Number(chunk.meta_data?.total_compressed_size ?? 0n), 0)
    const row: RowGroupRow = {
      index,
      rows,
      firstRow,
      byteSize: numberOf(group.total_byte_size),
      compressed,
      fileOffset: numberOf(group.file_offset),
    }
    firstRow += rows
    return row
  })
}

/** The leaf schema elements in column order. */
export function leafElementsOf(metadata: FileMetaData): SchemaElement[] {
  return metadata.schema.filter((element) => element.type !== undefined)
}

const PAGE_KINDS: [PageType, string][] = [
  ['DICTIONARY_PAGE', 'dict'],
  ['DATA_PAGE', 'data'],
  ['DATA_PAGE_V2', 'data v2'],
  ['INDEX_PAGE', 'index'],
]

/** "1 dict, 3 data": the pages of a chunk by kind, summed over encodings. */
export function pageCountsText(stats: readonly PageEncodingStats[] | undefined): string {
  if (stats === undefined || stats.length === 0) return ''
  const counts = new Map<PageType | undefined, number>()
  for (const entry of stats) counts.set(entry.page_type, (counts.get(entry.page_type) ?? 0) + entry.count)
  const parts = PAGE_KINDS.filter(([kind]) => counts.has(kind)).map(([kind, label]) => `${counts.get(kind)} ${label}`)
  const unknown = counts.get(undefined)
  if (unknown !== undefined) parts.push(`${unknown} other`)
  return parts.join(', ')
}

function hasDictionary(chunk: ColumnChunk): boolean {
  const meta = chunk.meta_data
  if (meta === undefined) return false
  // Offset 0 is the file's magic, never a page: some writers put it there for "none".
  if (meta.dictionary_page_offset !== undefined && meta.dictionary_page_offset > 0n) return true
  if (meta.encoding_stats?.some((entry) => entry.page_type === 'DICTIONARY_PAGE' && entry.count > 0)) return true
  return false
}

/** One column chunk as a row; `leaves` from leafElementsOf, `raw` the bounds when read. */
export function chunkRowOf(
  metadata: FileMetaData,
  leaves: readonly SchemaElement[],
  raw: RawFooter | undefined,
  rowGroup: number,
  column: number,
): ChunkRow | undefined {
  const chunk = metadata.row_groups[rowGroup]?.columns[column]
  if (chunk === undefined) return undefined
  const meta = chunk.meta_data
  const leaf = leaves[column]
  const bounds = raw?.bounds[rowGroup]?.[column]
  const statistics = meta?.statistics
  return {
    rowGroup,
    column,
    path: meta?.path_in_schema.join('.') ?? leaf?.name ?? `column ${column}`,
    codec: meta?.codec ?? '',
    encodings: (meta?.encodings ?? []).map((encoding) => encoding ?? 'UNKNOWN').join(', '),
    pages: pageCountsText(meta?.encoding_stats),
    values: numberOf(meta?.num_values),
    compressed: numberOf(meta?.total_compressed_size),
    uncompressed: numberOf(meta?.total_uncompressed_size),
    dictionary: hasDictionary(chunk),
    min: bounds?.min !== undefined && leaf !== undefined ? statisticText(leaf, bounds.min) : undefined,
    max: bounds?.max !== undefined && leaf !== undefined ? statisticText(leaf, bounds.max) : undefined,
    nullCount: numberOf(statistics?.null_count),
    distinctCount: numberOf(statistics?.distinct_count),
    offsetIndex: chunk.offset_index_offset !== undefined,
    columnIndex: chunk.column_index_offset !== undefined,
    bloomFilter: meta?.bloom_filter_offset !== undefined,
  }
}

function numberOf(value: bigint | undefined): number | undefined {
  return value === undefined ? undefined : Number(value)
}
