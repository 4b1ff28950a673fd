import type { ValueType } from '../format'
import { colour } from '../theme'
import type { FilterKey, ValueCounts } from '../pipeline'
import { formatCount } from '../grid/formatCount'
import {
  applyButtonStyle,
  checkBoxStyle,
  countStyle,
  filterPanelStyle,
  linkButtonStyle,
  linkRowStyle,
  loadingLineStyle,
  nullLabelStyle,
  searchBoxStyle,
  summaryLineStyle,
  valueLabelStyle,
  valueLineStyle,
  valueListStyle,
} from './menuStyles'
import { isSelected, valueLabel, type ValueSelection } from './selection'
import type { ValueSearch } from './useValueSearch'
import { ValueList } from './ValueList'

export interface FilterPanelProps {
  /** Null until the value list has arrived; read entry by entry, never as arrays (see ValueCounts). */
  list: ValueCounts | null
  /** The column's type, by which the values are written. */
  valueType?: ValueType
  /** Why the values could not be read; shown in place of the list. */
  valuesError?: string | null
  selection: ValueSelection
  search: string
  /** The values matching the search (see useValueSearch). */
  found: ValueSearch
  onSearchChange: (search: string) => void
  /** Checks (or unchecks) every value, or every value found while searching. */
  onSelectAll: () => void
  onSelectNone: () => void
  /** Toggles the value of the list's entry `at`, whose key is `key`. */
  onToggleValue: (key: FilterKey, at: number) => void
  onApply: () => void
  /** While "Apply filter" works out a long selection. */
  applying?: boolean
}

/** The searchable list of every value with its count, with check boxes, from which a value filter is built. */
export function FilterPanel({ list, valueType, valuesError, selection, search, found, onSearchChange, onSelectAll, onSelectNone, onToggleValue, onApply, applying = false }: FilterPanelProps) {
  const matches = found.matches
  const shown = list === null ? 0 : matches === null ? list.size : matches.length
  const line = (index: number) => {
    if (list === null) return null
    const at = matches === null ? index : (matches[index] as number)
    const value = list.valueAt(at)
    const key = list.keyAt(at)
    const isNull = value === null || value === undefined
    return (
      <label style={valueLineStyle} data-value-line="">
        <input type="checkbox" checked={isSelected(selection, key, at)} onChange={() => onToggleValue(key, at)} style={checkBoxStyle} />
        <span style={isNull ? { ...valueLabelStyle, ...nullLabelStyle } : valueLabelStyle} title={isNull ? 'null (no value)' : undefined}>
          {valueLabel(value, valueType)}
        </span>
        <span style={countStyle} data-value-count="">
          {formatCount(list.countAt(at))}
        </span>
      </label>
    )
  }
  let summary = ''
  if (list !== null) {
    const total = formatCount(list.size)
    summary = matches === null ? `${total} values` : `${formatCount(matches.length)} of ${total} values match`
    if (found.searched !== null) summary += ` (searched ${formatCount(found.searched)})`
  }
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
        {list === null && valuesError ? (
          <div role="alert" style={{ ...loadingLineStyle, color: colour.error }}>
            Could not read values: {valuesError}
          </div>
        ) : list === null ? (
          <div style={loadingLineStyle}>Loading values...</div>
        ) : (
          <ValueList count={shown} line={line} resetKey={matches} />
        )}
      </div>
      {list !== null && (
        <div data-value-summary="" style={summaryLineStyle}>
          {summary}
        </div>
      )}
      <button type="button" onClick={onApply} disabled={applying} style={applyButtonStyle}>
        {applying ? 'Applying filter…' : 'Apply filter'}
      </button>
    </div>
  )
}
