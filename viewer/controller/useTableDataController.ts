import { useEffect, useMemo, useState, useSyncExternalStore } from 'react'
import { createTableDataStore } from './store'
import type { TableDataController, TableDataInputs, TableDataStore } from './types'

/**
 * The data controller of one viewer as a React hook: one store for the
 * component's life, created with the first inputs (so the first render
 * already shows the load under way), fed the inputs after every render (a
 * changed source starts a new load) and discarded on unmount. The returned
 * record is new whenever the state changes; its actions stay the same functions.
 */
export function useTableDataController(inputs: TableDataInputs): TableDataController {
  const [store] = useState<TableDataStore>(() => createTableDataStore(inputs))
  const { file, data, url, source, columns } = inputs
  useEffect(() => {
    store.setInputs({ file, data, url, source, columns })
  }, [store, file, data, url, source, columns])
  useEffect(() => () => store.dispose(), [store])
  const state = useSyncExternalStore(store.subscribe, store.getState, store.getState)
  return useMemo(() => controllerOf(store, state), [store, state])
}

function controllerOf(store: TableDataStore, state: ReturnType<TableDataStore['getState']>): TableDataController {
  return {
    ...state,
    getRow: store.getRow,
    getReadFailure: store.getReadFailure,
    ensureRange: store.ensureRange,
    ensureIndices: store.ensureIndices,
    readRows: store.readRows,
    toggleSort: store.toggleSort,
    setSort: store.setSort,
    clearSort: store.clearSort,
    getSortDirection: store.getSortDirection,
    getSortPriority: store.getSortPriority,
    setFilter: store.setFilter,
    removeFilter: store.removeFilter,
    clearFilters: store.clearFilters,
    getFilter: store.getFilter,
    getUniqueValues: store.getUniqueValues,
    setGroups: store.setGroups,
    toggleGroup: store.toggleGroup,
    clearGroups: store.clearGroups,
    toggleGroupExpanded: store.toggleGroupExpanded,
    resetAll: store.resetAll,
    cancelComputation: store.cancelComputation,
  }
}
