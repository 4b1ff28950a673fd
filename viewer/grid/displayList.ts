import { groupCount } from '../pipeline'
import type { GroupList } from '../pipeline'

/** One drawn line in grouped mode: a group's header, or a data row by display position. */
export type DisplayItem = { type: 'header'; groupIndex: number } | { type: 'row'; displayIndex: number }

/**
 * The drawn lines in grouped mode: each group's header, followed by its rows
 * when it is expanded. Each group's rows are a range of the display order, so
 * the list holds only where each open group's header is drawn: expanding a
 * group of millions of rows costs no more than one of ten, and ten million
 * groups cost nothing per group.
 */
export interface DisplayList {
  readonly groups: GroupList
  /** The line of each open group's header, in the order of `groups.expanded`. */
  readonly openLines: Float64Array
  /** Lines in all. */
  readonly length: number
}

export function buildDisplayList(groups: GroupList): DisplayList {
  const { expanded } = groups
  const openLines = new Float64Array(expanded.length)
  // Before open group e: one header per group before it, and the rows of the open ones.
  let rowsBefore = 0
  for (let k = 0; k < expanded.length; k++) {
    const e = expanded[k] as number
    openLines[k] = e + rowsBefore
    rowsBefore += groupCount(groups, e)
  }
  return { groups, openLines, length: groups.length + rowsBefore }
}

/** The last index whose item is at most `target` in an ascending list (−1 when none is). */
function lastAtMost(items: ArrayLike<number>, target: number): number {
  let low = 0
  let high = items.length - 1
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
  const { groups, openLines } = list
  const k = lastAtMost(openLines, index)
  // Before the first open group, every line is a header.
  if (k < 0) return { type: 'header', groupIndex: index }
  const e = groups.expanded[k] as number
  const header = openLines[k] as number
  const count = groupCount(groups, e)
  if (index === header) return { type: 'header', groupIndex: e }
  if (index <= header + count) return { type: 'row', displayIndex: (groups.starts[e] as number) + index - header - 1 }
  // Past its rows: headers of the closed groups that follow it.
  return { type: 'header', groupIndex: e + index - header - count }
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
  const { groups } = list
  // Groups are ranges of the display order, in order: the last starting at or before it holds it.
  const g = lastAtMost(groups.starts.subarray(0, groups.length), position)
  if (g < 0 || position >= (groups.starts[g + 1] as number)) return -1
  const k = groups.expanded.indexOf(g)
  if (k < 0) return -1
  return (list.openLines[k] as number) + 1 + position - (groups.starts[g] as number)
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
  if (displayList === null) return displayOrder === null ? row : displayOrder.indexOf(row)
  if (displayOrder === null) return lineOfPosition(displayList, row)
  // Only the open groups' places are drawn: only theirs are placed (see placeRows) and searched.
  const { groups } = displayList
  for (const g of groups.expanded) {
    const start = groups.starts[g] as number
    const end = groups.starts[g + 1] as number
    groups.placeRows?.(start, end)
    const at = displayOrder.subarray(start, end).indexOf(row)
    if (at >= 0) return lineOfPosition(displayList, start + at)
  }
  return -1
}
