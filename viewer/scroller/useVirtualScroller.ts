import { useCallback, useLayoutEffect, useRef, useState } from 'react'
import { flushSync } from 'react-dom'
import { ROW_HEIGHT } from './constants'
import {
  computeScrollWindow,
  firstRowRevealing,
  revealRow,
  rowsViewportHeight,
  scaledMaxFirst,
  scaledScrollTopFor,
  scrollTopForFirstRow,
  scrollTopKeepingFirstRow,
  viewportHeightOf,
  wheelRows,
} from './math'
import type { ScrollMapping } from './math'

/** A first row set by the wheel or the keys, valid while the position stays on its pixel. */
interface Pin {
  scrollTop: number
  first: number
}

export interface VirtualScrollerOptions {
  /** The viewer's measured height; the last fallback for the viewport height. */
  containerHeight: number
  /** Display rows: data rows, or data rows plus group headers. */
  rowCount: number
  /** Changes when a new file is loaded; the scroll position then returns to the top. */
  resetKey: unknown
  /**
   * Told the rows a scroll is about to draw, before they are drawn: their
   * reads start then rather than after the placeholder rows are laid out and painted.
   */
  onWindowAhead?: (startIndex: number, endIndex: number) => void
}

export interface VirtualScroller {
  scrollTop: number
  startIndex: number
  endIndex: number
  visibleCount: number
  totalHeight: number
  offsetY: number
  /** For the scroll element's scroll events. */
  onScroll: () => void
  /** Scrolls the least distance that shows the display row fully. */
  scrollToRow: (row: number) => void
  /** Scrolls so that the display row is the first one shown. */
  scrollToFirstRow: (row: number) => void
  /** Ref callback for the scroll element; stable across renders. Detaching (null) stops the size observer. */
  scrollRef: (element: HTMLElement | null) => void
  scrollEl: HTMLElement | null
}

/**
 * The DOM side of the scroller: reads the element's position and height,
 * observes its size, and moves it. All arithmetic is in ./math.
 */
export function useVirtualScroller({ containerHeight, rowCount, resetKey, onWindowAhead }: VirtualScrollerOptions): VirtualScroller {
  const [element, setElement] = useState<HTMLElement | null>(null)
  const [scrollTop, setScrollTop] = useState(0)
  const [recordedHeight, setRecordedHeight] = useState(0)
  const [pin, setPin] = useState<Pin | null>(null)

  // Read by callbacks that outlive the render that made them.
  const elementRef = useRef<HTMLElement | null>(null)
  const mappingRef = useRef<ScrollMapping>({ rawStart: 0, scaled: false, totalHeight: 0, totalRows: 0 })
  const rowCountRef = useRef(rowCount)
  const pinRef = useRef<Pin | null>(null)
  const aheadRef = useRef(onWindowAhead)
  const observerRef = useRef<ResizeObserver | null>(null)
  // What the last render drew from: a scroll that would draw the same needs no render.
  const drawnRef = useRef({ startIndex: -1, endIndex: -1, offsetY: NaN, height: -1 })

  const viewportHeight = viewportHeightOf(element?.clientHeight ?? 0, recordedHeight, containerHeight)
  const pinnedFirst = pin !== null && pin.scrollTop === scrollTop ? pin.first : undefined
  const scrollWindow = computeScrollWindow(scrollTop, viewportHeight, rowCount, pinnedFirst)

  useLayoutEffect(() => {
    mappingRef.current = scrollWindow.mapping
    rowCountRef.current = rowCount
    pinRef.current = pin
    aheadRef.current = onWindowAhead
    drawnRef.current = { startIndex: scrollWindow.startIndex, endIndex: scrollWindow.endIndex, offsetY: scrollWindow.offsetY, height: recordedHeight }
  })

  // The window a scroll position will draw, told ahead of the render.
  const tellAhead = useCallback((scrollTop: number, clientHeight: number, pinned: Pin | null) => {
    const ahead = aheadRef.current
    if (ahead === undefined) return
    const first = pinned !== null && pinned.scrollTop === scrollTop ? pinned.first : undefined
    const next = computeScrollWindow(scrollTop, clientHeight, rowCountRef.current, first)
    ahead(next.startIndex, next.endIndex)
  }, [])

  const record = useCallback((el: HTMLElement) => {
    setScrollTop(el.scrollTop)
    setRecordedHeight(el.clientHeight)
  }, [])

  // Drawn at once, inside the scroll event: the web view paints the frame
  // right after it, so the rows match the new position in that frame rather
  // than one frame later. A scroll within the drawn rows (every pixel of a
  // small table moves them by a pixel, and the rows stay) draws nothing: the
  // web view scrolls what it painted, as it scrolls any box.
  const onScroll = useCallback(() => {
    const el = elementRef.current
    if (el === null) return
    const drawn = drawnRef.current
    if (el.clientHeight > 0 && el.clientHeight === drawn.height) {
      const pinned = pinRef.current
      const first = pinned !== null && pinned.scrollTop === el.scrollTop ? pinned.first : undefined
      const next = computeScrollWindow(el.scrollTop, el.clientHeight, rowCountRef.current, first)
      if (next.startIndex === drawn.startIndex && next.endIndex === drawn.endIndex && next.offsetY === drawn.offsetY) return
    }
    if (el.clientHeight > 0) tellAhead(el.scrollTop, el.clientHeight, pinRef.current)
    flushSync(() => record(el))
  }, [record, tellAhead])

  // Scaled mode: shows `first` at the top, on the pixel nearest it.
  const pinFirstRow = useCallback((el: HTMLElement, first: number) => {
    const rows = rowCountRef.current
    const clamped = Math.min(scaledMaxFirst(rows, el.clientHeight), Math.max(0, first))
    el.scrollTop = scaledScrollTopFor(clamped, rows, el.clientHeight)
    const settled = el.scrollTop
    tellAhead(settled, el.clientHeight, { scrollTop: settled, first: clamped })
    flushSync(() => {
      setPin({ scrollTop: settled, first: clamped })
      setScrollTop(settled)
    })
  }, [tellAhead])

  // The wheel moves by rows in scaled mode too; the browser's own scrolling
  // would move by pixels of the scaled range, hundreds of rows a notch.
  const carryRef = useRef(0)
  const onWheel = useCallback(
    (event: WheelEvent) => {
      const el = elementRef.current
      if (el === null || !mappingRef.current.scaled || event.ctrlKey) return
      if (Math.abs(event.deltaX) > Math.abs(event.deltaY) || event.shiftKey) return
      event.preventDefault()
      const perPage = Math.max(1, Math.floor(rowsViewportHeight(el.clientHeight) / ROW_HEIGHT))
      const moved = wheelRows(event.deltaY, event.deltaMode, carryRef.current, perPage)
      carryRef.current = moved.carry
      if (moved.rows !== 0) pinFirstRow(el, mappingRef.current.rawStart + moved.rows)
    },
    [pinFirstRow],
  )

  const scrollRef = useCallback(
    (el: HTMLElement | null) => {
      observerRef.current?.disconnect()
      observerRef.current = null
      elementRef.current?.removeEventListener('wheel', onWheel)
      elementRef.current = el
      setElement(el)
      if (el === null) return
      el.addEventListener('wheel', onWheel, { passive: false })
      record(el)
      const observer = new ResizeObserver(() => {
        const kept = scrollTopKeepingFirstRow(mappingRef.current, el.clientHeight)
        if (kept !== null) el.scrollTop = kept
        record(el)
      })
      observer.observe(el)
      observerRef.current = observer
    },
    [record, onWheel],
  )

  const scrollToRow = useCallback(
    (row: number) => {
      const el = elementRef.current
      if (el === null) return
      if (mappingRef.current.scaled) {
        const perView = Math.max(1, Math.floor(rowsViewportHeight(el.clientHeight) / ROW_HEIGHT))
        const first = mappingRef.current.rawStart
        const next = firstRowRevealing(Math.min(rowCountRef.current - 1, Math.max(0, row)), first, perView)
        if (next !== first) pinFirstRow(el, next)
        return
      }
      const input = { row, rowCount: rowCountRef.current, scrollTop: el.scrollTop, clientHeight: el.clientHeight }
      revealRow(input, (top) => {
        el.scrollTop = top
        return el.scrollTop
      })
      record(el)
    },
    [record, pinFirstRow],
  )

  const scrollToFirstRow = useCallback(
    (row: number) => {
      const el = elementRef.current
      if (el === null) return
      el.scrollTop = scrollTopForFirstRow(row, rowCountRef.current, el.clientHeight)
      record(el)
    },
    [record],
  )

  // A new file starts at the top. Layout effect: the reset lands before paint.
  useLayoutEffect(() => {
    setScrollTop(0)
    setPin(null)
    const el = elementRef.current
    if (el !== null) el.scrollTop = 0
  }, [resetKey])

  return {
    scrollTop,
    startIndex: scrollWindow.startIndex,
    endIndex: scrollWindow.endIndex,
    visibleCount: scrollWindow.visibleCount,
    totalHeight: scrollWindow.totalHeight,
    offsetY: scrollWindow.offsetY,
    onScroll,
    scrollToRow,
    scrollToFirstRow,
    scrollRef,
    scrollEl: element,
  }
}
