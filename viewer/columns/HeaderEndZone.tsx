import type { DragEvent } from 'react'
import { endZoneStyle, leftInsertBarStyle } from './headerStyles'
import type { DragState } from './types'

export interface HeaderEndZoneProps {
  dragState: DragState
  /** Number of visible columns. */
  totalColumns: number
  onDragOverEnd: () => void
  onDragEnd: () => void
}

/** Drop target after the last header cell; present only while a column is dragged. */
export function HeaderEndZone({ dragState, totalColumns, onDragOverEnd, onDragEnd }: HeaderEndZoneProps) {
  if (dragState.dragKey === null) return null
  const handleDragOver = (event: DragEvent<HTMLDivElement>) => {
    event.preventDefault()
    event.dataTransfer.dropEffect = 'move'
    onDragOverEnd()
  }
  const handleDrop = (event: DragEvent<HTMLDivElement>) => {
    event.preventDefault()
    onDragEnd()
  }
  return (
    <div data-header-end-zone="" onDragOver={handleDragOver} onDrop={handleDrop} style={endZoneStyle}>
      {dragState.insertIndex === totalColumns && <div data-insert-bar="left" style={leftInsertBarStyle} />}
    </div>
  )
}
