// The read driver: plans a row window, starts every fetch at once, decodes
// each column chunk as its bytes arrive, assembles nested columns and builds
// the window's rows.

import { decodesToStandardTexts } from '../convert'
import { filterColumnNames, matchesFilter } from '../filter'
import type { RowFilter } from '../filter'
import { flattenChunks } from '../helpers'
import { readFileMetadata } from '../metadata'
import { resolveParsers } from '../parsers'
import { parquetPlan } from '../plan'
import type { ChunkPlan, GroupPlan, QueryPlan } from '../plan'
import { isFlatLeafPath, schemaTreeOf } from '../schema'
import { prefetchingByteSource } from '../source'
import type {
  AsyncBuffer, DecodedArray, DecodedChunk, FileMetaData, ParquetValue, PendingColumn, PendingRowGroup, SchemaTree, ValueParsers,
} from '../types'
import { assembleRowGroup } from './assemble'
import { decodeColumnChunk } from './column'
import type { ColumnDecodeContext, PageEvent } from './column'
import { readChunkWithOffsetIndex } from './columnOffsetIndex'
import { readChunkStart, readsChunkStart } from './columnStart'
import { pageCacheFor } from './pageCache'
import type { DecompressorTable } from './page'
import type { TextSpans } from './textSpans'

/** One decoded run of a top-level column and the file rows it covers. */
export interface ChunkEvent {
  columnName: string
  /** Spans of text bytes only where `textSpans` asked for them. */
  columnData: DecodedArray | TextSpans
  rowStart: number
  rowEnd: number
}

/** A row: an array in column order, or (rowFormat "object") a record keyed by column name. */
export type ParquetRow = ParquetValue[] | { [column: string]: ParquetValue }

export interface ReadOptions {
  file: AsyncBuffer
  /** The decoded footer; read from `file` when absent. */
  metadata?: FileMetaData
  rowStart?: number
  /** End of the window, exclusive; absent means the end of the file. */
  rowEnd?: number
  /** Top-level column names; absent means all, in schema order. */
  columns?: string[]
  /** "object" makes rows records; anything else makes them arrays. */
  rowFormat?: string
  filter?: RowFilter
  filterStrict?: boolean
  onChunk?: (event: ChunkEvent) => void
  onPage?: (event: PageEvent) => void
  onComplete?: (rows: ParquetRow[]) => void
  compressors?: DecompressorTable
  utf8?: boolean
  parsers?: Partial<ValueParsers>
  useOffsetIndex?: boolean
  initialFetchSize?: number
  geoparquet?: boolean
  /**
   * With `onChunk` alone: PLAIN pages of flat text columns whose values are
   * all ASCII come as TextSpans (their bytes and where each value starts)
   * instead of texts, for callers that go over millions of texts at once.
   */
  textSpans?: boolean
  /**
   * Values in their stored form where the standard one would lose digits or
   * meaning (exact decimals, dates as days, times and timestamps in their
   * unit, INT96 as nanoseconds, invalid UTF-8 as bytes, JSON as text): see
   * `ConvertContext.exact` for each form. Callers interpret them by the
   * column's schema element.
   */
  exactValues?: boolean
}

type PlannedOptions = ReadOptions & {
  metadata: FileMetaData
  /** The caller's file, whose kept pages window reads share (`file` may be a per-read wrapper of it). */
  pagesOf?: AsyncBuffer
}

/** Reads a window of rows; completes after `onComplete` (when given) has returned. */
export async function readParquetData(options: ReadOptions): Promise<void> {
  const { filter, columns, onChunk, onComplete } = options
  // checked first: it needs no metadata, so a wrong call fetches nothing
  if (filter && options.rowFormat !== 'object') throw new Error('parquet filter requires rowFormat: "object"')
  const metadata = options.metadata ?? await readFileMetadata(options.file, options)
  const root = schemaTreeOf(metadata)
  const topNames = root.children.map(child => child.element.name)
  const filterColumns = filterColumnNames(filter)
  const missing = filterColumns.filter(name => !topNames.includes(name))
  if (missing.length) throw new Error(`parquet filter columns not found: ${missing.join(', ')}`)
  // Filter columns the caller didn't ask for are read for the test, then dropped.
  const added = columns && filter ? filterColumns.filter(name => !columns.includes(name)) : []
  const planned: PlannedOptions = { ...options, metadata, columns: added.length ? [...columns!, ...added] : columns }

  const { plan, groups } = planAndPrefetch(planned, root)
  const started: Promise<unknown>[] = groups.flatMap(group => group.asyncColumns.map(column => column.data))
  if (!onChunk && !onComplete) {
    await Promise.all(started)
    return
  }
  // Handled from here on: whatever fails next, no column's failure goes unheard.
  const startedFailure = firstFailure(started)

  const assembled = groups.map(group => assembleRowGroup(group, root, options.parsers))
  const watched: Promise<unknown>[] = []
  for (const group of assembled) for (const column of group.asyncColumns) watched.push(column.data)
  const dispatches = onChunk ? assembled.flatMap(group => group.asyncColumns.map(column =>
    column.data.then(chunk => dispatchChunks(chunk, group.groupStart, column.pathInSchema[0]!, onChunk)))) : []
  watched.push(...dispatches)
  // The first failure of any column ends the read, whichever group it is in.
  const failure = Promise.race([startedFailure, firstFailure(watched)])
  failure.catch(() => {})

  if (!onComplete) {
    await Promise.race([Promise.all(watched), failure])
    return
  }
  const rowStart = plan.rowStart
  const rowEnd = options.rowEnd ?? Infinity
  const format = options.rowFormat === 'object' ? 'object' : 'array'
  const parts: ParquetRow[][] = []
  for (const group of assembled) {
    const windowStart = Math.max(rowStart - group.groupStart, 0)
    const windowEnd = Math.min(rowEnd - group.groupStart, group.groupRows)
    const built = await Promise.race([buildRows(group, windowStart, windowEnd, columns, format), failure])
    if (filter) {
      const strict = options.filterStrict ?? true
      const kept: ParquetRow[] = []
      for (const row of built) {
        if (!matchesFilter(row, filter, strict)) continue
        for (const name of added) delete (row as Record<string, ParquetValue>)[name]
        kept.push(row)
      }
      parts.push(kept)
    } else {
      parts.push(built)
    }
  }
  await Promise.race([Promise.all(dispatches), failure])
  onComplete(joinParts(parts))
}

/** The rows of all groups in order; a single group's rows are passed on uncopied. */
function joinParts(parts: ParquetRow[][]): ParquetRow[] {
  if (parts.length === 1) return parts[0]!
  const rows = new Array<ParquetRow>(parts.reduce((n, part) => n + part.length, 0))
  let at = 0
  for (const part of parts) for (const row of part) rows[at++] = row
  return rows
}

function dispatchChunks(chunk: DecodedChunk, groupStart: number, columnName: string, onChunk: (event: ChunkEvent) => void): void {
  let rowStart = groupStart + chunk.skipped
  for (const columnData of chunk.data) {
    const rowEnd = rowStart + columnData.length
    onChunk({ columnName, columnData, rowStart, rowEnd })
    rowStart = rowEnd
  }
}

/** Rejects with the first rejection among `promises`; marks them all handled. */
function firstFailure(promises: Promise<unknown>[]): Promise<never> {
  const failure = new Promise<never>((_, reject) => {
    for (const promise of promises) promise.catch(reject)
  })
  failure.catch(() => {})
  return failure
}

/** Plans the read, starts every planned fetch, and starts each row group's chunks. */
export function planAndPrefetch(options: PlannedOptions, root: SchemaTree = schemaTreeOf(options.metadata)): { plan: QueryPlan; groups: PendingRowGroup[] } {
  const plan = parquetPlan(options)
  // Chunks read from their start fetch for themselves: prefetching them whole would defeat that.
  const windowOnly = !options.onPage && !options.onChunk
  const startRead = plan.groups.flatMap(group => group.chunks.flatMap(chunk =>
    chunk.range && readsChunkStart(chunk.range, { windowOnly, schemaPath: schemaPathOf(root, chunk.columnMetadata.path_in_schema) }) ? [chunk.range] : []))
  const fetches = startRead.length
    ? plan.fetches.filter(fetch => !startRead.some(range => range.startByte >= fetch.startByte && range.endByte <= fetch.endByte))
    : plan.fetches
  const file = prefetchingByteSource(options.file, { fetches })
  const groups = plan.groups.map(groupPlan => beginRowGroupRead({ ...options, file, pagesOf: options.pagesOf ?? options.file }, root, groupPlan))
  return { plan, groups }
}

/** Starts every column chunk of one row group; the columns finish later. */
export function beginRowGroupRead(options: PlannedOptions, root: SchemaTree, groupPlan: GroupPlan): PendingRowGroup {
  const parsers = resolveParsers(options.parsers)
  // A chunk that cannot be read fails as its own column, never by a throw
  // here: the chunks started before it would be left with nobody listening.
  const asyncColumns: PendingColumn[] = groupPlan.chunks.map(chunk => ({
    pathInSchema: chunk.columnMetadata.path_in_schema,
    data: readChunk(options, chunk, groupPlan, root, parsers),
  }))
  return { groupStart: groupPlan.groupStart, groupRows: groupPlan.groupRows, asyncColumns }
}

async function readChunk(options: PlannedOptions, chunk: ChunkPlan, groupPlan: GroupPlan, root: SchemaTree, parsers: ValueParsers): Promise<DecodedChunk> {
  const context = decodeContext(chunk, root, parsers, options)
  if (chunk.offsetIndex) return readChunkWithOffsetIndex(options.file, chunk, groupPlan, context, options.onPage)
  if (readsChunkStart(chunk.range, context)) return readChunkStart(options.file, chunk.range, chunk.columnMetadata, groupPlan, context)
  const { startByte, endByte } = chunk.range
  const buffer = await options.file.slice(startByte, endByte)
  return decodeColumnChunk({ view: new DataView(buffer), offset: 0 }, groupPlan, { ...context, chunkOffset: startByte }, options.onPage)
}

export function decodeContext(chunk: ChunkPlan, root: SchemaTree, parsers: ValueParsers, options: PlannedOptions): ColumnDecodeContext {
  const meta = chunk.columnMetadata
  const schemaPath = schemaPathOf(root, meta.path_in_schema)
  const leaf = schemaPath[schemaPath.length - 1]!
  // Pages decode by the chunk's type and convert by the schema's: they must agree.
  if (meta.type !== leaf.element.type) {
    throw new Error(`parquet column ${meta.path_in_schema.join('.')}: chunk type ${meta.type} does not match schema type ${leaf.element.type}`)
  }
  const context: ColumnDecodeContext = {
    pathInSchema: meta.path_in_schema,
    type: meta.type,
    element: leaf.element,
    schemaPath,
    codec: meta.codec,
    parsers,
    compressors: options.compressors,
    utf8: options.utf8,
    exact: options.exactValues === true,
    numValues: meta.num_values === undefined ? undefined : Number(meta.num_values),
    windowOnly: !options.onPage && !options.onChunk,
  }
  // Whole-chunk reads would only push the windows' pages out.
  if (context.windowOnly) context.pageCache = pageCacheFor(options.pagesOf ?? options.file)
  context.plainTexts = decodesToStandardTexts(context)
  // Spans never meet rows, window cuts or page callbacks.
  context.textSpans = options.textSpans === true && context.plainTexts && !options.onPage && !options.onComplete && !context.windowOnly && isFlatLeafPath(schemaPath)
  return context
}

/** Nodes from the root down the named path, resolved in a tree built once per read. */
function schemaPathOf(root: SchemaTree, names: string[]): SchemaTree[] {
  const path = [root]
  let node = root
  for (const name of names) {
    const child = node.children.find(c => c.element.name === name)
    if (!child) throw new Error(`parquet schema element not found: ${names.join(',')}`)
    path.push(child)
    node = child
  }
  return path
}

/** Builds the rows [windowStart, windowEnd) of a group, counted within it. */
async function buildRows(
  group: PendingRowGroup,
  windowStart: number,
  windowEnd: number,
  columns: string[] | undefined,
  format: 'object' | 'array',
): Promise<ParquetRow[]> {
  const chunks = await Promise.all(group.asyncColumns.map(column => column.data))
  const count = Math.max(windowEnd - windowStart, 0)
  const names = group.asyncColumns.map(column => column.pathInSchema[0]!)
  const arrays = chunks.map((chunk, i) => {
    const array = flattenChunks(chunk.data)
    // Rows the file claims but the column doesn't hold: the file is inconsistent.
    if (count && (chunk.skipped > windowStart || chunk.skipped + array.length < windowEnd)) {
      throw new Error(`parquet column ${names[i]} holds rows ${chunk.skipped} to ${chunk.skipped + array.length} of its row group, the read needs ${windowStart} to ${windowEnd}`)
    }
    return { array: array as ArrayLike<ParquetValue>, offset: windowStart - chunk.skipped }
  })

  const rows = new Array<ParquetRow>(count)
  if (format === 'object') {
    for (let r = 0; r < count; r++) {
      const record: Record<string, ParquetValue> = {}
      for (let c = 0; c < arrays.length; c++) {
        const { array, offset } = arrays[c]!
        setMember(record, names[c]!, array[r + offset])
      }
      rows[r] = record
    }
    return rows
  }
  // Filled column by column into rows sized up front: in V8 several times
  // faster than building each row by pushing.
  const order = (columns ?? names).map(name => names.indexOf(name))
  for (let r = 0; r < count; r++) rows[r] = new Array<ParquetValue>(order.length)
  order.forEach((c, position) => {
    if (c < 0) return // a name the file lacks stays absent
    const { array, offset } = arrays[c]!
    for (let r = 0; r < count; r++) (rows[r] as ParquetValue[])[position] = array[r + offset]
  })
  return rows
}

/** A column named "__proto__" is a member like any other, not the prototype. */
function setMember(record: Record<string, ParquetValue>, name: string, value: ParquetValue): void {
  if (name === '__proto__') Object.defineProperty(record, name, { value, enumerable: true, writable: true, configurable: true })
  else record[name] = value
}
