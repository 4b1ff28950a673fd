/*
 * React keys of the drawn rows. A row's key is its flat position minus an
 * anchor. While the window moves by a few rows the anchor stays, so rows that
 * remain drawn keep their keys (and their elements, unrendered) and only the
 * rows coming into view are made. After a long move few rows remain, and
 * making every element anew costs about four times what rewriting its texts
 * does: the anchor then moves with the window, so each element keeps its place
 * on screen and takes the row now drawn there.
 */

export interface RowKeyWindow {
  startIndex: number
  endIndex: number
  anchor: number
}

export const FIRST_KEY_WINDOW: RowKeyWindow = { startIndex: 0, endIndex: 0, anchor: 0 }

/** The key window for drawing rows startIndex … endIndex−1 after `previous`. */
export function nextRowKeyWindow(previous: RowKeyWindow, startIndex: number, endIndex: number): RowKeyWindow {
  if (previous.startIndex === startIndex && previous.endIndex === endIndex) return previous
  const drawn = endIndex - startIndex
  const kept = Math.min(endIndex, previous.endIndex) - Math.max(startIndex, previous.startIndex)
  // Elements made for a quarter of the window cost about what rewriting all of it does.
  const anchor = kept * 4 >= drawn * 3 ? previous.anchor : startIndex - (previous.startIndex - previous.anchor)
  return { startIndex, endIndex, anchor }
}
