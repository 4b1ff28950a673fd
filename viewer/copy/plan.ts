// What a copy covers: the display positions of the data rows in a range of
// flat grid positions (group header lines are not rows) and the cell count
// that the limit is checked against before anything is read.
import { displayPositionAt } from '../grid/displayList'
import type { DisplayList } from '../grid/displayList'

/** Most cells one copy reads and writes; past it the user is told instead. */
export const MAX_COPY_CELLS = 1_000_000

/** Display positions of the data rows among flat positions top … bottom. */
export function copyPositions(top: number, bottom: number, displayList: DisplayList | null): number[] {
  const positions: number[] = []
  for (let flat = top; flat <= bottom; flat++) {
    const position = displayPositionAt(displayList, flat)
    if (position !== null) positions.push(position)
  }
  return positions
}

/** The message for a copy over the limit, or null when it fits. */
export function overLimitMessage(rows: number, columns: number): string | null {
  const cells = rows * columns
  if (cells <= MAX_COPY_CELLS) return null
  const n = (value: number) => value.toLocaleString('en-US')
  return `The selection holds ${n(cells)} cells (${n(rows)} rows × ${n(columns)} columns); a copy takes at most ${n(MAX_COPY_CELLS)}. Select fewer rows or columns.`
}
