/**
 * The horizontal scroll position that shows column `col` fully, or null
 * when it is in view already. Columns start after the row-number column,
 * which stays at the left edge (sticky) and so covers the columns scrolled
 * under it; a column wider than the viewport is aligned by its right edge.
 * The first column scrolls to 0, bringing everything left of it back.
 */
export function horizontalScrollFor(
  col: number,
  rowNumberWidth: number,
  columnWidths: readonly number[],
  scrollLeft: number,
  clientWidth: number,
): number | null {
  let left = rowNumberWidth
  for (let i = 0; i < col && i < columnWidths.length; i++) left += columnWidths[i] as number
  const right = left + (columnWidths[col] ?? 0)
  if (right > scrollLeft + clientWidth) return right - clientWidth
  if (left < scrollLeft + rowNumberWidth) return left - rowNumberWidth
  return null
}

/** Scrolls the element sideways so that column `col` is fully visible. */
export function scrollColumnIntoView(
  element: HTMLElement | null,
  col: number,
  rowNumberWidth: number,
  columnWidths: readonly number[],
): void {
  if (element === null) return
  const left = horizontalScrollFor(col, rowNumberWidth, columnWidths, element.scrollLeft, element.clientWidth)
  if (left !== null) element.scrollLeft = left
}
