import { useCallback, useLayoutEffect, useRef, useState } from 'react'
import { navigateByKey } from './keys'
import type { ActiveCell, NavigabilityTest, NavigationKey } from './types'

export interface CellNavigationOptions {
  /** Called after every keyboard move with the new cell: the grid's scroll-into-view. */
  onActiveCellChange?: (row: number, col: number) => void
  /** Grouped mode only: true for positions holding a data row. */
  isNavigable?: NavigabilityTest
}

/** A key event as the grid receives it. */
export interface NavigationKeyEvent extends NavigationKey {
  preventDefault(): void
}

export interface CellNavigation {
  activeCell: ActiveCell | null
  setActiveCell: (cell: ActiveCell | null) => void
  /** rowCount: the grid's display count; colCount: the visible columns. */
  handleKeyDown: (event: NavigationKeyEvent, rowCount: number, colCount: number) => void
  /** A click on a data cell: exactly that cell, no header skipping, no scrolling. */
  handleCellClick: (row: number, col: number) => void
}

export function useCellNavigation({ onActiveCellChange, isNavigable }: CellNavigationOptions = {}): CellNavigation {
  const [activeCell, setActiveCellState] = useState<ActiveCell | null>(null)
  // The latest cell, so that several keys handled before a render compose.
  const activeRef = useRef<ActiveCell | null>(null)
  const inputsRef = useRef({ onActiveCellChange, isNavigable })

  useLayoutEffect(() => {
    inputsRef.current = { onActiveCellChange, isNavigable }
  })

  const setActiveCell = useCallback((cell: ActiveCell | null) => {
    activeRef.current = cell
    setActiveCellState(cell)
  }, [])

  const handleKeyDown = useCallback(
    (event: NavigationKeyEvent, rowCount: number, colCount: number) => {
      const { onActiveCellChange: onChange, isNavigable: navigable } = inputsRef.current
      const result = navigateByKey(event, activeRef.current, rowCount, colCount, navigable)
      if (!result.handled) return
      event.preventDefault()
      if (result.next !== activeRef.current) setActiveCell(result.next)
      if (result.moved && result.next !== null) onChange?.(result.next.row, result.next.col)
    },
    [setActiveCell],
  )

  const handleCellClick = useCallback((row: number, col: number) => setActiveCell({ row, col }), [setActiveCell])

  return { activeCell, setActiveCell, handleKeyDown, handleCellClick }
}
