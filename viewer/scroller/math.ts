import { HEADER_HEIGHT, MAX_CONTENT_HEIGHT, OVERSCAN, ROW_HEIGHT } from './constants'
import { jumpPixel, pixelRevealing, scaledRange } from './scaled'

/*
 * Scroll arithmetic. The scroll element holds the sticky header row, then a
 * body of `totalHeight`; the drawn rows sit in one block at `offsetY` in the
 * body, so the rows' viewport starts at `scrollTop` in body coordinates.
 *
 *   linear: body = rows × 32 + 32, first pixel = scrollTop
 *   scaled: body = 1,500,000, first pixel = scrollTop − offset, where the
 *           offset follows small moves and is set anew on jumps (./scaled)
 *
 * The first pixel is the rows' own pixel at the viewport's top: row
 * ⌊pixel / 32⌋ is the first, cut by pixel mod 32 at the top.
 */

/** What the scroll handlers need from the last render. */
export interface ScrollMapping {
  /** The first pixel drawn (see above). */
  pixel: number
  scaled: boolean
  totalHeight: number
  totalRows: number
}

export interface ScrollWindow {
  startIndex: number
  endIndex: number
  visibleCount: number
  totalHeight: number
  offsetY: number
  mapping: ScrollMapping
}

/** The element's client height, else the last one recorded, else the container's. */
export function viewportHeightOf(clientHeight: number, recordedHeight: number, containerHeight: number): number {
  if (clientHeight > 0) return clientHeight
  if (recordedHeight > 0) return recordedHeight
  return containerHeight
}

/** Height left for rows under the header, never below 1. */
export function rowsViewportHeight(viewportHeight: number): number {
  return Math.max(1, viewportHeight - HEADER_HEIGHT)
}

export function isScaled(rowCount: number): boolean {
  return rowCount * ROW_HEIGHT > MAX_CONTENT_HEIGHT
}

export function contentHeight(rowCount: number): number {
  // One empty row's height below the last row in linear mode.
  return isScaled(rowCount) ? MAX_CONTENT_HEIGHT : rowCount * ROW_HEIGHT + ROW_HEIGHT
}

/**
 * Rows one wheel event moves, from its delta: pixels at a row's height each
 * (a notch of 100 pixels is 3 rows, as in a page of text), lines one row
 * each, pages a viewport each. `carry` is the part of a row left over from
 * earlier events, so a trackpad's many small deltas add up.
 */
export function wheelRows(deltaY: number, deltaMode: number, carry: number, rowsPerPage: number): { rows: number; carry: number } {
  const exact = carry + (deltaMode === 1 ? deltaY : deltaMode === 2 ? deltaY * rowsPerPage : deltaY / ROW_HEIGHT)
  const rows = Math.trunc(exact)
  return { rows, carry: exact - rows }
}

/**
 * The rows to draw and where, for one render. `offset` is where scaled
 * mode's rows sit in the body (./scaled); without one, the scroll position
 * is read as a jump.
 */
export function computeScrollWindow(scrollTop: number, viewportHeight: number, rowCount: number, offset?: number): ScrollWindow {
  const rowsHeight = rowsViewportHeight(viewportHeight)
  const visibleCount = Math.ceil(rowsHeight / ROW_HEIGHT)
  const scaled = isScaled(rowCount)
  const totalHeight = contentHeight(rowCount)
  let pixel = scrollTop
  if (scaled) {
    const range = scaledRange(rowCount, rowsHeight, viewportHeight)
    pixel = offset === undefined ? jumpPixel(scrollTop, range) : Math.min(range.maxPixel, Math.max(0, scrollTop - offset))
  }
  const first = Math.floor(pixel / ROW_HEIGHT)
  // Rows below the body and the viewport are not drawn: the web view would lengthen the scroll range for them.
  const bodyEnd = Math.ceil((Math.max(totalHeight, scrollTop + rowsHeight) - (scrollTop - pixel)) / ROW_HEIGHT)
  const endIndex = Math.max(0, Math.min(rowCount, first + visibleCount + OVERSCAN, bodyEnd))
  // A scroll position recorded before the content shrank can lie past the
  // last row until the element reports its clamped position; never start
  // beyond the end then.
  const startIndex = Math.min(endIndex, Math.max(0, first - OVERSCAN))
  return {
    startIndex,
    endIndex,
    visibleCount,
    totalHeight,
    offsetY: scrollTop - pixel + startIndex * ROW_HEIGHT,
    mapping: { pixel, scaled, totalHeight, totalRows: rowCount },
  }
}

/** Sets the element's scroll position and returns the one it settled on (it may round). */
export type ScrollSetter = (scrollTop: number) => number

export interface RevealInput {
  row: number
  rowCount: number
  scrollTop: number
  clientHeight: number
}

/**
 * Linear mode: scrolls, through `scrollTo`, the least distance that shows
 * `row` fully; leaves the position alone when it is already visible.
 */
export function revealRow(input: RevealInput, scrollTo: ScrollSetter): void {
  const target = input.rowCount > 0 ? Math.min(input.rowCount - 1, Math.max(0, input.row)) : 0
  const next = pixelRevealing(target, input.scrollTop, input.clientHeight - HEADER_HEIGHT)
  if (next !== input.scrollTop) scrollTo(next)
}

/** The first pixel that puts `row` at the top of the rows' viewport (clamped to the rows there are). */
export function firstPixelOfRow(row: number, rowCount: number): number {
  return Math.min(Math.max(0, rowCount - 1), Math.max(0, row)) * ROW_HEIGHT
}
