import { useCallback, useLayoutEffect, useRef, useState, type CSSProperties, type ReactNode } from 'react'
import { flushSync } from 'react-dom'
import { INFO_ROW_HEIGHT, infoStyles } from './infoStyles'
import { visibleRowRange } from './virtualRange'

export interface InfoColumn<T> {
  key: string
  title: string
  width: number
  numeric?: boolean
  /** The cell's content; a plain string also becomes its tooltip. */
  render(row: T): ReactNode
}

export interface InfoTableProps<T> {
  label: string
  columns: readonly InfoColumn<T>[]
  count: number
  /** The row at an index; made only for the rows drawn. */
  rowAt(index: number): T | undefined
  onRowClick?: (index: number) => void
  selected?: number
}

/**
 * A table of fixed-height rows of which only those in view are drawn: the
 * footer of a wide file lists tens of thousands of columns. The header row
 * sticks to the top of the scroll area; the rows scroll under it both ways.
 */
export function InfoTable<T>({ label, columns, count, rowAt, onRowClick, selected }: InfoTableProps<T>) {
  const [element, setElement] = useState<HTMLDivElement | null>(null)
  const [scrollTop, setScrollTop] = useState(0)
  const [height, setHeight] = useState(0)

  useLayoutEffect(() => {
    if (element === null) return
    setHeight(element.clientHeight)
    const observer = new ResizeObserver(() => setHeight(element.clientHeight))
    observer.observe(element)
    return () => observer.disconnect()
  }, [element])

  // Drawn inside the scroll event, as the grid does, so rows match the frame that shows them.
  const onScroll = useCallback(() => {
    if (element !== null) flushSync(() => setScrollTop(element.scrollTop))
  }, [element])

  // A shorter list (another row group, a collapsed tree) may leave the position past its end.
  const maxTop = Math.max(0, count * INFO_ROW_HEIGHT + INFO_ROW_HEIGHT - height)
  const top = Math.min(scrollTop, maxTop)
  const range = visibleRowRange(top, height || 600, count, INFO_ROW_HEIGHT, INFO_ROW_HEIGHT)
  const width = columns.reduce((sum, column) => sum + column.width, 0)
  const rowStyle: CSSProperties = { ...infoStyles.row, width, minWidth: '100%' }
  const clickable = onRowClick !== undefined

  const rows: ReactNode[] = []
  for (let index = range.start; index < range.end; index++) {
    const row = rowAt(index)
    if (row === undefined) continue
    rows.push(
      <div
        key={index}
        role="row"
        data-index={index}
        aria-selected={clickable ? index === selected : undefined}
        style={{
          ...rowStyle,
          top: INFO_ROW_HEIGHT + index * INFO_ROW_HEIGHT,
          ...(clickable ? infoStyles.clickableRow : undefined),
          ...(index === selected ? infoStyles.selectedRow : undefined),
        }}
        onClick={clickable ? () => onRowClick(index) : undefined}
      >
        {columns.map((column) => {
          const content = column.render(row)
          return (
            <div
              key={column.key}
              role="cell"
              data-field={column.key}
              title={typeof content === 'string' ? content : undefined}
              style={{ ...infoStyles.cell, ...(column.numeric ? infoStyles.number : undefined), width: column.width }}
            >
              {content}
            </div>
          )
        })}
      </div>,
    )
  }

  return (
    <div ref={setElement} role="table" aria-label={label} aria-rowcount={count} style={infoStyles.listScroll} onScroll={onScroll}>
      <div style={{ position: 'relative', height: INFO_ROW_HEIGHT + count * INFO_ROW_HEIGHT, width, minWidth: '100%' }}>
        <div role="row" style={{ ...infoStyles.listHeader, width, minWidth: '100%' }}>
          {columns.map((column) => (
            <div
              key={column.key}
              role="columnheader"
              style={{
                ...infoStyles.cell,
                ...infoStyles.headerCell,
                ...(column.numeric ? infoStyles.headerNumber : undefined),
                width: column.width,
              }}
            >
              {column.title}
            </div>
          ))}
        </div>
        {rows}
      </div>
    </div>
  )
}
