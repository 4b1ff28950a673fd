import { memo, useRef, type DragEvent, type MouseEvent } from 'react'
import { HEADER_HEIGHT } from '../scroller'
import {
  filterDotStyle,
  groupMarkStyle,
  headerCellStyle,
  headerLabelStyle,
  headerNameBlockStyle,
  headerTypeStyle,
  leftInsertBarStyle,
  markersStyle,
  resizeHandleStyle,
  rightInsertBarStyle,
  sortArrowStyle,
  sortPriorityStyle,
} from './headerStyles'
import type { ColumnState, DragState } from './types'
import type { SortDirection } from '../pipeline'

/** Carried by the resize handle so that a click on it is not taken for a sort click. */
export const RESIZE_HANDLE_ATTRIBUTE = 'data-resize-handle'

export interface HeaderCellProps {
  column: ColumnState
  /** Position among the visible columns. */
  visibleIndex: number
  dragState: DragState
  sortDirection: SortDirection | null
  /** 1-based; shown only from 2 on. */
  sortPriority: number | null
  hasFilter: boolean
  isGrouped: boolean
  onDragStart: (key: string) => void
  /** x: pointer x from the cell's left edge; width: the cell's width. */
  onDragOver: (key: string, x: number, width: number) => void
  onDragEnd: () => void
  onResizeStart: (key: string, pointerX: number) => void
  onSortClick: (key: string) => void
  /** Pointer position in window coordinates. */
  onContextMenu: (key: string, x: number, y: number) => void
  /** The column's type label, drawn under its name: "DECIMAL(38,2)". */
  typeLabel?: string
}

/**
 * Memoised: the grid redraws on every scroll step, and a header cell's inputs
 * change only with the layout, the drag or the pipeline.
 */
export const HeaderCell = memo(function HeaderCell({
  column,
  visibleIndex,
  dragState,
  sortDirection,
  sortPriority,
  hasFilter,
  isGrouped,
  onDragStart,
  onDragOver,
  onDragEnd,
  onResizeStart,
  onSortClick,
  onContextMenu,
  typeLabel,
}: HeaderCellProps) {
  const { key, width } = column
  const isDragged = dragState.dragKey === key
  const otherDragged = dragState.dragKey !== null && !isDragged
  const showLeftBar = otherDragged && dragState.insertIndex === visibleIndex
  const showRightBar = otherDragged && dragState.insertIndex === visibleIndex + 1
  const hasMarkers = hasFilter || isGrouped || sortDirection !== null
  // A resize stopped at the 50-pixel floor can end with the pointer inside
  // the cell, where the release would make a click on the cell: not a sort.
  const pressedOnHandle = useRef(false)

  const handleDragStart = (event: DragEvent<HTMLDivElement>) => {
    event.dataTransfer.effectAllowed = 'move'
    event.dataTransfer.setData('text/plain', key)
    onDragStart(key)
  }
  const handleDragOver = (event: DragEvent<HTMLDivElement>) => {
    event.preventDefault()
    event.dataTransfer.dropEffect = 'move'
    const rect = event.currentTarget.getBoundingClientRect()
    onDragOver(key, event.clientX - rect.left, rect.width)
  }
  const handleDrop = (event: DragEvent<HTMLDivElement>) => {
    event.preventDefault()
    onDragEnd()
  }
  const handleResizeMouseDown = (event: MouseEvent<HTMLDivElement>) => {
    // Keeps the press from starting a drag of the cell or selecting text.
    event.preventDefault()
    event.stopPropagation()
    pressedOnHandle.current = true
    onResizeStart(key, event.clientX)
  }
  const handleClick = (event: MouseEvent<HTMLDivElement>) => {
    const target = event.target as Element
    if (pressedOnHandle.current || target.closest(`[${RESIZE_HANDLE_ATTRIBUTE}]`) !== null) return
    onSortClick(key)
  }
  const handleContextMenu = (event: MouseEvent<HTMLDivElement>) => {
    event.preventDefault()
    onContextMenu(key, event.clientX, event.clientY)
  }

  return (
    <div
      draggable
      title={typeLabel === undefined ? key : `${key}\n${typeLabel}`}
      data-column-key={key}
      onDragStart={handleDragStart}
      onDragOver={handleDragOver}
      onDrop={handleDrop}
      onDragEnd={onDragEnd}
      onMouseDown={() => {
        pressedOnHandle.current = false
      }}
      onClick={handleClick}
      onContextMenu={handleContextMenu}
      style={{ ...headerCellStyle, width, minWidth: width, maxWidth: width, height: HEADER_HEIGHT, opacity: isDragged ? 0.4 : 1 }}
    >
      {showLeftBar && <div data-insert-bar="left" style={leftInsertBarStyle} />}
      {showRightBar && <div data-insert-bar="right" style={rightInsertBarStyle} />}
      {typeLabel === undefined ? (
        <span style={headerLabelStyle}>{key}</span>
      ) : (
        <span style={headerNameBlockStyle}>
          <span style={headerLabelStyle}>{key}</span>
          <div data-column-type="" style={headerTypeStyle}>
            {typeLabel}
          </div>
        </span>
      )}
      {hasMarkers && (
        <span style={markersStyle}>
          {hasFilter && <span data-marker="filter" style={filterDotStyle} />}
          {isGrouped && (
            <span data-marker="group" style={groupMarkStyle}>
              ▦
            </span>
          )}
          {sortDirection !== null && (
            <span data-marker="sort" style={sortArrowStyle}>
              {sortDirection === 'asc' ? '↑' : '↓'}
              {sortPriority !== null && sortPriority > 1 && <span style={sortPriorityStyle}>{sortPriority}</span>}
            </span>
          )}
        </span>
      )}
      <div
        {...{ [RESIZE_HANDLE_ATTRIBUTE]: '' }}
        role="separator"
        aria-orientation="vertical"
        onMouseDown={handleResizeMouseDown}
        style={resizeHandleStyle}
      />
    </div>
  )
})
