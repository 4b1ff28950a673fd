import { memo } from 'react'
import type { ParquetValue } from '../../parquet/types'
import type { ColumnState } from '../columns'
import { formatValue, isNumericType, type ValueType } from '../format'
import { columnClass, rowClasses } from './gridStyles'

const CELL = { cell: true }

export interface DataRowProps {
  /** Position in what the grid draws (the display-list index when grouped). */
  flatIndex: number
  /** Place of the row in the current order; shown 1-based. */
  displayIndex: number
  /** False while a grouped row's place is not yet known: its number is drawn as a bar, like its cells. */
  numberKnown?: boolean
  /** Absent while the row is not loaded. */
  row: Readonly<Record<string, ParquetValue>> | undefined
  /** Set when the row could not be read: the line to show across its cells ('' on the failed rows after the first). */
  failure?: string
  columns: readonly ColumnState[]
  /** Each column's type by key: cells are written by it, and numbers sit right-aligned. */
  valueTypes: ReadonlyMap<string, ValueType>
  /** Visible position of the active cell when it is in this row. */
  activeCol: number | null
  onCellClick: (flatIndex: number, col: number) => void
}

/**
 * One row of cells. Memoised: while scrolling, rows that stay on screen keep
 * their props and are not drawn again, so a scroll step costs only the rows
 * that come into view. Styles, widths included, come from the grid's style
 * sheets: no inline style is set per cell.
 * One click handler per row finds the cell clicked.
 */
export const DataRow = memo(function DataRow({
  flatIndex,
  displayIndex,
  numberKnown = true,
  row,
  failure,
  columns,
  valueTypes,
  activeCol,
  onCellClick,
}: DataRowProps) {
  if (row === undefined && failure !== undefined) {
    const width = columns.reduce((sum, column) => sum + column.width, 0)
    return (
      <div role="row" aria-rowindex={displayIndex + 1} className={rowClasses.row}>
        <div className={rowClasses.rowNumber}>{displayIndex + 1}</div>
        <div role={failure === '' ? undefined : 'alert'} className={rowClasses.failure} style={{ minWidth: width }}>
          {failure}
        </div>
      </div>
    )
  }
  return (
    <div
      role="row"
      aria-rowindex={displayIndex + 1}
      data-flat-row={flatIndex}
      className={displayIndex % 2 === 1 ? `${rowClasses.row} ${rowClasses.oddRow}` : rowClasses.row}
      onClick={(event) => {
        const cell = (event.target as Element).closest('[aria-colindex]')
        if (cell !== null && event.currentTarget.contains(cell)) onCellClick(flatIndex, Number(cell.getAttribute('aria-colindex')) - 1)
      }}
    >
      <div className={rowClasses.rowNumber}>{numberKnown ? displayIndex + 1 : <span data-skeleton="" className={rowClasses.skeleton} />}</div>
      {columns.map((column, col) => {
        const active = col === activeCol
        const type = valueTypes.get(column.key)
        let className = `${rowClasses.cell} ${columnClass(col)}`
        if (active) className += ` ${rowClasses.activeCell}`
        if (type !== undefined && isNumericType(type)) className += ` ${rowClasses.numericCell}`
        return (
          <div key={column.key} role="gridcell" aria-colindex={col + 1} aria-selected={active} className={className}>
            {/* One span either way: a cell going from bar to text (or back) keeps its element and changes its class and text. */}
            {row === undefined ? (
              <span data-skeleton="" className={rowClasses.skeleton} />
            ) : (
              <span className={rowClasses.cellText}>{formatValue(row[column.key], type, CELL)}</span>
            )}
          </div>
        )
      })}
    </div>
  )
})
