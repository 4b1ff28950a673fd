import type { RowRecord } from '../access'
import { formatValue, type ValueType } from '../format'
import { toolStyles } from '../grid/toolStyles'

// Long values are cut as a cell cuts them; the value view shows them whole.
const CELL = { cell: true }

export interface RowViewProps {
  /** The visible columns in their order. */
  columns: readonly string[]
  valueTypes: ReadonlyMap<string, ValueType>
  row: RowRecord
  activeCol: number
  onChooseColumn: (col: number) => void
}

/** The active row as a list of column name → value, for tables too wide to read across. */
export function RowView({ columns, valueTypes, row, activeCol, onChooseColumn }: RowViewProps) {
  return (
    <div data-row-view="">
      {columns.map((name, col) => (
        <div
          key={name}
          data-row-view-column={name}
          style={{ ...toolStyles.rowViewItem, ...(col === activeCol ? toolStyles.treeRowChosen : {}) }}
          onClick={() => onChooseColumn(col)}
        >
          <span style={toolStyles.rowViewName} title={name}>
            {name}
          </span>
          <span style={toolStyles.rowViewValue}>{formatValue(row[name], valueTypes.get(name), CELL)}</span>
        </div>
      ))}
    </div>
  )
}
