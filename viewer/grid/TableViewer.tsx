import {
  useCallback,
  useEffect,
  useId,
  useImperativeHandle,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type CSSProperties,
  type KeyboardEvent,
  type ReactNode,
  type Ref,
} from 'react'
import type { AsyncBuffer } from '../../parquet/types'
import type { TableMetadata } from '../access'
import type { ValueType } from '../format'
import { HeaderCell, HeaderEndZone, useColumnLayout, useResizeTracking, visibleColumnsOf } from '../columns'
import { useTableDataController } from '../controller'
import { groupAt } from '../pipeline'
import { ColumnMenu, sortsWithColumnLast, type ColumnMenuAnchor } from '../menu'
import { scrollColumnIntoView, useCellNavigation } from '../navigation'
import { HEADER_HEIGHT, useVirtualScroller } from '../scroller'
import { useContainerSizeObserver } from './ContainerSizeObserver'
import { DataRow } from './DataRow'
import type { ReadFailure } from '../loading/types'
import { buildDisplayList, displayItemAt, displayPositionAt, displayPositionOfFileRow, rowNumberWidth as rowNumberWidthFor, rowPositionsIn } from './displayList'
import { GroupHeaderRow } from './GroupHeaderRow'
import { GRID_STYLESHEET, gridStyles, LOGO_COLOR, rowWidthSheet } from './gridStyles'
import { LogoMark } from './LogoMark'
import { WorkProgressBar } from './WorkProgressBar'
import { FIRST_KEY_WINDOW, nextRowKeyWindow } from './rowKeys'
import type { ClipboardWriter } from '../copy'
import { useGridTools } from './useGridTools'

export interface TableViewerProps {
  /** A user-chosen local file. */
  file?: File
  /** A whole file held in memory. */
  data?: ArrayBuffer | ArrayBufferView
  /** Address of a file read by byte-range requests. */
  url?: string
  /** A ready byte source; wins over the other three. */
  source?: AsyncBuffer
  /** Columns to show and read; absent means every column of the file. */
  columns?: readonly string[]
  /** Puts copied text on the clipboard; absent means the browser's clipboard. */
  writeClipboard?: ClipboardWriter
  /** Told about each newly loaded file. */
  onMetadataLoad?: (metadata: TableMetadata) => void
  /** Told when the file cannot be shown (not Parquet, damaged, unreadable), with the reader's text. */
  onLoadError?: (message: string) => void
  /** Told the rows the filters leave, or null when no filter is set. */
  onShownRowsChange?: (rows: number | null) => void
  className?: string
  style?: CSSProperties
  ref?: Ref<TableViewerHandle>
}

/** What the viewer's owner may ask of it directly. */
export interface TableViewerHandle {
  /** The byte source being shown (the one the footer memo is keyed by); null before one is taken. */
  source(): AsyncBuffer | null
  /** Scrolls so that the file row is the first shown; false when the row is not shown (filtered out). */
  scrollToFileRow(row: number): boolean
}

const NO_KEYS: readonly string[] = []

/** Marked (performance.mark) the frame a newly loaded file's first rows are drawn. */
export const FIRST_ROWS_MARK = 'tabrix:first-rows'

/**
 * The keys without repeats, first occurrence kept: the layout and the rows
 * address columns by key, so one key must stand for one column, even where a
 * file or a caller names a column twice.
 */
function uniqueKeys(keys: readonly string[]): readonly string[] {
  const unique = [...new Set(keys)]
  return unique.length === keys.length ? keys : unique
}

/** Key presses aimed at the column menu or at a text box are theirs, not the grid's. */
function ownsKeys(target: EventTarget): boolean {
  if (!(target instanceof Element)) return false
  return target.closest('[role="menu"], input, textarea, select, [contenteditable="true"]') !== null
}

/**
 * One Parquet source as a grid: the data controller, the virtual scroller,
 * the column layout with its header cells, the column menu and the active
 * cell, wired together, and the placeholder, loading and error states.
 */
export function TableViewer({
  file,
  data,
  url,
  source,
  columns,
  writeClipboard,
  onMetadataLoad,
  onLoadError,
  onShownRowsChange,
  className,
  style,
  ref,
}: TableViewerProps) {
  const controller = useTableDataController({ file, data, url, columns, source })
  const { metadata, pipeline, groups, groupedFrom } = controller
  const container = useContainerSizeObserver()
  // The grid element itself, for focus; the size observer keeps its own ref.
  const gridRef = useRef<HTMLDivElement | null>(null)
  const containerRef = container.ref
  const setGridElement = useCallback(
    (element: HTMLDivElement | null) => {
      gridRef.current = element
      containerRef(element)
    },
    [containerRef],
  )
  const [menu, setMenu] = useState<{ anchor: ColumnMenuAnchor; opening: number } | null>(null)
  // A menu left open while another file opens names a column of the old file: it closes.
  const [menuFile, setMenuFile] = useState(metadata)
  if (menuFile !== metadata) {
    setMenuFile(metadata)
    if (menu !== null) setMenu(null)
  }

  // Reported once per new summary, to whichever callback is the latest.
  const onMetadataLoadRef = useRef(onMetadataLoad)
  const reportsRef = useRef({ onLoadError, onShownRowsChange })
  useLayoutEffect(() => {
    onMetadataLoadRef.current = onMetadataLoad
    reportsRef.current = { onLoadError, onShownRowsChange }
  })
  const reportedRef = useRef<TableMetadata | null>(null)
  useEffect(() => {
    if (metadata === null || metadata === reportedRef.current) return
    reportedRef.current = metadata
    performance.mark('tabrix:metadata-shown')
    onMetadataLoadRef.current?.(metadata)
  }, [metadata])

  const columnKeys = useMemo(
    () => uniqueKeys(columns ?? metadata?.columns.map((column) => column.name) ?? NO_KEYS),
    [columns, metadata],
  )
  const valueTypes = useMemo(
    () => new Map<string, ValueType>(metadata?.columns.map((column) => [column.name, column.valueType]) ?? []),
    [metadata],
  )
  const layout = useColumnLayout(columnKeys)
  useResizeTracking(layout.resizeState.columnKey !== null, layout.updateResize, layout.endResize)
  // Kept by identity while the layout's columns stay, so memoised rows skip redrawing.
  const visibleColumns = useMemo(() => visibleColumnsOf(layout.columns), [layout.columns])
  const totalWidth = layout.totalWidth

  const grouped = pipeline.groups.length > 0 && groups.length > 0
  const displayList = useMemo(() => (grouped ? buildDisplayList(groups) : null), [grouped, groups])
  const displayCount = displayList === null ? controller.filteredRowCount : displayList.length
  const rowNumberWidth = rowNumberWidthFor(controller.filteredRowCount)
  const gridWidth = totalWidth + rowNumberWidth
  // The drawn rows take their widths from a sheet scoped to this grid's body.
  const scope = `tabrix-grid-${useId().replace(/[^\w-]/g, '')}`
  const widthSheet = useMemo(
    () => rowWidthSheet(scope, rowNumberWidth, visibleColumns.map((column) => column.width)),
    [scope, rowNumberWidth, visibleColumns],
  )

  // Row requests for a window of display positions. The ensure calls are read
  // through a ref: the scroller asks ahead of its render, and the effect below
  // asks again when the counts or the loaded rows change.
  const ensureRef = useRef({ controller, displayList, displayCount })
  useLayoutEffect(() => {
    ensureRef.current = { controller, displayList, displayCount }
  })
  const askRows = useCallback((start: number, end: number) => {
    const { controller: data, displayList: list, displayCount: count } = ensureRef.current
    if (count === 0) return
    if (list === null) {
      data.ensureRange(start, end)
      return
    }
    const positions = rowPositionsIn(list, start, end)
    if (positions.length > 0) data.ensureIndices(positions)
  }, [])

  const scroller = useVirtualScroller({ containerHeight: container.size.height, rowCount: displayCount, resetKey: metadata, onWindowAhead: askRows })
  const { startIndex, endIndex } = scroller

  // What scroll-into-view needs from the latest render.
  const latestRef = useRef({ scroller, rowNumberWidth, columnWidths: [] as number[] })
  useLayoutEffect(() => {
    latestRef.current = { scroller, rowNumberWidth, columnWidths: visibleColumns.map((column) => column.width) }
  })
  const revealCell = useCallback((row: number, col: number) => {
    const latest = latestRef.current
    latest.scroller.scrollToRow(row)
    scrollColumnIntoView(latest.scroller.scrollEl, col, latest.rowNumberWidth, latest.columnWidths)
  }, [])
  const handleRef = useRef({ controller, displayList })
  useLayoutEffect(() => {
    handleRef.current = { controller, displayList }
  })
  useImperativeHandle(
    ref,
    () => ({
      source: () => handleRef.current.controller.source,
      scrollToFileRow(row: number) {
        const { controller, displayList } = handleRef.current
        const position = displayPositionOfFileRow(row, controller.displayOrder, displayList)
        if (position === -1) return false
        latestRef.current.scroller.scrollToFirstRow(position)
        return true
      },
    }),
    [],
  )
  const isNavigable = useMemo(
    () => (displayList === null ? undefined : (row: number) => displayPositionAt(displayList, row) !== null),
    [displayList],
  )
  const navigation = useCellNavigation({ onActiveCellChange: revealCell, isNavigable })
  // The active cell belongs to the file it was set in.
  const [cellFile, setCellFile] = useState(metadata)
  if (cellFile !== metadata) {
    setCellFile(metadata)
    if (navigation.activeCell !== null) navigation.setActiveCell(null)
  }
  const { activeCell } = navigation

  // Rows left by the filters, told once they are known (not while a new filter is computed).
  const filtered = pipeline.filters.length > 0
  const shownRows = metadata === null ? null : filtered ? controller.filteredRowCount : null
  const settledRows = controller.computing ? undefined : shownRows
  useEffect(() => {
    if (settledRows !== undefined) reportsRef.current.onShownRowsChange?.(settledRows)
  }, [settledRows])

  // Row requests for the drawn window: only the window, the counts and renderTick decide when to ask.
  const { renderTick } = controller
  useEffect(() => {
    askRows(startIndex, endIndex)
  }, [askRows, startIndex, endIndex, displayCount, renderTick, displayList])

  // Keys of the drawn rows follow from the window last drawn; kept at commit,
  // so a render that is thrown away leaves no trace.
  const keyWindowRef = useRef(FIRST_KEY_WINDOW)
  const keyWindow = nextRowKeyWindow(keyWindowRef.current, startIndex, endIndex)
  useLayoutEffect(() => {
    keyWindowRef.current = keyWindow
  })

  // A User Timing mark the frame a file's first rows are drawn, which
  // benchmarks read back; nothing else uses it.
  const firstRowsOf = useRef<TableMetadata | null>(null)
  useEffect(() => {
    if (metadata === null || firstRowsOf.current === metadata || displayCount === 0) return
    // A new file opens in file order: its first drawn row is display position startIndex.
    if (controller.getRow(startIndex) === undefined) return
    firstRowsOf.current = metadata
    requestAnimationFrame(() => performance.mark(FIRST_ROWS_MARK))
  })

  const tools = useGridTools({
    metadata,
    controller,
    navigation,
    visibleColumns,
    valueTypes,
    displayList,
    displayCount,
    rowNumberWidth,
    startIndex,
    endIndex,
    revealCell,
    setColumnWidth: layout.setColumnWidth,
    isNavigable,
    writeClipboard,
  })

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (ownsKeys(event.target)) return
    if (tools.handleKeyDown(event)) return
    navigation.handleKeyDown(event, displayCount, visibleColumns.length)
  }
  // Every opening mounts a new menu (fresh state), even on the same column.
  const openings = useRef(0)
  const openMenu = useCallback((column: string, x: number, y: number) => {
    openings.current += 1
    setMenu({ anchor: { column, x, y }, opening: openings.current })
  }, [])
  const closeMenu = useCallback(() => setMenu(null), [])

  const containerStyle = { ...gridStyles.container, ...style }
  const hasSource = file != null || data != null || url != null || source != null
  let state: 'none' | 'loading' | 'error' | 'grid' = 'grid'
  if (!hasSource) state = 'none'
  else if (controller.error !== null && controller.error !== '' && !controller.loading) state = 'error'
  // Also before the controller has taken the source (it does so after the first render): no empty grid flashes by.
  else if (controller.loading || metadata === null) state = 'loading'

  const errorText = state === 'error' ? controller.error : null
  useEffect(() => {
    if (errorText !== null) reportsRef.current.onLoadError?.(errorText)
  }, [errorText])

  // A newly shown file takes the keys at once, however it was opened.
  const focusedFile = useRef<TableMetadata | null>(null)
  useEffect(() => {
    if (state !== 'grid' || metadata === null || focusedFile.current === metadata) return
    focusedFile.current = metadata
    gridRef.current?.focus({ preventScroll: true })
  }, [state, metadata])

  if (state !== 'grid') {
    return (
      <div ref={setGridElement} className={className} style={containerStyle}>
        {state === 'none' && <div style={gridStyles.placeholder}>No parquet source provided</div>}
        {state === 'loading' && <div style={gridStyles.placeholder}>Loading...</div>}
        {state === 'error' && (
          <div role="alert" style={gridStyles.error}>
            {controller.error}
          </div>
        )}
      </div>
    )
  }

  const rows: ReactNode[] = []
  // A failed read's message is shown once, on its first drawn row.
  let shownFailure: ReadFailure | undefined
  for (let i = startIndex; i < endIndex; i++) {
    let displayIndex = i
    if (displayList !== null) {
      const item = displayItemAt(displayList, i)
      if (item === undefined) break
      if (item.type === 'header') {
        const group = groupAt(groups, item.groupIndex)
        if (group !== undefined) {
          rows.push(
            <GroupHeaderRow
              key={i - keyWindow.anchor}
              group={group}
              valueType={valueTypes.get(pipeline.groups[0]?.column ?? '')}
              column={pipeline.groups[0]?.column ?? ''}
              groupIndex={item.groupIndex}
              width={gridWidth}
              onToggle={controller.toggleGroupExpanded}
            />,
          )
        }
        continue
      }
      displayIndex = item.displayIndex
    }
    const row = controller.getRow(displayIndex)
    const failed = row === undefined ? controller.getReadFailure(displayIndex) : undefined
    let failure: string | undefined
    if (failed !== undefined) {
      failure = failed === shownFailure ? '' : `Could not read rows ${failed.first + 1}–${failed.last + 1}: ${failed.message}`
      shownFailure = failed
    }
    rows.push(
      <DataRow
        key={i - keyWindow.anchor}
        flatIndex={i}
        displayIndex={groupedFrom?.[displayIndex] ?? displayIndex}
        // Places of a grouped order are written as their groups are read: an unread row's may not be yet.
        numberKnown={row !== undefined || groups.placeRows === undefined || groups.placeRows(displayIndex, displayIndex + 1, 0)}
        row={row}
        failure={failure}
        columns={visibleColumns}
        valueTypes={valueTypes}
        activeCol={activeCell !== null && activeCell.row === i ? activeCell.col : null}
        onCellClick={navigation.handleCellClick}
      />,
    )
  }

  const anchor = menu?.anchor
  return (
    <div
      ref={setGridElement}
      className={className}
      style={containerStyle}
      tabIndex={0}
      onKeyDown={onKeyDown}
      role="grid"
      aria-rowcount={controller.filteredRowCount}
      aria-colcount={visibleColumns.length}
    >
      <style>{GRID_STYLESHEET}</style>
      <style>{widthSheet}</style>
      {controller.computeError !== null && (
        <div role="alert" style={gridStyles.readError}>
          Could not read the columns to sort, filter or group by: {controller.computeError}
        </div>
      )}
      <div
        ref={scroller.scrollRef}
        onScroll={scroller.onScroll}
        style={{ ...gridStyles.scrollContainer, marginRight: tools.panelWidth }}
      >
        <div style={{ ...gridStyles.headerRow, width: gridWidth, minWidth: '100%' }} {...tools.headerHandlers}>
          <div
            style={{ ...gridStyles.rowNumberHeader, width: rowNumberWidth, minWidth: rowNumberWidth, height: HEADER_HEIGHT }}
          >
            <LogoMark size={18} color={LOGO_COLOR} />
          </div>
          {visibleColumns.map((column, visibleIndex) => (
            <HeaderCell
              key={column.key}
              column={column}
              visibleIndex={visibleIndex}
              dragState={layout.dragState}
              sortDirection={controller.getSortDirection(column.key)}
              sortPriority={controller.getSortPriority(column.key)}
              hasFilter={controller.getFilter(column.key) !== undefined}
              isGrouped={pipeline.groups.some((group) => group.column === column.key)}
              onDragStart={layout.startDrag}
              onDragOver={layout.updateDragOver}
              onDragEnd={layout.endDrag}
              onResizeStart={layout.startResize}
              onSortClick={controller.toggleSort}
              onContextMenu={openMenu}
              typeLabel={tools.typeLabelOf(column.key)}
            />
          ))}
          <HeaderEndZone
            dragState={layout.dragState}
            totalColumns={visibleColumns.length}
            onDragOverEnd={layout.updateDragOverEnd}
            onDragEnd={layout.endDrag}
          />
        </div>
        <div className={scope} style={{ ...gridStyles.body, height: scroller.totalHeight, width: gridWidth, minWidth: '100%' }} {...tools.bodyHandlers}>
          <div style={{ ...gridStyles.rowsBlock, top: scroller.offsetY }}>
            {rows}
            {tools.overlay}
          </div>
        </div>
      </div>
      <WorkProgressBar computing={controller.computing} progress={controller.progress} onCancel={controller.cancelComputation} />
      {tools.layer}
      {menu !== null && anchor !== undefined && (
        <ColumnMenu
          key={menu.opening}
          column={anchor.column}
          x={anchor.x}
          y={anchor.y}
          sortDirection={controller.getSortDirection(anchor.column)}
          sortPriority={controller.getSortPriority(anchor.column)}
          activeFilter={controller.getFilter(anchor.column)}
          valueType={valueTypes.get(anchor.column)}
          isGrouped={pipeline.groups.some((group) => group.column === anchor.column)}
          onClose={closeMenu}
          onSortAsc={() => controller.setSort(sortsWithColumnLast(pipeline.sorts, anchor.column, 'asc'))}
          onSortDesc={() => controller.setSort(sortsWithColumnLast(pipeline.sorts, anchor.column, 'desc'))}
          onSortClear={() => controller.setSort(sortsWithColumnLast(pipeline.sorts, anchor.column, null))}
          onFilterSet={controller.setFilter}
          onFilterClear={() => controller.removeFilter(anchor.column)}
          onGroupToggle={() => controller.toggleGroup(anchor.column)}
          loadUniqueValues={() => controller.getUniqueValues(anchor.column)}
        />
      )}
    </div>
  )
}
