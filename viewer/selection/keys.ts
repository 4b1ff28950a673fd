// Keys that extend the selection: Shift with the arrows, Home, End and the
// page keys move its far corner the way the same key without Shift moves the
// active cell.
import { navigateByKey, type ActiveCell, type NavigabilityTest, type NavigationKey } from '../navigation'
import { extendSelection, type CellSelection } from './range'

const EXTENDING = new Set(['ArrowDown', 'ArrowUp', 'ArrowLeft', 'ArrowRight', 'Home', 'End', 'PageDown', 'PageUp'])

/** True for a key that extends the selection rather than moving the active cell. */
export function extendsSelection(event: NavigationKey): boolean {
  return event.shiftKey && EXTENDING.has(event.key)
}

/** The selection after an extending key, or null when the key does not extend. */
export function selectionAfterKey(
  event: NavigationKey,
  selection: CellSelection | null,
  active: ActiveCell | null,
  rowCount: number,
  colCount: number,
  isNavigable?: NavigabilityTest,
): CellSelection | null {
  if (!extendsSelection(event) || active === null) return null
  const from = selection?.focus ?? active
  const moved = navigateByKey({ key: event.key, shiftKey: false, ctrlKey: event.ctrlKey }, from, rowCount, colCount, isNavigable)
  if (moved.next === null) return null
  return extendSelection(selection, active, moved.next)
}
