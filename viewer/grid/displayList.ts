import type { GroupInfo } from '../pipeline'

/** One drawn line in grouped mode: a group's header, or a data row by display position. */
export type DisplayItem = { type: 'header'; groupIndex: number } | { type: 'row'; displayIndex: number }

/** Each group's header, followed by its rows when it is expanded. */
export function buildDisplayList(groups: readonly GroupInfo[]): DisplayItem[] {
  const items: DisplayItem[] = []
  groups.forEach((group, groupIndex) => {
    items.push({ type: 'header', groupIndex })
    if (!group.expanded) return
    for (const displayIndex of group.rowIndices) items.push({ type: 'row', displayIndex })
  })
  return items
}

/** Display positions of the row items among display-list entries start … end−1. */
export function rowPositionsIn(items: readonly DisplayItem[], start: number, end: number): number[] {
  const positions: number[] = []
  for (let i = Math.max(0, start); i < end && i < items.length; i++) {
    const item = items[i]
    if (item?.type === 'row') positions.push(item.displayIndex)
  }
  return positions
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
export function displayPositionOfFileRow(
  row: number,
  displayOrder: Uint32Array | null,
  displayList: readonly DisplayItem[] | null,
): number {
  const position = displayOrder === null ? row : displayOrder.indexOf(row)
  if (position === -1 || displayList === null) return position
  return displayList.findIndex((item) => item.type === 'row' && item.displayIndex === position)
}
