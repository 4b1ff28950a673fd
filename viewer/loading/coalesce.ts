import { COALESCE_GAP } from './types'

/** One read: rows start … end−1, of which only `needed` are kept. */
export interface RowRange {
  start: number
  end: number
  needed: Set<number>
}

/** Groups ascending distinct row indices into ranges, joining an index when it is ≤ end + 200. */
export function coalesceRows(sorted: ArrayLike<number>): RowRange[] {
  const ranges: RowRange[] = []
  let current: RowRange | undefined
  for (let i = 0; i < sorted.length; i++) {
    const row = sorted[i] as number
    if (current !== undefined && row <= current.end + COALESCE_GAP) {
      current.end = row + 1
      current.needed.add(row)
    } else {
      current = { start: row, end: row + 1, needed: new Set([row]) }
      ranges.push(current)
    }
  }
  return ranges
}
