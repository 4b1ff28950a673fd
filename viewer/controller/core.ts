import type { MemoryBudget } from '../../parquet/memoryBudget'
import type { AsyncBuffer } from '../../parquet/types'
import type { ColumnArray, RowRecord, TableMetadata } from '../access'
import type { CachedChunk, ReadFailure } from '../loading/types'
import { CountedMap } from '../memory/countedMap'
import { closeFileMemory } from '../memory/fileMemory'
import { releaseMemorySoon } from '../memory/release'
import { columnArrayBytes, columnIdsBytes, rowBytes, valueCountsBytes } from '../memory/sizes'
import type { ColumnIds } from '../access/columnIds'
import { createEmptyPipeline, NO_GROUPS } from '../pipeline'
import type { PipelineState, ValueCounts } from '../pipeline'
import type { TableDataInputs, TableDataState } from './types'

/**
 * The controller's working record: the observable state plus the silent
 * stores of one viewer. Every asynchronous step remembers `generation` when
 * it starts and stores nothing once it has moved on.
 */
export interface ControllerCore {
  state: TableDataState
  listeners: Set<() => void>
  inputs: TableDataInputs
  /** The source inputs of the current load; undefined before the first and after disposal. */
  sourceInputs: Pick<TableDataInputs, 'file' | 'data' | 'url' | 'source'> | undefined
  /** Counts source changes; a metadata load that is no longer the latest stops. */
  loadEpoch: number
  source: AsyncBuffer | null
  metadata: TableMetadata | null
  /** File rows in display order used by chunk loads; null in plain mode. */
  order: Uint32Array | null
  generation: number
  alive: boolean
  chunks: CountedMap<number, CachedChunk>
  /** Replaced (not cleared) when emptied, so a late load can only remove its own mark. */
  chunksInFlight: Set<number>
  /** Chunks whose read failed, shown with the message instead of their rows and not asked for again. */
  chunkFailures: Map<number, ReadFailure>
  /**
   * The open file's memory budget: the row cache, whole columns and value
   * lists count against it with the reader's caches of the same source.
   * Null while no source is loaded.
   */
  budget: MemoryBudget | null
  rowCache: CountedMap<number, RowRecord>
  /** Whole columns read for sort, filter and group; a computation holds those it uses while it runs. */
  columnCache: CountedMap<string, ColumnArray>
  distinctCache: CountedMap<string, ValueCounts>
  /** The pages a grouping counted from its column's pages keeps to place its rows: counted, and held while it is shown. */
  groupPages: CountedMap<string, ColumnIds>
  /** The pipeline whose order is shown; a cancelled computation goes back to it. */
  shownPipeline: PipelineState
}

export function initialState(): TableDataState {
  return {
    metadata: null,
    source: null,
    loading: false,
    error: null,
    totalRows: 0,
    pipeline: createEmptyPipeline(),
    computing: false,
    progress: null,
    displayOrder: null,
    groups: NO_GROUPS,
    groupedFrom: null,
    renderTick: 0,
    filteredRowCount: 0,
    computeError: null,
  }
}

export function createCore(): ControllerCore {
  return {
    state: initialState(),
    listeners: new Set(),
    inputs: {},
    sourceInputs: undefined,
    loadEpoch: 0,
    source: null,
    metadata: null,
    order: null,
    generation: 0,
    alive: false,
    chunks: new CountedMap(null, chunkBytes),
    chunksInFlight: new Set(),
    chunkFailures: new Map(),
    budget: null,
    rowCache: new CountedMap(null, rowBytes),
    columnCache: new CountedMap(null, columnArrayBytes),
    distinctCache: new CountedMap(null, valueCountsBytes),
    groupPages: new CountedMap(null, columnIdsBytes),
    shownPipeline: createEmptyPipeline(),
  }
}

/** Replaces the observable state with the changes applied and tells the listeners. */
export function publish(core: ControllerCore, changes: Partial<TableDataState>): void {
  const next = { ...core.state, ...changes }
  next.filteredRowCount = next.displayOrder === null ? next.totalRows : next.displayOrder.length
  core.state = next
  for (const listener of [...core.listeners]) listener()
}

export function advanceRenderTick(core: ControllerCore, changes: Partial<TableDataState> = {}): void {
  publish(core, { ...changes, renderTick: core.state.renderTick + 1 })
}

/** Empties the chunk cache, the chunks in flight, their failures and the row cache. */
export function emptyRowCaches(core: ControllerCore): void {
  core.chunks.clear()
  core.chunks = new CountedMap(core.budget, chunkBytes)
  core.chunksInFlight = new Set()
  core.chunkFailures = new Map()
  core.rowCache.clear()
  core.rowCache = new CountedMap(core.budget, rowBytes)
}

// A sorted view's chunk rows are also in the row cache: counted twice, an over-estimate of a few thousand rows at most.
function chunkBytes(chunk: CachedChunk): number {
  let bytes = 0
  for (const row of chunk.rows) bytes += rowBytes(row)
  return bytes
}

/** Empties the whole columns and value lists (their bytes leave the budget). */
export function emptyColumnCaches(core: ControllerCore): void {
  core.columnCache.clear()
  core.distinctCache.clear()
  core.groupPages.clear()
  core.columnCache = new CountedMap(core.budget, columnArrayBytes)
  core.distinctCache = new CountedMap(core.budget, valueCountsBytes)
  core.groupPages = new CountedMap(core.budget, columnIdsBytes)
}

/**
 * Lets the current file go: every cache of it is emptied now, the reader's
 * included, and the controller keeps no reference to its source.
 */
export function releaseFile(core: ControllerCore): void {
  const budget = core.budget
  core.budget = null
  emptyRowCaches(core)
  emptyColumnCaches(core)
  core.source = null
  core.metadata = null
  core.order = null
  if (budget === null) return
  closeFileMemory(budget)
  releaseMemorySoon()
}
