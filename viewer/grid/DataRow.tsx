import { memo } from 'react'
import type { ParquetValue } from '../../parquet/types'
import type { ColumnState } from '../columns'
import { ROW_HEIGHT } from '../scroller'
import { formatCellValue } from './formatCellValue'
import { gridStyles } from './gridStyles'
import { SkeletonBar } from './SkeletonBar'

export interface DataRowProps {
  /** Position in what the grid draws (the display-list index when grouped). */
  flatIndex: number
  /** Place of the row in the current order; shown 1-based. */
  displayIndex: number
  /** Absent while the row is not loaded. */
  row: Readonly<Record<string, ParquetValue>> | undefined
  columns: readonly ColumnState[]
  rowNumberWidth: number
  /** Visible position of the active cell when it is in this row. */
  activeCol: number | null
  onCellClick: (flatIndex: number, col: number) => void
}

const ROW_BACKGROUND = ['#ffffff', '#fafbfc'] as const

/**
 * One row of cells. Memoised: while scrolling, rows that stay on screen keep
 * their props and are not drawn again, so a scroll step costs only the rows
 * that come into view.
 */
export const DataRow = memo(function DataRow({
  flatIndex,
  displayIndex,
  row,
  columns,
  rowNumberWidth,
  activeCol,
  onCellClick,
}: DataRowProps) {
  return (
    <div
      role="row"
      aria-rowindex={displayIndex + 1}
      style={{ ...gridStyles.dataRow, height: ROW_HEIGHT, background: ROW_BACKGROUND[displayIndex % 2] }}
    >
      <div style={{ ...gridStyles.rowNumberCell, width: rowNumberWidth, minWidth: rowNumberWidth, height: ROW_HEIGHT }}>
        {displayIndex + 1}
      </div>
      {columns.map((column, col) => {
        const active = col === activeCol
        const width = column.width
        return (
          <div
            key={column.key}
            role="gridcell"
            aria-colindex={col + 1}
            aria-selected={active}
            onClick={() => onCellClick(flatIndex, col)}
            style={{
              ...gridStyles.cell,
              ...(active ? gridStyles.activeCell : undefined),
              width,
              minWidth: width,
              maxWidth: width,
              height: ROW_HEIGHT,
            }}
          >
            {row === undefined ? <SkeletonBar /> : <span style={gridStyles.cellText}>{formatCellValue(row[column.key])}</span>}
          </div>
        )
      })}
    </div>
  )
})
