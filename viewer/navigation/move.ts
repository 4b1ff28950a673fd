import type { ActiveCell, NavigabilityTest } from './types'

function limit(value: number, count: number): number {
  return Math.max(0, Math.min(count - 1, value))
}

function walk(from: number, step: number, rowCount: number, isNavigable: NavigabilityTest): number | null {
  for (let row = from; row >= 0 && row < rowCount; row += step) {
    if (isNavigable(row)) return row
  }
  return null
}

/**
 * The cell that a move to (row, col) lands on: both limited to the grid,
 * then, when the row holds no data row, the nearest one in the direction of
 * travel, else the nearest the other way. Null when there is none at all.
 */
export function resolveMove(
  row: number,
  col: number,
  current: ActiveCell | null,
  rowCount: number,
  colCount: number,
  isNavigable?: NavigabilityTest,
): ActiveCell | null {
  let target = limit(row, rowCount)
  const targetCol = limit(col, colCount)
  if (isNavigable !== undefined && !isNavigable(target)) {
    const step = row >= (current?.row ?? 0) ? 1 : -1
    const found = walk(target, step, rowCount, isNavigable) ?? walk(target, -step, rowCount, isNavigable)
    if (found === null) return null
    target = found
  }
  return { row: target, col: targetCol }
}
