import { useCallback, useLayoutEffect, useRef, useState } from 'react'
import { flushSync } from 'react-dom'
import { ROW_HEIGHT } from './constants'
import { computeScrollWindow, firstPixelOfRow, isScaled, revealRow, rowsViewportHeight, viewportHeightOf, wheelRows } from './math'
import { followScroll, moveToPixel, pixelRevealing, scaledRange } from './scaled'
import type { ScrollStep } from './scaled'

/** The scroll position drawn, and where scaled mode's rows sit in the body (0 in linear mode). */
interface Place {
  scrollTop: number
  offset: number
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
 * observes its size, and moves it. All arithmetic is in ./math and ./scaled.
 */
export function useVirtualScroller({ containerHeight, rowCount, resetKey, onWindowAhead }: VirtualScrollerOptions): VirtualScroller {
  const [element, setElement] = useState<HTMLElement | null>(null)
  const [place, setPlace] = useState<Place>({ scrollTop: 0, offset: 0 })
  const [recordedHeight, setRecordedHeight] = useState(0)

  // Read by callbacks that outlive the render that made them.
  const elementRef = useRef<HTMLElement | null>(null)
  const rowCountRef = useRef(rowCount)
  // The place the scroll handlers last settled on: ahead of `place` while a scroll draws nothing.
  const placeRef = useRef<Place>(place)
  const aheadRef = useRef(onWindowAhead)
  const observerRef = useRef<ResizeObserver | null>(null)
  // What the last render drew from: a scroll that would draw the same needs no render.
  const drawnRef = useRef({ startIndex: -1, endIndex: -1, offsetY: NaN, height: -1 })

  // The height the handlers and the size observer recorded: reading the element's here would make the
  // engine lay the page out in the middle of a render, and again once the render is committed.
  const viewportHeight = viewportHeightOf(recordedHeight, 0, containerHeight)
  const scaled = isScaled(rowCount)
  const scrollWindow = computeScrollWindow(place.scrollTop, viewportHeight, rowCount, scaled ? place.offset : undefined)

  useLayoutEffect(() => {
    rowCountRef.current = rowCount
    aheadRef.current = onWindowAhead
    drawnRef.current = { startIndex: scrollWindow.startIndex, endIndex: scrollWindow.endIndex, offsetY: scrollWindow.offsetY, height: recordedHeight }
  })

  // The window a place will draw, told ahead of the render.
  const tellAhead = useCallback((next: Place, clientHeight: number) => {
    const ahead = aheadRef.current
    if (ahead === undefined) return
    const window = computeScrollWindow(next.scrollTop, clientHeight, rowCountRef.current, next.offset)
    ahead(window.startIndex, window.endIndex)
  }, [])

  const draw = useCallback((el: HTMLElement, next: Place) => {
    placeRef.current = next
    setPlace(next)
    setRecordedHeight(el.clientHeight)
  }, [])

  // Puts the element where a step says and keeps the rows' offset; the element may round the position.
  const applyStep = useCallback((el: HTMLElement, step: ScrollStep): Place => {
    if (step.top !== el.scrollTop) el.scrollTop = step.top
    return { scrollTop: el.scrollTop, offset: el.scrollTop - step.pixel }
  }, [])

  // Where the element's own scroll position leaves the rows.
  const placeAfterScroll = useCallback((el: HTMLElement): Place => {
    const rows = rowCountRef.current
    const last = placeRef.current
    if (!isScaled(rows)) return { scrollTop: el.scrollTop, offset: 0 }
    if (el.clientHeight <= 0) return { scrollTop: el.scrollTop, offset: last.offset }
    const range = scaledRange(rows, rowsViewportHeight(el.clientHeight), el.clientHeight)
    return applyStep(el, followScroll(last.scrollTop, el.scrollTop, last.offset, range))
  }, [applyStep])

  // Drawn at once, inside the scroll event: the web view paints the frame
  // right after it, so the rows match the new position in that frame rather
  // than one frame later. A scroll within the drawn rows (every small move,
  // in either mode, keeps the rows where they are in the body) draws
  // nothing: the web view scrolls what it painted, as it scrolls any box.
  const onScroll = useCallback(() => {
    const el = elementRef.current
    if (el === null) return
    const next = placeAfterScroll(el)
    const drawn = drawnRef.current
    if (el.clientHeight > 0 && el.clientHeight === drawn.height) {
      const window = computeScrollWindow(next.scrollTop, el.clientHeight, rowCountRef.current, next.offset)
      if (window.startIndex === drawn.startIndex && window.endIndex === drawn.endIndex && window.offsetY === drawn.offsetY) {
        placeRef.current = next
        return
      }
    }
    if (el.clientHeight > 0) tellAhead(next, el.clientHeight)
    flushSync(() => draw(el, next))
  }, [draw, placeAfterScroll, tellAhead])

  // The first pixel where the handlers last left the rows (a render may not have followed).
  const pixelNow = useCallback((el: HTMLElement) => {
    const { scrollTop, offset } = placeRef.current
    return computeScrollWindow(scrollTop, el.clientHeight, rowCountRef.current, offset).mapping.pixel
  }, [])

  // Scaled mode: shows `pixel` first, moving the position with the rows.
  const moveRowsTo = useCallback((el: HTMLElement, pixel: number) => {
    const rows = rowCountRef.current
    const range = scaledRange(rows, rowsViewportHeight(el.clientHeight), el.clientHeight)
    const from = placeRef.current
    const next = applyStep(el, moveToPixel(from.scrollTop, from.offset, pixel, range))
    tellAhead(next, el.clientHeight)
    flushSync(() => draw(el, next))
  }, [applyStep, draw, tellAhead])

  // The wheel moves by rows in scaled mode too; the browser's own scrolling
  // would move by pixels of the scaled range, hundreds of rows a notch.
  const carryRef = useRef(0)
  const onWheel = useCallback(
    (event: WheelEvent) => {
      const el = elementRef.current
      if (el === null || !isScaled(rowCountRef.current) || event.ctrlKey) return
      if (Math.abs(event.deltaX) > Math.abs(event.deltaY) || event.shiftKey) return
      event.preventDefault()
      const perPage = Math.max(1, Math.floor(rowsViewportHeight(el.clientHeight) / ROW_HEIGHT))
      const moved = wheelRows(event.deltaY, event.deltaMode, carryRef.current, perPage)
      carryRef.current = moved.carry
      if (moved.rows !== 0) moveRowsTo(el, pixelNow(el) + moved.rows * ROW_HEIGHT)
    },
    [moveRowsTo, pixelNow],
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
      draw(el, placeAfterScroll(el))
      // Scaled mode's rows keep their place in the body as the height changes; the position may need to move back to the range.
      const observer = new ResizeObserver(() => draw(el, placeAfterScroll(el)))
      observer.observe(el)
      observerRef.current = observer
    },
    [draw, onWheel, placeAfterScroll],
  )

  const scrollToRow = useCallback(
    (row: number) => {
      const el = elementRef.current
      if (el === null) return
      const rows = rowCountRef.current
      if (isScaled(rows)) {
        const pixel = pixelNow(el)
        const next = pixelRevealing(Math.min(rows - 1, Math.max(0, row)), pixel, rowsViewportHeight(el.clientHeight))
        if (next !== pixel) moveRowsTo(el, next)
        return
      }
      const input = { row, rowCount: rows, scrollTop: el.scrollTop, clientHeight: el.clientHeight }
      revealRow(input, (top) => {
        el.scrollTop = top
        return el.scrollTop
      })
      draw(el, { scrollTop: el.scrollTop, offset: 0 })
    },
    [draw, moveRowsTo, pixelNow],
  )

  const scrollToFirstRow = useCallback(
    (row: number) => {
      const el = elementRef.current
      if (el === null) return
      const rows = rowCountRef.current
      const target = firstPixelOfRow(row, rows)
      if (isScaled(rows)) {
        moveRowsTo(el, target)
        return
      }
      el.scrollTop = target
      draw(el, { scrollTop: el.scrollTop, offset: 0 })
    },
    [draw, moveRowsTo],
  )

  // A new file starts at the top. Layout effect: the reset lands before paint.
  useLayoutEffect(() => {
    const top = { scrollTop: 0, offset: 0 }
    placeRef.current = top
    setPlace(top)
    const el = elementRef.current
    if (el !== null) el.scrollTop = 0
  }, [resetKey])

  return {
    scrollTop: place.scrollTop,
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
