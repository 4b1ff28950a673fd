import { HEADER_HEIGHT, MAX_CONTENT_HEIGHT, OVERSCAN, ROW_HEIGHT } from './constants'

/*
 * Scroll arithmetic. The scroll element holds the sticky header row, then a
 * body of `totalHeight`; the drawn rows sit in one block at `offsetY` in the
 * body, so the rows' viewport starts at `scrollTop` in body coordinates.
 *
 *   linear: body = rows × 32 + 32, first row = ⌊scrollTop / 32⌋
 *   scaled: body = 1,500,000, first row = scrollTop / maxScroll × maxFirst
 *           (rounded), and the block follows the scroll position so that the
 *           first row always sits exactly at the viewport's top.
 *
 * In scaled mode one pixel of scroll position stands for several rows (about
 * 7 on ten million), so the wheel and the keys do not move the position by
 * pixels: they pin a first row, and the position is set to the pixel nearest
 * it. While the position stays on that pixel, the pinned row is the first;
 * dragging the scroll bar moves it off and the mapping above applies again.
 */

/** What the size observer needs from the last render. */
export interface ScrollMapping {
  rawStart: number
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

/** Scaled mode: the row at the top for a scroll position. Math.round rounds halves upward. */
export function scaledFirstRow(scrollTop: number, maxScroll: number, maxFirst: number): number {
  const fraction = Math.min(1, Math.max(0, scrollTop / maxScroll))
  return Math.round(fraction * maxFirst)
}

/** Scaled mode: the largest first row (the last rows then fill the viewport). */
export function scaledMaxFirst(rowCount: number, clientHeight: number): number {
  return Math.max(0, rowCount - Math.floor(rowsViewportHeight(clientHeight) / ROW_HEIGHT))
}

/** Scaled mode: the scroll position whose mapping comes nearest to `first` at the top. */
export function scaledScrollTopFor(first: number, rowCount: number, clientHeight: number): number {
  const maxScroll = Math.max(1, MAX_CONTENT_HEIGHT - rowsViewportHeight(clientHeight))
  const maxFirst = Math.max(1, scaledMaxFirst(rowCount, clientHeight))
  return (Math.min(Math.max(0, first), maxFirst) / maxFirst) * maxScroll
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

/** The first row that shows `row` fully after the least move from `first`. */
export function firstRowRevealing(row: number, first: number, rowsPerView: number): number {
  if (row < first) return row
  if (row >= first + rowsPerView) return row - rowsPerView + 1
  return first
}

/** The rows to draw and where, for one render; `pinnedFirst` is the first row the wheel or keys set (scaled mode). */
export function computeScrollWindow(scrollTop: number, viewportHeight: number, rowCount: number, pinnedFirst?: number): ScrollWindow {
  const rowsHeight = rowsViewportHeight(viewportHeight)
  const visibleCount = Math.ceil(rowsHeight / ROW_HEIGHT)
  const scaled = isScaled(rowCount)
  const totalHeight = contentHeight(rowCount)
  let first: number
  if (scaled) {
    const maxScroll = Math.max(1, totalHeight - rowsHeight)
    const maxFirst = Math.max(0, rowCount - Math.floor(rowsHeight / ROW_HEIGHT))
    first = pinnedFirst === undefined ? scaledFirstRow(scrollTop, maxScroll, maxFirst) : Math.min(maxFirst, Math.max(0, pinnedFirst))
  } else {
    first = Math.floor(scrollTop / ROW_HEIGHT)
  }
  const endIndex = Math.min(rowCount, first + visibleCount + OVERSCAN)
  // A scroll position recorded before the content shrank can lie past the
  // last row until the element reports its clamped position; never start
  // beyond the end then.
  const startIndex = Math.min(endIndex, Math.max(0, first - OVERSCAN))
  const offsetY = scaled ? scrollTop - (first - startIndex) * ROW_HEIGHT : startIndex * ROW_HEIGHT
  return {
    startIndex,
    endIndex,
    visibleCount,
    totalHeight,
    offsetY,
    mapping: { rawStart: first, scaled, totalHeight, totalRows: rowCount },
  }
}

/**
 * Scaled mode, after the element's client height became `clientHeight`: the
 * scroll position that keeps the same first row at the top. Null in linear
 * mode or without rows, where the position needs no change.
 */
export function scrollTopKeepingFirstRow(mapping: ScrollMapping, clientHeight: number): number | null {
  if (!mapping.scaled || mapping.totalRows < 1) return null
  const rowsHeight = rowsViewportHeight(clientHeight)
  const maxScroll = Math.max(1, mapping.totalHeight - rowsHeight)
  const maxFirst = Math.max(1, mapping.totalRows - Math.floor(rowsHeight / ROW_HEIGHT))
  return (Math.min(mapping.rawStart, maxFirst) / maxFirst) * maxScroll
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
 * Scrolls, through `scrollTo`, the least distance that shows `row` fully;
 * leaves the position alone when it is already visible. In scaled mode the
 * element may round the position to a row above the wanted one, so the
 * position is checked once more and moved one pixel further down.
 */
export function revealRow(input: RevealInput, scrollTo: ScrollSetter): void {
  const { rowCount, scrollTop } = input
  const target = rowCount > 0 ? Math.min(rowCount - 1, Math.max(0, input.row)) : 0
  const rowsHeight = input.clientHeight - HEADER_HEIGHT
  if (!isScaled(rowCount)) {
    const top = target * ROW_HEIGHT
    const bottom = top + ROW_HEIGHT
    if (top < scrollTop) scrollTo(top)
    else if (bottom > scrollTop + rowsHeight) scrollTo(bottom - rowsHeight)
    return
  }
  const maxScroll = Math.max(1, MAX_CONTENT_HEIGHT - rowsHeight)
  const perView = Math.floor(rowsHeight / ROW_HEIGHT)
  const maxFirst = Math.max(1, rowCount - perView)
  const first = scaledFirstRow(scrollTop, maxScroll, maxFirst)
  if (target < first) {
    scrollTo((target / maxFirst) * maxScroll)
  } else if (target >= first + perView) {
    const settled = scrollTo(((target - perView + 1) / maxFirst) * maxScroll)
    if (target >= scaledFirstRow(settled, maxScroll, maxFirst) + perView) scrollTo(settled + 1)
  }
}

/** The scroll position that puts `row` at the top of the rows' viewport (as far as the content allows). */
export function scrollTopForFirstRow(row: number, rowCount: number, clientHeight: number): number {
  const target = rowCount > 0 ? Math.min(rowCount - 1, Math.max(0, row)) : 0
  if (!isScaled(rowCount)) return target * ROW_HEIGHT
  const rowsHeight = rowsViewportHeight(clientHeight)
  const maxScroll = Math.max(1, MAX_CONTENT_HEIGHT - rowsHeight)
  const maxFirst = Math.max(1, rowCount - Math.floor(rowsHeight / ROW_HEIGHT))
  return (Math.min(target, maxFirst) / maxFirst) * maxScroll
}
