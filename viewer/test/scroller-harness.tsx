// A bare grid built on the scroller and navigation hooks the way the grid
// view wires them, for the browser test beside it. Exposes its state as
// window.harness.

import { useRef, useState } from 'react'
import { createRoot } from 'react-dom/client'
import { scrollColumnIntoView, useCellNavigation } from '../navigation'
import { useVirtualScroller } from '../scroller'

const COLUMN_WIDTHS = [150, 150, 150, 150, 150, 150, 150, 150]
const ROW_NUMBER_WIDTH = 80

interface HarnessState {
  rowCount: number
  resetKey: number
  groupedHeaders: number[] | null
}

interface Harness {
  set(state: Partial<HarnessState>): void
  snapshot: { startIndex: number; endIndex: number; offsetY: number; totalHeight: number; scrollTop: number }
  active: { row: number; col: number } | null
  scrollToRow(row: number): void
  /** Flat positions whose top edge lies inside the rows' viewport, measured in the DOM. */
  visibleRows(): number[]
  /** Windows told ahead of their render, each with the first row drawn at the time. */
  told: { startIndex: number; endIndex: number; drawnFirst: number }[]
}

declare global {
  interface Window {
    harness: Harness
  }
}

const told: Harness['told'] = []

function Grid() {
  const [state, setState] = useState<HarnessState>({ rowCount: 1000, resetKey: 0, groupedHeaders: null })
  const scroller = useVirtualScroller({
    containerHeight: 400,
    rowCount: state.rowCount,
    resetKey: state.resetKey,
    onWindowAhead: (startIndex, endIndex) => {
      const drawnFirst = Number(document.querySelector<HTMLElement>('[data-row]')?.dataset.row ?? -1)
      told.push({ startIndex, endIndex, drawnFirst })
    },
  })
  const scrollerRef = useRef(scroller)
  scrollerRef.current = scroller
  const headers = state.groupedHeaders
  const navigation = useCellNavigation({
    onActiveCellChange: (row, col) => {
      scrollerRef.current.scrollToRow(row)
      scrollColumnIntoView(scrollerRef.current.scrollEl, col, ROW_NUMBER_WIDTH, COLUMN_WIDTHS)
    },
    isNavigable: headers === null ? undefined : (row) => row >= 0 && row < state.rowCount && !headers.includes(row),
  })

  const rows = []
  for (let i = scroller.startIndex; i < scroller.endIndex; i++) {
    rows.push(
      <div key={i} data-row={i} style={{ display: 'flex', height: 32, boxSizing: 'border-box' }}>
        <div style={{ width: ROW_NUMBER_WIDTH, flexShrink: 0 }}>{i + 1}</div>
        {COLUMN_WIDTHS.map((width, col) => (
          <div
            key={col}
            onClick={() => navigation.handleCellClick(i, col)}
            style={{ width, flexShrink: 0, background: navigation.activeCell?.row === i && navigation.activeCell.col === col ? '#eef2ff' : undefined }}
          >
            {i},{col}
          </div>
        ))}
      </div>,
    )
  }
  const width = ROW_NUMBER_WIDTH + COLUMN_WIDTHS.reduce((a, b) => a + b, 0)

  window.harness = {
    set: (next) => setState((s) => ({ ...s, ...next })),
    snapshot: {
      startIndex: scroller.startIndex,
      endIndex: scroller.endIndex,
      offsetY: scroller.offsetY,
      totalHeight: scroller.totalHeight,
      scrollTop: scroller.scrollTop,
    },
    active: navigation.activeCell,
    scrollToRow: scroller.scrollToRow,
    told,
    visibleRows: () => {
      const el = scrollerRef.current.scrollEl
      if (el === null) return []
      const top = el.getBoundingClientRect().top + 36
      const bottom = el.getBoundingClientRect().top + el.clientHeight
      return [...el.querySelectorAll<HTMLElement>('[data-row]')]
        .filter((row) => row.getBoundingClientRect().top >= top - 0.5 && row.getBoundingClientRect().bottom <= bottom + 0.5)
        .map((row) => Number(row.dataset.row))
    },
  }

  return (
    <div
      id="grid"
      tabIndex={0}
      onKeyDown={(event) => navigation.handleKeyDown(event, state.rowCount, COLUMN_WIDTHS.length)}
      style={{ height: '100%', display: 'flex', flexDirection: 'column', outline: 'none' }}
    >
      <div id="scroll" ref={scroller.scrollRef} onScroll={scroller.onScroll} style={{ overflow: 'auto', flex: 1, minHeight: 0, overflowAnchor: 'none' }}>
        <div style={{ position: 'sticky', top: 0, height: 36, width, background: '#f6f9fc', zIndex: 2 }}>header</div>
        <div style={{ height: scroller.totalHeight, width, position: 'relative' }}>
          <div style={{ position: 'absolute', top: scroller.offsetY, left: 0, right: 0 }}>{rows}</div>
        </div>
      </div>
    </div>
  )
}

const container = document.getElementById('root') as HTMLElement
createRoot(container).render(<Grid />)
