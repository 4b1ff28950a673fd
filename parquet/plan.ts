import { rowGroupExcluded } from './filter'
import type { RowFilter } from './filter'
import { leafColumnPaths, schemaTreeOf } from './schema'
import type { ByteRange, ColumnMetaData, FileMetaData, RowGroup, SchemaElement, SchemaTree } from './types'

/** Column chunks closer than this to a merged range's start share one fetch. */
const MERGE_SPAN = 1 << 21

/** One wanted column chunk: its whole byte range, or its offset index and bounds. */
export type ChunkPlan =
  | { columnMetadata: ColumnMetaData; range: ByteRange; offsetIndex?: undefined; bounds?: undefined }
  | { columnMetadata: ColumnMetaData; offsetIndex: ByteRange; bounds: ByteRange; range?: undefined }

/** One selected row group; select bounds count rows within the group. */
export interface GroupPlan {
  chunks: ChunkPlan[]
  rowGroup: RowGroup
  groupStart: number
  groupRows: number
  selectStart: number
  selectEnd: number
}

export interface QueryPlan {
  metadata: FileMetaData
  rowStart: number
  rowEnd: number
  columns?: string[]
  /** Data ranges of the selected groups in order, then their offset-index ranges. */
  fetches: ByteRange[]
  groups: GroupPlan[]
}

export interface PlanOptions {
  metadata?: FileMetaData
  rowStart?: number
  rowEnd?: number
  columns?: string[]
  filter?: RowFilter
  filterStrict?: boolean
  useOffsetIndex?: boolean
}

/** Picks the row groups and column chunks of a row window and the byte ranges to fetch. */
export function parquetPlan(options: PlanOptions): QueryPlan {
  const { metadata, columns, filter, filterStrict = true, useOffsetIndex = false } = options
  if (!metadata) throw new Error('parquetPlan requires metadata')
  const rowStart = options.rowStart ?? 0
  const givenEnd = options.rowEnd ?? Infinity
  // A fraction or NaN would reach typed-array lengths deep in the decode and fail there obscurely.
  if (!Number.isInteger(rowStart)) throw new Error(`parquet rowStart must be a whole number of rows, got ${rowStart}`)
  if (givenEnd !== Infinity && !Number.isInteger(givenEnd)) throw new Error(`parquet rowEnd must be a whole number of rows, got ${givenEnd}`)
  const root = schemaTreeOf(metadata)
  const leafPaths = leafColumnPaths(root)
  const leaves = filter ? leafElements(root) : undefined

  const groups: GroupPlan[] = []
  const fetches: ByteRange[] = []
  const indexFetches: ByteRange[] = []
  let groupStart = 0
  for (const rowGroup of metadata.row_groups) {
    const groupRows = Number(rowGroup.num_rows ?? 0n)
    const groupEnd = groupStart + groupRows
    if (groupRows > 0 && groupEnd > rowStart && groupStart < givenEnd &&
        !rowGroupExcluded(rowGroup, leafPaths, filter, filterStrict, leaves)) {
      const chunks = planChunks(rowGroup, columns, useOffsetIndex)
      groups.push({
        chunks,
        rowGroup,
        groupStart,
        groupRows,
        selectStart: Math.max(rowStart - groupStart, 0),
        selectEnd: Math.min(givenEnd - groupStart, groupRows),
      })
      collectFetches(chunks, columns !== undefined, fetches, indexFetches)
    }
    groupStart = groupEnd
  }
  return {
    metadata,
    rowStart,
    rowEnd: Number.isFinite(givenEnd) ? givenEnd : groupStart,
    columns,
    fetches: fetches.concat(indexFetches),
    groups,
  }
}

function planChunks(rowGroup: RowGroup, columns: string[] | undefined, useOffsetIndex: boolean): ChunkPlan[] {
  const chunks: ChunkPlan[] = []
  for (const chunk of rowGroup.columns) {
    if (chunk.file_path) throw new Error('parquet file_path not supported')
    const meta = chunk.meta_data
    if (!meta) throw new Error('parquet column metadata is undefined')
    if (columns && !columns.includes(meta.path_in_schema[0]!)) continue
    const range = chunkRange(meta)
    const indexOffset = chunk.offset_index_offset
    const indexLength = chunk.offset_index_length
    if (useOffsetIndex && indexOffset && indexLength) {
      const startByte = Number(indexOffset)
      const offsetIndex = { startByte, endByte: startByte + indexLength }
      checkRange(offsetIndex, 'offset index')
      chunks.push({ columnMetadata: meta, offsetIndex, bounds: range })
    } else {
      chunks.push({ columnMetadata: meta, range })
    }
  }
  return chunks
}

/** The chunk's bytes: from its dictionary page (when it has one) for its compressed size. */
function chunkRange(meta: ColumnMetaData): ByteRange {
  const dictionary = meta.dictionary_page_offset
  const start = dictionary ? dictionary : meta.data_page_offset
  if (start === undefined) throw new Error('parquet column data_page_offset is undefined')
  if (meta.total_compressed_size === undefined) throw new Error('parquet column total_compressed_size is undefined')
  const range = { startByte: Number(start), endByte: Number(start + meta.total_compressed_size) }
  checkRange(range, 'column chunk')
  return range
}

/** Forged offsets must not become negative, reversed or inexact fetches. */
function checkRange(range: ByteRange, what: string): void {
  const { startByte, endByte } = range
  if (!(startByte >= 0 && endByte >= startByte && Number.isSafeInteger(endByte))) {
    throw new Error(`parquet ${what} byte range ${startByte} to ${endByte} is invalid`)
  }
}

function collectFetches(chunks: ChunkPlan[], columnsGiven: boolean, fetches: ByteRange[], indexFetches: ByteRange[]): void {
  let merged: ByteRange | undefined
  for (const chunk of chunks) {
    if (chunk.offsetIndex) {
      indexFetches.push(chunk.offsetIndex)
      continue
    }
    const { range } = chunk
    if (columnsGiven) {
      fetches.push(range)
    } else if (merged && range.startByte >= merged.startByte && range.endByte - merged.startByte <= MERGE_SPAN) {
      // the gap between the two chunks is fetched too; out-of-order chunks start a new range
      merged.endByte = Math.max(merged.endByte, range.endByte)
    } else {
      if (merged) fetches.push(merged)
      merged = { ...range }
    }
  }
  if (merged) fetches.push(merged)
}

/** Leaf schema elements in the order of `leafColumnPaths`. */
function leafElements(node: SchemaTree): SchemaElement[] {
  if (!node.children.length) return [node.element]
  return node.children.flatMap(leafElements)
}
