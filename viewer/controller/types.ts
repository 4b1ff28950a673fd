import type { AsyncBuffer } from '../../parquet/types'
import type { RowRecord, TableMetadata } from '../access'
import type { ReadFailure } from '../loading/types'
import type { FilterSpec, ValueCounts, GroupList, GroupSpec, PipelineState, SortDirection, SortSpec } from '../pipeline'

/** The viewer's source inputs; the first given of `source`, `data`, `file`, `url` is read. */
export interface TableDataInputs {
  file?: Blob | null
  data?: ArrayBuffer | ArrayBufferView | null
  url?: string | null
  source?: AsyncBuffer | null
  /** Columns to read for rows; absent means all. Changing it alone reloads nothing. */
  columns?: readonly string[] | null
}

/** Long work under way: what is being done, and how far (`total` 0 when that is not known). */
export interface WorkProgress {
  task: string
  done: number
  total: number
  /** performance.now() when the work began. */
  startedAt: number
}

/** What the viewer renders from; a new record on every change. */
export interface TableDataState {
  metadata: TableMetadata | null
  source: AsyncBuffer | null
  loading: boolean
  error: string | null
  totalRows: number
  pipeline: PipelineState
  computing: boolean
  /** Set while computing: the step under way. */
  progress: WorkProgress | null
  /**
   * File rows in display order while sorting, filtering or grouping; null when
   * display position = file row. Grouped, a place holds its row once placed
   * (see GroupList.placeRows): an open group's first rows, and the rows loaded.
   */
  displayOrder: Uint32Array | null
  /** Groups over the display order, each a range of it; none when not grouped. */
  groups: GroupList
  /**
   * While grouped: each display position's place in the order before grouping,
   * which numbers its row; null otherwise.
   */
  groupedFrom: Uint32Array | null
  /** Advanced whenever rows arrive or leave, so the viewer draws and asks for rows again. */
  renderTick: number
  /** Length of the display order when there is one, else `totalRows`. */
  filteredRowCount: number
  /** Why the last sort, filter or grouping could not read its columns; null when it could. */
  computeError: string | null
}

export interface TableDataActions {
  /** The row at a display position, when its chunk is loaded. */
  getRow(position: number): RowRecord | undefined
  /** The failed read covering a display position, when its rows could not be read. */
  getReadFailure(position: number): ReadFailure | undefined
  /** Loads the chunks covering display positions start … end−1 (nothing while computing). */
  ensureRange(start: number, end: number): void
  /** Loads the chunks holding these display positions (nothing while computing). */
  ensureIndices(positions: ArrayLike<number>): void
  /** Reads whole rows at these display positions, loaded or not, in order; reports progress as it goes. */
  readRows(positions: ArrayLike<number>, onProgress?: (done: number, total: number) => void, signal?: AbortSignal): Promise<RowRecord[]>
  toggleSort(column: string): void
  setSort(sorts: readonly SortSpec[]): void
  clearSort(): void
  getSortDirection(column: string): SortDirection | null
  getSortPriority(column: string): number | null
  setFilter(filter: FilterSpec): void
  removeFilter(column: string): void
  clearFilters(): void
  getFilter(column: string): FilterSpec | undefined
  /** Every distinct value of the column with its row count, in the column's sort order; read once per source. */
  getUniqueValues(column: string): Promise<ValueCounts>
  setGroups(groups: readonly GroupSpec[]): void
  toggleGroup(column: string): void
  clearGroups(): void
  toggleGroupExpanded(groupIndex: number): void
  /** Stops the sort, filter or grouping under way and goes back to the view shown before it. */
  cancelComputation(): void
  resetAll(): void
}

/** The controller as the viewer sees it: the state and the actions together. */
export type TableDataController = TableDataState & TableDataActions

/** The controller without a UI framework: plain state, change notification and the actions. */
export interface TableDataStore extends TableDataActions {
  getState(): TableDataState
  /** Calls the listener after every state change; returns the unsubscribe call. */
  subscribe(listener: () => void): () => void
  /** Takes the viewer's inputs; a changed `file`, `data`, `url` or `source` starts a new load. */
  setInputs(inputs: TableDataInputs): void
  /** Discards the controller: loads and computations under way store nothing more. */
  dispose(): void
}
