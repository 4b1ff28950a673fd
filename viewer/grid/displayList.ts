import type { GroupInfo } from '../pipeline'

/** One drawn line in grouped mode: a group's header, or a data row by display position. */
export type DisplayItem = { type: 'header'; groupIndex: number } | { type: 'row'; displayIndex: number }

/**
 * The drawn lines in grouped mode: each group's header, followed by its rows
 * when it is expanded. Each group's rows are a range of the display order, so
 * the list holds where each header is drawn and nothing per row: expanding a
 * group of millions of rows costs no more than one of ten.
 */
export interface DisplayList {
  readonly groups: readonly GroupInfo[]
  /** The line of each group's header, ascending. */
  readonly headers: Uint32Array
  /** Lines in all. */
  readonly length: number
}

export function buildDisplayList(groups: readonly GroupInfo[]): DisplayList {
  const headers = new Uint32Array(groups.length)
  let line = 0
  for (let g = 0; g < groups.length; g++) {
    headers[g] = line
    const group = groups[g] as GroupInfo
    line += group.expanded ? group.count + 1 : 1
  }
  return { groups, headers, length: line }
}

/** The last index whose item is at most `target` in an ascending list (−1 when none is). */
function lastAtMost(items: ArrayLike<number>, count: number, target: number): number {
  let low = 0
  let high = count - 1
  while (low <= high) {
    const mid = (low + high) >>> 1
    if ((items[mid] as number) <= target) low = mid + 1
    else high = mid - 1
  }
  return high
}

/** The line at `index`; undefined past the end. */
export function displayItemAt(list: DisplayList, index: number): DisplayItem | undefined {
  if (index < 0 || index >= list.length) return undefined
  const groupIndex = lastAtMost(list.headers, list.headers.length, index)
  const header = list.headers[groupIndex] as number
  if (index === header) return { type: 'header', groupIndex }
  return { type: 'row', displayIndex: (list.groups[groupIndex] as GroupInfo).start + index - header - 1 }
}

/** The display position drawn at `index`, or null when that line is a header (or past the end). */
export function displayPositionAt(list: DisplayList | null, index: number): number | null {
  if (list === null) return index
  const item = displayItemAt(list, index)
  return item?.type === 'row' ? item.displayIndex : null
}

/** Display positions of the row items among display-list entries start … end−1. */
export function rowPositionsIn(list: DisplayList, start: number, end: number): number[] {
  const positions: number[] = []
  for (let i = Math.max(0, start); i < end && i < list.length; i++) {
    const position = displayPositionAt(list, i)
    if (position !== null) positions.push(position)
  }
  return positions
}

/** The line that draws display position `position`; −1 when its group is collapsed. */
export function lineOfPosition(list: DisplayList, position: number): number {
  // Groups are ranges of the display order, in order: the last starting at or before it holds it.
  const { groups } = list
  let low = 0
  let high = groups.length - 1
  while (low <= high) {
    const mid = (low + high) >>> 1
    if ((groups[mid] as GroupInfo).start <= position) low = mid + 1
    else high = mid - 1
  }
  const group = groups[high]
  if (group === undefined || !group.expanded || position >= group.start + group.count) return -1
  return (list.headers[high] as number) + 1 + position - group.start
}

/** Width of the row-number column: room for the digits of the row count, at least 50 pixels. */
export function rowNumberWidth(rowCount: number): number {
  const digits = String(Math.max(0, Math.trunc(rowCount))).length
  return Math.max(50, digits * 9 + 24)
}

/**
 * Where file row `row` is drawn: its display position (its display-list
 * index when grouped); -1 when it is not drawn (filtered out, or in a
 * collapsed group).
 */
export function displayPositionOfFileRow(row: number, displayOrder: Uint32Array | null, displayList: DisplayList | null): number {
  const position = displayOrder === null ? row : displayOrder.indexOf(row)
  if (position === -1 || displayList === null) return position
  return lineOfPosition(displayList, position)
}
