import * as transitions from '../pipeline'
import type { FilterSpec, GroupSpec, PipelineState, SortSpec } from '../pipeline'
import { ensureIndices, ensureRange, getReadFailure, getRow, readDisplayRows } from '../loading'
import { cancelComputation, runPipeline } from './computation'
import { createCore, emptyColumnCaches, emptyRowCaches, publish, releaseFile } from './core'
import type { ControllerCore } from './core'
import { changeSource } from './sourceChange'
import type { TableDataInputs, TableDataStore } from './types'
import { getUniqueValues } from './uniqueValues'

/** Creates the data controller of one viewer; the first `setInputs` starts its first load. */
export function createTableDataStore(inputs?: TableDataInputs): TableDataStore {
  const core = createCore()
  const store = storeOver(core)
  if (inputs !== undefined) store.setInputs(inputs)
  return store
}

/** The store over a given controller record; benchmarks use it to watch the caches. */
export function storeOver(core: ControllerCore): TableDataStore {
  // Each edit works on the latest pipeline, so several in one event compose.
  const edit = (change: (pipeline: PipelineState) => PipelineState): void => {
    runPipeline(core, { pipeline: change(core.state.pipeline) })
  }
  return {
    getState: () => core.state,
    subscribe(listener) {
      core.listeners.add(listener)
      return () => {
        core.listeners.delete(listener)
      }
    },
    setInputs(inputs) {
      core.inputs = inputs
      const previous = core.sourceInputs
      if (
        previous !== undefined &&
        (previous.source ?? null) === (inputs.source ?? null) &&
        (previous.data ?? null) === (inputs.data ?? null) &&
        (previous.file ?? null) === (inputs.file ?? null) &&
        (previous.url ?? null) === (inputs.url ?? null)
      ) {
        return
      }
      core.sourceInputs = { source: inputs.source, data: inputs.data, file: inputs.file, url: inputs.url }
      changeSource(core)
    },
    dispose() {
      core.alive = false
      core.loadEpoch++
      core.generation++
      core.sourceInputs = undefined
      releaseFile(core)
      // Whoever still holds the store holds no source, order or rows through it.
      core.inputs = {}
      core.state = { ...core.state, source: null, metadata: null, displayOrder: null, groups: transitions.NO_GROUPS, groupedFrom: null }
      core.shownPipeline = transitions.createEmptyPipeline()
    },

    getRow: (position) => getRow(core, position),
    getReadFailure: (position) => getReadFailure(core, position),
    ensureRange: (start, end) => ensureRange(core, start, end),
    ensureIndices: (positions) => ensureIndices(core, positions),
    readRows: (positions, onProgress, signal) => readDisplayRows(core, positions, onProgress, signal),

    toggleSort: (column: string) => edit((p) => transitions.toggleSort(p, column)),
    setSort: (sorts: readonly SortSpec[]) => edit((p) => transitions.setSort(p, sorts)),
    clearSort: () => edit(transitions.clearSort),
    getSortDirection: (column) => transitions.getSortDirection(core.state.pipeline, column),
    getSortPriority: (column) => transitions.getSortPriority(core.state.pipeline, column),
    setFilter: (filter: FilterSpec) => edit((p) => transitions.setFilter(p, filter)),
    removeFilter: (column: string) => edit((p) => transitions.removeFilter(p, column)),
    clearFilters: () => edit(transitions.clearFilters),
    getFilter: (column) => transitions.getFilter(core.state.pipeline, column),
    getUniqueValues: (column) => getUniqueValues(core, column),
    setGroups: (groups: readonly GroupSpec[]) => edit((p) => transitions.setGroups(p, groups)),
    toggleGroup: (column: string) => edit((p) => transitions.toggleGroup(p, column)),
    clearGroups: () => edit(transitions.clearGroups),

    toggleGroupExpanded(groupIndex) {
      const groups = transitions.toggledGroup(core.state.groups, groupIndex)
      if (groups !== core.state.groups) publish(core, { groups })
    },

    cancelComputation: () => cancelComputation(core),

    resetAll() {
      core.order = null
      core.generation++
      emptyRowCaches(core)
      emptyColumnCaches(core)
      runPipeline(core, { pipeline: transitions.createEmptyPipeline(), renderTick: core.state.renderTick + 1 })
    },
  }
}
