import { standardDecompressors } from '../../parquet/codecs'
import { readParquetData } from '../../parquet/decode/read'
import type { ChunkEvent } from '../../parquet/decode/read'
import { schemaTreeOf } from '../../parquet/schema'
import { parquetPlan } from '../../parquet/plan'
import { prefetchingByteSource } from '../../parquet/source'
import type { AsyncBuffer, FileMetaData } from '../../parquet/types'
import { yieldToEventLoop } from '../yieldToEventLoop'
import { readCompactChunk } from '../../parquet/decode/compactChunk'
import { appendColumnValues, appendCompactChunk, builtColumn, compactTarget, createColumnBuilder } from './columnBuilder'
import type { ColumnBuilder } from './columnBuilder'
import { cachedSourceFor, metadataFor } from './metadataMemo'
import { PAGE_SIZE } from './paged'
import type { ColumnArray } from './types'

/** Values appended between looks at the clock, and the time after which reading or appending yields. */
const APPEND_PIECE = 1 << 15
const STEP_MS = 25

/**
 * Row groups whose chunks are asked for ahead of the one being decoded: two
 * keep a read in flight while a group decodes faster than one read comes,
 * and their bytes, once here, count against the file's memory budget.
 */
const READ_AHEAD = 2

/**
 * Every value of the named columns, one per file row (in pages, see Paged),
 * read one row group at a time, yielding between groups once a step has run
 * its time (a zero-delay timer waits a millisecond or more, and a file has
 * a hundred groups). When `isCancelled` reports true before a
 * group, the lists gathered so far are returned as they are. A name that is
 * not a top-level column gets a list of absent values. With `textSpans`,
 * a column of ASCII texts may come as their bytes (see SpanTexts), which
 * costs a fraction of the time and memory of texts when they are many.
 * `onProgress` hears the rows read so far after each row group.
 */
export async function readWholeColumns(
  source: AsyncBuffer,
  names: readonly string[],
  isCancelled?: () => boolean,
  textSpans = false,
  onProgress?: (rowsRead: number, rowCount: number) => void,
): Promise<Map<string, ColumnArray>> {
  const file = cachedSourceFor(source)
  const metadata = await metadataFor(source)
  const topNames = new Set(schemaTreeOf(metadata).children.map((child) => child.element.name))
  const rowCount = metadata.row_groups.reduce((sum, group) => sum + Number(group.num_rows ?? 0n), 0)
  const wanted = [...new Set(names)]
  const builders = new Map<string, ColumnBuilder>()
  for (const name of wanted) if (topNames.has(name)) builders.set(name, createColumnBuilder(name, rowCount))
  const readNames = [...builders.keys()]

  let groupStart = 0
  let groupsRead = 0
  let stepStart = performance.now()
  const pause = async (): Promise<void> => {
    await yieldToEventLoop()
    stepStart = performance.now()
  }
  for (const [groupIndex, group] of metadata.row_groups.entries()) {
    if (isCancelled?.()) break
    const groupRows = Number(group.num_rows ?? 0n)
    const groupEnd = groupStart + groupRows
    if (groupRows > 0 && readNames.length > 0) {
      if (groupIndex === 0) for (let ahead = 1; ahead < READ_AHEAD; ahead++) prefetchGroup(file, metadata, readNames, ahead)
      prefetchGroup(file, metadata, readNames, groupIndex + READ_AHEAD)
      // Columns that have a compact form come in it; the others as values.
      const valueNames: string[] = []
      for (const name of readNames) {
        const builder = builders.get(name) as ColumnBuilder
        let compact = null
        if (builder.pages === undefined && builder.spans === undefined) {
          // Flat columns are decoded straight into the column's arrays; lists keep each group's chunk.
          const target = builder.lists === undefined ? compactTarget(builder) : undefined
          compact = await readCompactChunk({ file, metadata, column: name, rowGroup: groupIndex, compressors: standardDecompressors, target })
          if (compact === null && target !== undefined) {
            target.giveUp()
            compact = await readCompactChunk({ file, metadata, column: name, rowGroup: groupIndex, compressors: standardDecompressors })
          }
        }
        if (compact === null) valueNames.push(name)
        else appendCompactChunk(builder, compact)
      }
      // Chunk events hand over whole column arrays; building rows only to
      // take them apart again would cost a record per row.
      const chunks: ChunkEvent[] = []
      if (valueNames.length > 0) await readParquetData({
        file,
        metadata,
        compressors: standardDecompressors,
        columns: valueNames,
        rowStart: groupStart,
        rowEnd: groupEnd,
        onChunk: (chunk) => chunks.push(chunk),
        textSpans,
        exactValues: true,
      })
      // The group's decoding ran as one step; its values are gathered in the
      // next ones, in pieces: storing a million values while the engine is
      // marking the heap can take a few hundred milliseconds.
      if (chunks.length > 0) await pause()
      for (const { columnName, columnData, rowStart, rowEnd } of chunks) {
        const builder = builders.get(columnName)
        if (builder === undefined) continue
        const start = Math.max(rowStart, builder.written, groupStart)
        if (start > builder.written) {
          throw new Error(`parquet column ${columnName} lacks rows ${builder.written} to ${start} of row group ${groupIndex}`)
        }
        const end = Math.min(rowEnd, groupEnd)
        for (let from = start; from < end; from += APPEND_PIECE) {
          appendColumnValues(builder, columnData, from - rowStart, Math.min(end, from + APPEND_PIECE) - rowStart)
          if (performance.now() - stepStart >= STEP_MS) await pause()
        }
      }
      for (const builder of builders.values()) {
        if (builder.written !== groupEnd) {
          throw new Error(`parquet column ${builder.name} holds ${builder.written - groupStart} rows of row group ${groupIndex}, expected ${groupRows}`)
        }
      }
    }
    groupStart = groupEnd
    groupsRead++
    onProgress?.(groupEnd, rowCount)
    if (groupsRead < metadata.row_groups.length && performance.now() - stepStart >= STEP_MS) await pause()
  }

  const columns = new Map<string, ColumnArray>()
  for (const name of wanted) {
    const builder = builders.get(name)
    columns.set(name, builtColumn(builder ?? absentColumn(name, groupStart)))
  }
  return columns
}

/**
 * Asks for the chunks of a later row group while this one is decoded: the
 * caching source keeps the pending fetches, which the group's own read then
 * finds, so reading from the file overlaps with decoding.
 */
function prefetchGroup(file: AsyncBuffer, metadata: FileMetaData, columns: string[], index: number): void {
  const group = metadata.row_groups[index]
  if (group === undefined) return
  let rowStart = 0
  for (let g = 0; g < index; g++) rowStart += Number(metadata.row_groups[g]?.num_rows ?? 0n)
  try {
    prefetchingByteSource(file, parquetPlan({ metadata, columns, rowStart, rowEnd: rowStart + Number(group.num_rows ?? 0n) }))
  } catch {
    // The group's own read meets the same fault and reports it.
  }
}

/** A column the file lacks: an absent value for every row. */
function absentColumn(name: string, rows: number): ColumnBuilder {
  const builder = createColumnBuilder(name, rows)
  builder.pages = []
  for (let start = 0; start < rows; start += PAGE_SIZE) builder.pages.push(new Array(Math.min(PAGE_SIZE, rows - start)).fill(undefined))
  builder.written = rows
  return builder
}
