import { useCallback, useLayoutEffect, useRef, useState } from 'react'
import { flushSync } from 'react-dom'
import { computeScrollWindow, revealRow, scrollTopForFirstRow, scrollTopKeepingFirstRow, viewportHeightOf } from './math'
import type { ScrollMapping } from './math'

export interface VirtualScrollerOptions {
  /** The viewer's measured height; the last fallback for the viewport height. */
  containerHeight: number
  /** Display rows: data rows, or data rows plus group headers. */
  rowCount: number
  /** Changes when a new file is loaded; the scroll position then returns to the top. */
  resetKey: unknown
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
export function useVirtualScroller({ containerHeight, rowCount, resetKey }: VirtualScrollerOptions): VirtualScroller {
  const [element, setElement] = useState<HTMLElement | null>(null)
  const [scrollTop, setScrollTop] = useState(0)
  const [recordedHeight, setRecordedHeight] = useState(0)

  // Read by callbacks that outlive the render that made them.
  const elementRef = useRef<HTMLElement | null>(null)
  const mappingRef = useRef<ScrollMapping>({ rawStart: 0, scaled: false, totalHeight: 0, totalRows: 0 })
  const rowCountRef = useRef(rowCount)
  const observerRef = useRef<ResizeObserver | null>(null)

  const viewportHeight = viewportHeightOf(element?.clientHeight ?? 0, recordedHeight, containerHeight)
  const scrollWindow = computeScrollWindow(scrollTop, viewportHeight, rowCount)

  useLayoutEffect(() => {
    mappingRef.current = scrollWindow.mapping
    rowCountRef.current = rowCount
  })

  const record = useCallback((el: HTMLElement) => {
    setScrollTop(el.scrollTop)
    setRecordedHeight(el.clientHeight)
  }, [])

  // Drawn at once, inside the scroll event: the web view paints the frame
  // right after it, so the rows match the new position in that frame rather
  // than one frame later.
  const onScroll = useCallback(() => {
    const el = elementRef.current
    if (el !== null) flushSync(() => record(el))
  }, [record])

  const scrollRef = useCallback(
    (el: HTMLElement | null) => {
      observerRef.current?.disconnect()
      observerRef.current = null
      elementRef.current = el
      setElement(el)
      if (el === null) return
      record(el)
      const observer = new ResizeObserver(() => {
        const kept = scrollTopKeepingFirstRow(mappingRef.current, el.clientHeight)
        if (kept !== null) el.scrollTop = kept
        record(el)
      })
      observer.observe(el)
      observerRef.current = observer
    },
    [record],
  )

  const scrollToRow = useCallback(
    (row: number) => {
      const el = elementRef.current
      if (el === null) return
      const input = { row, rowCount: rowCountRef.current, scrollTop: el.scrollTop, clientHeight: el.clientHeight }
      revealRow(input, (top) => {
        el.scrollTop = top
        return el.scrollTop
      })
      record(el)
    },
    [record],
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
