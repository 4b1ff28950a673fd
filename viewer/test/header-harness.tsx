// A header row with its column menu, wired the way the grid view wires the
// column layout, the header cells and the menu to a pipeline, for the
// browser test beside it. Exposes its state as window.headerHarness.

import { useRef, useState } from 'react'
import { createRoot } from 'react-dom/client'
import { HeaderCell, HeaderEndZone, useColumnLayout, useResizeTracking } from '../columns'
import { ColumnMenu, sortsWithColumnLast, type ColumnMenuAnchor } from '../menu'
import {
  createEmptyPipeline,
  getFilter,
  getSortDirection,
  getSortPriority,
  listedValueCounts,
  removeFilter,
  setFilter,
  setSort,
  toggleGroup,
  toggleSort,
  type FilterSpec,
  type PipelineState,
  type ValueCounts,
} from '../pipeline'

const KEYS = ['alpha', 'beta', 'gamma', 'a rather long column name']
// A text "null" and a real null are two entries.
const VALUES: ValueCounts = listedValueCounts({
  values: [7n, 42, 'apple', 'banana', 'cherry', 'null', null],
  keys: [7n, 42, 'apple', 'banana', 'cherry', 'null', null],
  counts: [1, 2, 30, 4, 1200, 3, 5],
})

interface HeaderHarness {
  pipeline: PipelineState
  columns: { key: string; width: number }[]
  /** Calls of the value loader so far. */
  loads: number
  /** Delivers the values to the pending loader call. */
  deliverValues(): void
  setPipeline(pipeline: PipelineState): void
  /** Replaces the key list, as a newly opened file does. */
  setKeys(keys: string[]): void
}

declare global {
  interface Window {
    headerHarness: HeaderHarness
  }
}

function Header() {
  const [pipeline, setPipelineState] = useState<PipelineState>(createEmptyPipeline)
  // Several actions in one event compose, as the controller's actions do.
  const latest = useRef(pipeline)
  const change = (next: (p: PipelineState) => PipelineState) => {
    latest.current = next(latest.current)
    setPipelineState(latest.current)
  }
  const [anchor, setAnchor] = useState<ColumnMenuAnchor | null>(null)
  const [keys, setKeys] = useState(KEYS)
  const layout = useColumnLayout(keys)
  useResizeTracking(layout.resizeState.columnKey !== null, layout.updateResize, layout.endResize)
  const pending = useRef<((values: ValueCounts) => void) | null>(null)
  const loads = useRef(0)

  window.headerHarness = {
    pipeline,
    columns: layout.columns.map(({ key, width }) => ({ key, width })),
    get loads() {
      return loads.current
    },
    deliverValues: () => pending.current?.(VALUES),
    setPipeline: (next) => change(() => next),
    setKeys,
  }

  const rowNumberWidth = 50
  return (
    <div style={{ fontFamily: "'Plus Jakarta Sans', 'Inter', system-ui, sans-serif", fontSize: 13, color: '#0a2540' }}>
      <div id="header" style={{ display: 'flex', background: '#f6f9fc', width: rowNumberWidth + layout.totalWidth, minWidth: '100%' }}>
        <div style={{ width: rowNumberWidth, minWidth: rowNumberWidth, height: 36, flexShrink: 0, background: '#edf2f7' }} />
        {layout.visibleColumns.map((column, visibleIndex) => (
          <HeaderCell
            key={column.key}
            column={column}
            visibleIndex={visibleIndex}
            dragState={layout.dragState}
            sortDirection={getSortDirection(pipeline, column.key)}
            sortPriority={getSortPriority(pipeline, column.key)}
            hasFilter={getFilter(pipeline, column.key) !== undefined}
            isGrouped={pipeline.groups.some((g) => g.column === column.key)}
            onDragStart={layout.startDrag}
            onDragOver={layout.updateDragOver}
            onDragEnd={layout.endDrag}
            onResizeStart={layout.startResize}
            onSortClick={(key) => change((p) => toggleSort(p, key))}
            onContextMenu={(column, x, y) => setAnchor({ column, x, y })}
          />
        ))}
        <HeaderEndZone
          dragState={layout.dragState}
          totalColumns={layout.visibleColumns.length}
          onDragOverEnd={layout.updateDragOverEnd}
          onDragEnd={layout.endDrag}
        />
      </div>
      {anchor !== null && (
        <ColumnMenu
          key={`${anchor.column} ${anchor.x} ${anchor.y}`}
          column={anchor.column}
          x={anchor.x}
          y={anchor.y}
          sortDirection={getSortDirection(pipeline, anchor.column)}
          sortPriority={getSortPriority(pipeline, anchor.column)}
          activeFilter={getFilter(pipeline, anchor.column)}
          isGrouped={pipeline.groups.some((g) => g.column === anchor.column)}
          onClose={() => setAnchor(null)}
          onSortAsc={() => change((p) => setSort(p, sortsWithColumnLast(p.sorts, anchor.column, 'asc')))}
          onSortDesc={() => change((p) => setSort(p, sortsWithColumnLast(p.sorts, anchor.column, 'desc')))}
          onSortClear={() => change((p) => setSort(p, sortsWithColumnLast(p.sorts, anchor.column, null)))}
          onFilterSet={(filter: FilterSpec) => change((p) => setFilter(p, filter))}
          onFilterClear={() => change((p) => removeFilter(p, anchor.column))}
          onGroupToggle={() => change((p) => toggleGroup(p, anchor.column))}
          loadUniqueValues={() => {
            loads.current++
            return new Promise((resolve) => {
              pending.current = resolve
            })
          }}
        />
      )}
    </div>
  )
}

createRoot(document.getElementById('root') as HTMLElement).render(<Header />)
