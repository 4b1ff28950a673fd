import type { CSSProperties } from 'react'
import { ROW_HEIGHT } from '../scroller'
import { toolStyles } from '../grid/toolStyles'
import type { CellRange } from './range'

export interface SelectionOverlayProps {
  range: CellRange
  /** The drawn window of flat positions, start … end−1; the overlay sits in the block that holds them. */
  startIndex: number
  endIndex: number
  rowNumberWidth: number
  columnWidths: readonly number[]
}

/**
 * The selection as one tinted rectangle over the drawn rows, cut to the
 * drawn window (its border is left off where the range goes on beyond it).
 */
export function SelectionOverlay({ range, startIndex, endIndex, rowNumberWidth, columnWidths }: SelectionOverlayProps) {
  const top = Math.max(range.top, startIndex)
  const bottom = Math.min(range.bottom, endIndex - 1)
  if (bottom < top) return null
  let left = rowNumberWidth
  for (let c = 0; c < range.left; c++) left += columnWidths[c] ?? 0
  let width = 0
  for (let c = range.left; c <= range.right; c++) width += columnWidths[c] ?? 0
  const style: CSSProperties = {
    ...toolStyles.selection,
    top: (top - startIndex) * ROW_HEIGHT,
    height: (bottom - top + 1) * ROW_HEIGHT,
    left,
    width,
    ...(top > range.top ? { borderTopStyle: 'none' } : {}),
    ...(bottom < range.bottom ? { borderBottomStyle: 'none' } : {}),
  }
  return <div data-selection="" style={style} />
}
