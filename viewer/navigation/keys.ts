import { resolveMove } from './move'
import type { ActiveCell, NavigabilityTest, NavigationKey } from './types'

/** Rows moved by PageUp and PageDown. */
export const PAGE_ROWS = 20

/** What a key asks for, before limiting: a target, clearing, or nothing. */
export type KeyRequest =
  | { kind: 'ignore' }
  | { kind: 'stay' }
  | { kind: 'clear' }
  | { kind: 'move'; row: number; col: number }

const IGNORE: KeyRequest = { kind: 'ignore' }
const STAY: KeyRequest = { kind: 'stay' }

const ARROWS = new Set(['ArrowDown', 'ArrowUp', 'ArrowLeft', 'ArrowRight'])

export function keyRequest(event: NavigationKey, active: ActiveCell | null, rowCount: number, colCount: number): KeyRequest {
  // With no active cell only the arrows and Home act, and all start at the top
  // left (Home so that it always brings the row numbers back into view).
  if (active === null) return ARROWS.has(event.key) || event.key === 'Home' ? { kind: 'move', row: 0, col: 0 } : IGNORE
  const { row, col } = active
  const to = (r: number, c: number): KeyRequest => ({ kind: 'move', row: r, col: c })
  switch (event.key) {
    case 'ArrowDown':
      return to(row + 1, col)
    case 'ArrowUp':
      return to(row - 1, col)
    case 'ArrowRight':
      return to(row, col + 1)
    case 'ArrowLeft':
      return to(row, col - 1)
    case 'Tab':
      if (event.shiftKey) {
        if (col > 0) return to(row, col - 1)
        return row > 0 ? to(row - 1, colCount - 1) : STAY
      }
      if (col < colCount - 1) return to(row, col + 1)
      return row < rowCount - 1 ? to(row + 1, 0) : STAY
    case 'Home':
      return event.ctrlKey ? to(0, 0) : to(row, 0)
    case 'End':
      return event.ctrlKey ? to(rowCount - 1, colCount - 1) : to(row, colCount - 1)
    case 'PageDown':
      return to(row + PAGE_ROWS, col)
    case 'PageUp':
      return to(row - PAGE_ROWS, col)
    case 'Escape':
      return { kind: 'clear' }
    default:
      return IGNORE
  }
}

export interface KeyNavigation {
  /** The key is the grid's: its default action is to be suppressed (Tab included, so focus stays). */
  handled: boolean
  /** The active cell after the key. */
  next: ActiveCell | null
  /** A move happened: the cell is to be scrolled into view (also when it landed where it was). */
  moved: boolean
}

/** The outcome of one key press on the grid. */
export function navigateByKey(
  event: NavigationKey,
  active: ActiveCell | null,
  rowCount: number,
  colCount: number,
  isNavigable?: NavigabilityTest,
): KeyNavigation {
  const request = keyRequest(event, active, rowCount, colCount)
  switch (request.kind) {
    case 'ignore':
      return { handled: false, next: active, moved: false }
    case 'stay':
      return { handled: true, next: active, moved: false }
    case 'clear':
      return { handled: true, next: null, moved: false }
    case 'move': {
      const cell = resolveMove(request.row, request.col, active, rowCount, colCount, isNavigable)
      return cell === null ? { handled: true, next: active, moved: false } : { handled: true, next: cell, moved: true }
    }
  }
}
