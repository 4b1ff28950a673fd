// The grid's tools for reading and taking values — cell selection, copying,
// the cell menu, the value inspector and column fitting — gathered in one
// hook, so the grid itself only forwards events and places what it returns.
import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type KeyboardEvent,
  type MouseEvent,
  type ReactNode,
} from 'react'
import type { TableMetadata } from '../access'
import { canvasMeasure, fittedWidth, MAX_OPENING_WIDTH, RESIZE_HANDLE_ATTRIBUTE, typeWidth, type ColumnState, type TextMeasure } from '../columns'
import type { TableDataController } from '../controller'
import { browserClipboardWrite, CellMenu, copyPositions, CopyMessage, useCopy, type ClipboardWriter, type CopyForm } from '../copy'
import { formatValue, typeLabel, type ValueType } from '../format'
import { InspectorPanel, type InspectorMode } from '../inspector'
import type { ActiveCell, CellNavigation, NavigabilityTest } from '../navigation'
import {
  clampSelection,
  isMultiCell,
  rangeContains,
  selectAll,
  selectColumn,
  selectionAfterKey,
  selectionRange,
  selectRow,
  extendsSelection,
  extendSelection,
  SelectionOverlay,
  type CellRange,
  type CellSelection,
} from '../selection'
import { displayPositionAt } from './displayList'
import type { DisplayList } from './displayList'
import { rowClasses } from './gridStyles'
import { FONT_STACK as GRID_FONT } from '../theme'
import { INSPECTOR_WIDTH, TOOL_STYLESHEET } from './toolStyles'

export interface GridToolsInput {
  metadata: TableMetadata | null
  controller: TableDataController
  navigation: CellNavigation
  visibleColumns: readonly ColumnState[]
  valueTypes: ReadonlyMap<string, ValueType>
  displayList: DisplayList | null
  displayCount: number
  rowNumberWidth: number
  startIndex: number
  endIndex: number
  revealCell: (row: number, col: number) => void
  setColumnWidth: (key: string, width: number) => void
  isNavigable?: NavigabilityTest
  writeClipboard?: ClipboardWriter
}

export interface GridTools {
  /** True when the key was the tools' (the grid's navigation then leaves it). */
  handleKeyDown: (event: KeyboardEvent<HTMLElement>) => boolean
  bodyHandlers: {
    onMouseDown: (event: MouseEvent<HTMLElement>) => void
    onMouseOver: (event: MouseEvent<HTMLElement>) => void
    onClickCapture: (event: MouseEvent<HTMLElement>) => void
    onDoubleClick: (event: MouseEvent<HTMLElement>) => void
    onContextMenu: (event: MouseEvent<HTMLElement>) => void
  }
  headerHandlers: {
    onClickCapture: (event: MouseEvent<HTMLElement>) => void
    onDoubleClick: (event: MouseEvent<HTMLElement>) => void
  }
  /** The type label of a column, for its header. */
  typeLabelOf: (key: string) => string | undefined
  /** Drawn inside the block of rows. */
  overlay: ReactNode
  /** Room the inspector takes at the grid's right edge. */
  panelWidth: number
  /** The style sheet, the cell menu, copy messages and the inspector. */
  layer: ReactNode
}

const CELL = { cell: true }
/** Rows of a newly opened file whose values decide the opening widths. */
const OPENING_ROWS = 50
const MOVING_KEYS = new Set(['ArrowDown', 'ArrowUp', 'ArrowLeft', 'ArrowRight', 'Home', 'End', 'PageDown', 'PageUp', 'Tab'])

/** The cell under a pointer event: flat row (from its row's data-flat-row) and visible column. */
function cellAt(target: EventTarget): ActiveCell | null {
  if (!(target instanceof Element)) return null
  const cell = target.closest('[role="gridcell"]')
  const row = cell?.closest('[data-flat-row]')
  if (cell == null || row == null) return null
  return { row: Number(row.getAttribute('data-flat-row')), col: Number(cell.getAttribute('aria-colindex')) - 1 }
}

function rowNumberAt(target: EventTarget): number | null {
  if (!(target instanceof Element)) return null
  const number = target.closest(`.${rowClasses.rowNumber}`)
  const row = number?.closest('[data-flat-row]')
  return row == null ? null : Number(row.getAttribute('data-flat-row'))
}

function focusGrid(target: EventTarget): void {
  if (target instanceof Element) (target.closest('[role="grid"]') as HTMLElement | null)?.focus({ preventScroll: true })
}

/** The first row the active cell may take (a data row, not a group header); 0 when there is none. */
function firstNavigable(rowCount: number, isNavigable: NavigabilityTest | undefined): number {
  if (isNavigable === undefined) return 0
  for (let row = 0; row < rowCount; row++) if (isNavigable(row)) return row
  return 0
}

export function useGridTools(input: GridToolsInput): GridTools {
  const { metadata, controller, navigation, visibleColumns, valueTypes, displayList, displayCount } = input
  const colCount = visibleColumns.length
  const latest = useRef(input)
  useLayoutEffect(() => {
    latest.current = input
  })

  // The selection, with a ref so that several keys before a render compose.
  const [selectionState, setSelectionState] = useState<CellSelection | null>(null)
  const selectionRef = useRef<CellSelection | null>(null)
  const setSelection = useCallback((next: CellSelection | null) => {
    selectionRef.current = next
    setSelectionState(next)
  }, [])
  const selection = selectionState === null ? null : clampSelection(selectionState, displayCount, colCount)
  const [menu, setMenu] = useState<{ x: number; y: number; col: number } | null>(null)
  const [inspector, setInspector] = useState<InspectorMode | null>(null)
  const copying = useCopy(input.writeClipboard ?? browserClipboardWrite)

  // A new file starts with nothing selected, no menu and no inspector.
  const [toolsFile, setToolsFile] = useState(metadata)
  if (toolsFile !== metadata) {
    setToolsFile(metadata)
    setSelection(null)
    setMenu(null)
    setInspector(null)
  }

  const activeCell = navigation.activeCell
  const range: CellRange | null = isMultiCell(selection)
    ? selectionRange(selection)
    : activeCell !== null
      ? { top: activeCell.row, bottom: activeCell.row, left: activeCell.col, right: activeCell.col }
      : null

  const copy = useCallback(
    (form: CopyForm) => {
      const { visibleColumns: columns, valueTypes: types, displayList: list, controller: data } = latest.current
      const current = selectionRef.current
      const active = latest.current.navigation.activeCell
      const bounds = isMultiCell(current) ? selectionRange(current) : active !== null ? { top: active.row, bottom: active.row, left: active.col, right: active.col } : null
      if (bounds === null) return
      const chosen = columns.slice(bounds.left, bounds.right + 1).map((column) => ({ name: column.key, type: types.get(column.key) }))
      void copying.copy({ form, columns: chosen, positions: copyPositions(bounds.top, bounds.bottom, list), readRows: data.readRows })
    },
    [copying],
  )

  const displayIndexOf = (flat: number): number | null => displayPositionAt(displayList, flat)

  // Dragging: the cell the press started on, until the button is released.
  const dragRef = useRef<ActiveCell | null>(null)
  useEffect(() => {
    const release = () => {
      dragRef.current = null
    }
    document.addEventListener('mouseup', release)
    return () => document.removeEventListener('mouseup', release)
  }, [])

  const handleKeyDown = (event: KeyboardEvent<HTMLElement>): boolean => {
    const ctrl = event.ctrlKey || event.metaKey
    const key = event.key
    const active = navigation.activeCell
    if (menu !== null) return key === 'Escape'
    if (ctrl && (key === 'a' || key === 'A')) {
      event.preventDefault()
      setSelection(selectAll(displayCount, colCount))
      return true
    }
    if (ctrl && (key === 'c' || key === 'C')) {
      event.preventDefault()
      copy(event.shiftKey ? 'tsv-headers' : 'tsv')
      return true
    }
    if (key === 'Enter' && !ctrl) {
      if (active === null) return false
      event.preventDefault()
      setInspector((mode) => mode ?? 'value')
      return true
    }
    if (key === 'Escape') {
      if (copying.status?.kind === 'reading') {
        copying.cancel()
        return true
      }
      if (inspector !== null) {
        setInspector(null)
        return true
      }
      if (isMultiCell(selectionRef.current)) {
        setSelection(null)
        return true
      }
      return false
    }
    if (extendsSelection(event)) {
      event.preventDefault()
      const next = selectionAfterKey(event, selectionRef.current, active, displayCount, colCount, input.isNavigable)
      if (next !== null) {
        setSelection(next)
        input.revealCell(next.focus.row, next.focus.col)
      }
      return true
    }
    if (MOVING_KEYS.has(key) && selectionRef.current !== null) setSelection(null)
    return false
  }

  const bodyHandlers = {
    onMouseDown(event: MouseEvent<HTMLElement>) {
      if (event.button !== 0) return
      const numbered = rowNumberAt(event.target)
      if (numbered !== null) {
        event.preventDefault()
        focusGrid(event.target)
        navigation.setActiveCell({ row: numbered, col: 0 })
        setSelection(selectRow(numbered, colCount))
        return
      }
      const cell = cellAt(event.target)
      if (cell === null) return
      // No text selection while dragging over cells; the grid keeps the keyboard.
      event.preventDefault()
      focusGrid(event.target)
      const active = navigation.activeCell
      if (event.shiftKey && active !== null) {
        setSelection(extendSelection(selectionRef.current, active, cell))
        return
      }
      setSelection(null)
      navigation.setActiveCell(cell)
      dragRef.current = cell
    },
    onMouseOver(event: MouseEvent<HTMLElement>) {
      const anchor = dragRef.current
      if (anchor === null || (event.buttons & 1) === 0) return
      const cell = cellAt(event.target)
      if (cell === null) return
      const current = selectionRef.current
      if (current !== null && current.focus.row === cell.row && current.focus.col === cell.col) return
      setSelection({ anchor, focus: cell })
    },
    onClickCapture(event: MouseEvent<HTMLElement>) {
      // A Shift+click extends the selection: the cell's own click must not move the active cell.
      if (event.shiftKey) event.stopPropagation()
    },
    onDoubleClick(event: MouseEvent<HTMLElement>) {
      const cell = cellAt(event.target)
      if (cell === null) return
      navigation.setActiveCell(cell)
      setInspector((mode) => mode ?? 'value')
    },
    onContextMenu(event: MouseEvent<HTMLElement>) {
      const cell = cellAt(event.target)
      if (cell === null) return
      event.preventDefault()
      const current = selectionRef.current
      if (!(isMultiCell(current) && rangeContains(selectionRange(current), cell.row, cell.col))) {
        setSelection(null)
        navigation.setActiveCell(cell)
      }
      setMenu({ x: event.clientX, y: event.clientY, col: cell.col })
    },
  }

  // Text measures in the cells' and the headers' fonts, made on first use (the page's fonts are in by then).
  const measuresRef = useRef<{ cell: TextMeasure; header: TextMeasure } | null>(null)
  const measuresFor = () => (measuresRef.current ??= { cell: canvasMeasure(`13px ${GRID_FONT}`), header: canvasMeasure(`600 13px ${GRID_FONT}`) })
  // The engine finds a font for each new size and weight of the stack once, which costs milliseconds:
  // done while the grid waits for its file's first bytes rather than when its first rows are fitted.
  useEffect(() => {
    const warm = setTimeout(() => {
      const measures = measuresFor()
      measures.cell.estimate?.('0')
      measures.header('0')
    }, 0)
    return () => clearTimeout(warm)
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [])

  const fitColumn = useCallback((key: string) => {
    const { startIndex, endIndex, controller: data, valueTypes: types, displayList: list } = latest.current
    const type = types.get(key)
    const texts: string[] = []
    for (let flat = startIndex; flat < endIndex; flat++) {
      const item = displayPositionAt(list, flat)
      if (item === null) continue
      const row = data.getRow(item)
      if (row !== undefined) texts.push(formatValue(row[key], type, CELL))
    }
    const measures = measuresFor()
    latest.current.setColumnWidth(key, fittedWidth(texts, measures.cell, { name: key, type: type && typeLabel(type), measure: measures.header }))
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [])

  const headerHandlers = {
    onClickCapture(event: MouseEvent<HTMLElement>) {
      if (!(event.ctrlKey || event.metaKey) || !(event.target instanceof Element)) return
      if (event.target.closest(`[${RESIZE_HANDLE_ATTRIBUTE}]`) !== null) return
      const key = event.target.closest('[data-column-key]')?.getAttribute('data-column-key')
      const col = visibleColumns.findIndex((column) => column.key === key)
      if (col < 0) return
      // Ctrl+click selects the column; a plain click still sorts.
      event.stopPropagation()
      event.preventDefault()
      focusGrid(event.target)
      const first = firstNavigable(displayCount, input.isNavigable)
      navigation.setActiveCell({ row: first, col })
      setSelection(selectColumn(col, displayCount))
    },
    onDoubleClick(event: MouseEvent<HTMLElement>) {
      if (!(event.target instanceof Element) || event.target.closest(`[${RESIZE_HANDLE_ATTRIBUTE}]`) === null) return
      const key = event.target.closest('[data-column-key]')?.getAttribute('data-column-key')
      if (key != null) fitColumn(key)
    },
  }

  // Opening widths: by type, widened to the first rows' values, once per file.
  // A layout effect: the rows are first painted at their fitted widths, not
  // painted, laid out anew and painted again a moment later.
  const fittedFor = useRef<TableMetadata | null>(null)
  const { renderTick } = controller
  useLayoutEffect(() => {
    const { controller: data, visibleColumns: columns, valueTypes: types, setColumnWidth } = latest.current
    if (metadata === null || fittedFor.current === metadata || columns.length === 0) return
    const count = Math.min(OPENING_ROWS, metadata.rowCount)
    const rows = []
    for (let i = 0; i < count; i++) {
      const row = data.getRow(i)
      if (row === undefined) break
      rows.push(row)
    }
    if (rows.length < count) return
    fittedFor.current = metadata
    const measures = measuresFor()
    for (const column of columns) {
      const type = types.get(column.key)
      const texts = rows.map((row) => formatValue(row[column.key], type, CELL))
      const width = fittedWidth(texts, measures.cell, { name: column.key, type: type && typeLabel(type), measure: measures.header }, MAX_OPENING_WIDTH)
      setColumnWidth(column.key, Math.max(width, Math.min(MAX_OPENING_WIDTH, typeWidth(type))))
    }
  }, [metadata, renderTick])

  // Opening the inspector narrows the grid: the active cell is brought back into view.
  const open = inspector !== null
  useEffect(() => {
    const active = latest.current.navigation.activeCell
    if (open && active !== null) requestAnimationFrame(() => latest.current.revealCell(active.row, active.col))
  }, [open])

  const typeLabels = useMemo(() => new Map([...valueTypes].map(([key, type]) => [key, typeLabel(type)])), [valueTypes])

  const overlay = isMultiCell(selection) ? (
    <SelectionOverlay
      range={selectionRange(selection)}
      startIndex={input.startIndex}
      endIndex={input.endIndex}
      rowNumberWidth={input.rowNumberWidth}
      columnWidths={visibleColumns.map((column) => column.width)}
    />
  ) : null

  const columnKeys = visibleColumns.map((column) => column.key)
  const activeDisplay = activeCell === null ? null : displayIndexOf(activeCell.row)
  const layer = (
    <>
      <style>{TOOL_STYLESHEET}</style>
      {menu !== null && (
        <CellMenu
          x={menu.x}
          y={menu.y}
          onCopy={copy}
          onCopyColumnName={() => {
            const key = columnKeys[menu.col]
            if (key !== undefined) void copying.copyPlain(key, 'the column name')
          }}
          onClose={() => setMenu(null)}
        />
      )}
      {copying.status !== null && <CopyMessage status={copying.status} onCancel={copying.cancel} onDismiss={copying.dismiss} />}
      {inspector !== null && activeCell !== null && (
        <InspectorPanel
          mode={inspector}
          onModeChange={setInspector}
          columns={columnKeys}
          valueTypes={valueTypes}
          activeCol={activeCell.col}
          rowNumber={(activeDisplay ?? 0) + 1}
          row={activeDisplay === null ? undefined : controller.getRow(activeDisplay)}
          onChooseColumn={(col) => {
            navigation.setActiveCell({ row: activeCell.row, col })
            input.revealCell(activeCell.row, col)
          }}
          onCopy={(text, what) => void copying.copyPlain(text, what)}
          onClose={() => setInspector(null)}
        />
      )}
    </>
  )

  return {
    handleKeyDown,
    bodyHandlers,
    headerHandlers,
    typeLabelOf: (key) => typeLabels.get(key),
    overlay,
    panelWidth: inspector !== null && activeCell !== null ? INSPECTOR_WIDTH : 0,
    layer,
  }
}
