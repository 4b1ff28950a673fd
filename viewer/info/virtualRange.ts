// Which rows of a fixed-height list to draw for a scroll position: the rows
// in view and a few beyond each edge, so a scroll step rarely shows a gap.

export interface RowRange {
  start: number
  end: number
}

/** Rows drawn beyond each edge of the view. */
export const LIST_OVERSCAN = 8

/**
 * Rows [start, end) to draw for a list of `count` rows of `rowHeight`, seen
 * through `viewportHeight` pixels from `scrollTop`; `headerHeight` pixels of
 * sticky header cover the top of the view.
 */
export function visibleRowRange(
  scrollTop: number,
  viewportHeight: number,
  count: number,
  rowHeight: number,
  headerHeight: number,
  overscan = LIST_OVERSCAN,
): RowRange {
  if (count <= 0 || rowHeight <= 0) return { start: 0, end: 0 }
  const first = Math.floor(Math.max(0, scrollTop) / rowHeight)
  const shown = Math.ceil(Math.max(0, viewportHeight - headerHeight) / rowHeight) + 1
  const end = Math.min(count, first + shown + overscan)
  const start = Math.min(end, Math.max(0, first - overscan))
  return { start, end }
}

/** The scroll position that brings row `index` into view with the least movement. */
export function scrollTopRevealing(
  index: number,
  scrollTop: number,
  viewportHeight: number,
  rowHeight: number,
  headerHeight: number,
): number {
  const top = index * rowHeight
  const bottom = top + rowHeight
  const rowsHeight = viewportHeight - headerHeight
  if (top < scrollTop) return top
  if (bottom > scrollTop + rowsHeight) return Math.max(0, bottom - rowsHeight)
  return scrollTop
}
