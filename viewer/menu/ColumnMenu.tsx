import { useEffect, useRef, useState } from 'react'
import type { ValueCounts } from '../pipeline'
import { FilterPanel } from './FilterPanel'
import { MenuItem } from './MenuItem'
import { badgeStyle, dividerStyle, filterDotStyle, overlayStyle, panelStyle, sectionLabelStyle } from './menuStyles'
import { menuPosition } from './placement'
import { ALL_SELECTED, applySelection, initialSelection, NONE_SELECTED, selectionWith, toggledSelection, type ValueSelection } from './selection'
import type { ColumnMenuProps } from './types'
import { superseded, workClock } from '../controller/workClock'
import { useMenuDismissal } from './useMenuDismissal'
import { useValueSearch } from './useValueSearch'

/**
 * The pop-up of one column header: sort, filter and group actions and the
 * filter editor. Its state starts fresh with every mount, so the grid mounts
 * a new one for every opening.
 */
export function ColumnMenu(props: ColumnMenuProps) {
  const { column, x, y, sortDirection, sortPriority, activeFilter, isGrouped, onClose } = props
  const [panelOpen, setPanelOpen] = useState(false)
  const [values, setValues] = useState<ValueCounts | null>(null)
  const [selection, setSelection] = useState<ValueSelection>(ALL_SELECTED)
  const [search, setSearch] = useState('')
  const [valuesError, setValuesError] = useState<string | null>(null)
  const found = useValueSearch(values, search, props.valueType)
  const menuRef = useRef<HTMLDivElement>(null)
  useMenuDismissal(menuRef, onClose)

  // The latest inputs, for the value list arriving after renders.
  const propsRef = useRef(props)
  useEffect(() => {
    propsRef.current = props
  })
  const loadStarted = useRef(false)
  const mounted = useRef(true)
  useEffect(() => {
    mounted.current = true
    return () => {
      mounted.current = false
    }
  }, [])

  useEffect(() => {
    if (!panelOpen || loadStarted.current) return
    loadStarted.current = true
    const loading = propsRef.current.loadUniqueValues()
    const selecting = loading.then(() => initialSelection(propsRef.current.activeFilter, workClock(() => !mounted.current)))
    Promise.all([loading, selecting]).then(
      ([loaded, initial]) => {
        if (!mounted.current) return
        setSelection(initial)
        setValues(loaded)
      },
      // A failed read says so in place of "Loading values...".
      (error: unknown) => {
        if (error !== superseded && mounted.current) setValuesError(error instanceof Error ? error.message : String(error))
      },
    )
  }, [panelOpen])

  // Without a search, every value; with one, the values it has found so far.
  const selectFound = (checked: boolean) => {
    const matches = found.matches
    if (matches === null) setSelection(checked ? ALL_SELECTED : NONE_SELECTED)
    else if (values !== null) setSelection((current) => selectionWith(current, values, matches, checked))
  }

  const act = (action: () => void) => () => {
    action()
    onClose()
  }
  // A selection of a million values takes its time: in slices, the button saying so; closing the menu stops it.
  const [applying, setApplying] = useState(false)
  const apply = () => {
    if (applying) return
    setApplying(true)
    applySelection(column, values, selection, workClock(() => !mounted.current)).then(
      (result) => {
        if (!mounted.current) return
        setApplying(false)
        if (result.kind === 'none') return
        // The filter shown already: nothing to work out again.
        if (result.kind === 'set' && result.filter === propsRef.current.activeFilter) return onClose()
        if (result.kind === 'clear') propsRef.current.onFilterClear()
        else propsRef.current.onFilterSet(result.filter)
        onClose()
      },
      (error: unknown) => {
        if (error !== superseded) throw error
      },
    )
  }

  const { left, top } = menuPosition(x, y, window.innerWidth, window.innerHeight)
  const hasFilter = activeFilter !== undefined
  return (
    <div
      ref={menuRef}
      role="menu"
      data-column-menu={column}
      onContextMenu={(event) => event.preventDefault()}
      style={{ ...overlayStyle, left, top }}
    >
      <div style={panelStyle}>
        <div style={sectionLabelStyle}>Sort</div>
        <MenuItem
          icon="↑"
          label="Sort ascending"
          highlighted={sortDirection === 'asc'}
          trailing={sortDirection !== null && sortPriority !== null ? <span style={badgeStyle}>{sortPriority}</span> : undefined}
          onClick={act(props.onSortAsc)}
        />
        <MenuItem icon="↓" label="Sort descending" highlighted={sortDirection === 'desc'} onClick={act(props.onSortDesc)} />
        {sortDirection !== null && <MenuItem icon="✕" label="Clear sort" onClick={act(props.onSortClear)} />}
        <div style={dividerStyle} />
        <div style={sectionLabelStyle}>Filter</div>
        <MenuItem
          icon="⊞"
          label="Filter by values..."
          highlighted={panelOpen}
          trailing={hasFilter ? <span style={filterDotStyle} /> : undefined}
          onClick={() => setPanelOpen((open) => !open)}
        />
        {hasFilter && <MenuItem icon="✕" label="Clear filter" onClick={act(props.onFilterClear)} />}
        {panelOpen && (
          <FilterPanel
            list={values}
            valueType={props.valueType}
            valuesError={valuesError}
            selection={selection}
            search={search}
            found={found}
            onSearchChange={setSearch}
            onSelectAll={() => selectFound(true)}
            onSelectNone={() => selectFound(false)}
            onToggleValue={(key, at) => setSelection((current) => toggledSelection(current, key, at))}
            applying={applying}
            onApply={apply}
          />
        )}
        <div style={dividerStyle} />
        <div style={sectionLabelStyle}>Group</div>
        <MenuItem
          icon={isGrouped ? '▤' : '▦'}
          label={isGrouped ? 'Remove grouping' : 'Group by this column'}
          highlighted={isGrouped}
          onClick={act(props.onGroupToggle)}
        />
      </div>
    </div>
  )
}
