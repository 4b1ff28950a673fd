import type { ParquetValue } from '../../parquet/types'
import type { ValueType } from '../format'
import { valueKey } from '../pipeline'
import { colour } from '../theme'
import {
  applyButtonStyle,
  checkBoxStyle,
  filterPanelStyle,
  linkButtonStyle,
  linkRowStyle,
  loadingLineStyle,
  searchBoxStyle,
  valueLabelStyle,
  valueLineStyle,
  valueListStyle,
} from './menuStyles'
import { matchingValueIndices, valueLabel } from './selection'

export interface FilterPanelProps {
  /** Null until the value list has arrived. */
  values: readonly ParquetValue[] | null
  /** The column's type, by which the values are written. */
  valueType?: ValueType
  /** Why the values could not be read; shown in place of the list. */
  valuesError?: string | null
  /** Keys (valueKey) of the checked values. */
  selection: ReadonlySet<string>
  search: string
  onSearchChange: (search: string) => void
  onSelectAll: () => void
  onSelectNone: () => void
  onToggleValue: (key: string) => void
  onApply: () => void
}

/** The searchable value list with check boxes from which an "in" filter is built. */
export function FilterPanel({
  values,
  valueType,
  valuesError,
  selection,
  search,
  onSearchChange,
  onSelectAll,
  onSelectNone,
  onToggleValue,
  onApply,
}: FilterPanelProps) {
  return (
    <div style={filterPanelStyle}>
      <input
        type="text"
        autoFocus
        placeholder="Search values..."
        value={search}
        onChange={(event) => onSearchChange(event.target.value)}
        style={searchBoxStyle}
      />
      <div style={linkRowStyle}>
        <button type="button" onClick={onSelectAll} style={linkButtonStyle}>
          Select all
        </button>
        <button type="button" onClick={onSelectNone} style={linkButtonStyle}>
          Select none
        </button>
      </div>
      <div data-value-list="" style={valueListStyle}>
        {values === null && valuesError ? (
          <div role="alert" style={{ ...loadingLineStyle, color: colour.error }}>
            Could not read values: {valuesError}
          </div>
        ) : values === null ? (
          <div style={loadingLineStyle}>Loading values...</div>
        ) : (
          matchingValueIndices(values, search, valueType).map((index) => {
            const value = values[index]
            const key = valueKey(value)
            return (
              <label key={index} style={valueLineStyle}>
                <input type="checkbox" checked={selection.has(key)} onChange={() => onToggleValue(key)} style={checkBoxStyle} />
                <span style={valueLabelStyle}>{valueLabel(value, valueType)}</span>
              </label>
            )
          })
        )}
      </div>
      <button type="button" onClick={onApply} style={applyButtonStyle}>
        Apply filter
      </button>
    </div>
  )
}
