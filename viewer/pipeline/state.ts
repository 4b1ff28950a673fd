import type { FilterSpec, GroupSpec, PipelineState, SortDirection, SortSpec } from './types'

export function createEmptyPipeline(): PipelineState {
  return { sorts: [], filters: [], groups: [] }
}

export function isEmptyPipeline(state: PipelineState): boolean {
  return state.sorts.length === 0 && state.filters.length === 0 && state.groups.length === 0
}

/** none → "asc" (appended, lowest priority) → "desc" in place → removed. */
export function toggleSort(state: PipelineState, column: string): PipelineState {
  const index = state.sorts.findIndex((sort) => sort.column === column)
  const current = state.sorts[index]
  if (current === undefined) {
    return { ...state, sorts: [...state.sorts, { column, direction: 'asc' }] }
  }
  if (current.direction === 'asc') {
    const sorts = state.sorts.slice()
    sorts[index] = { column, direction: 'desc' }
    return { ...state, sorts }
  }
  return { ...state, sorts: state.sorts.filter((_, i) => i !== index) }
}

export function setSort(state: PipelineState, sorts: readonly SortSpec[]): PipelineState {
  return { ...state, sorts: sorts.slice() }
}

export function clearSort(state: PipelineState): PipelineState {
  return { ...state, sorts: [] }
}

/** Replaces any filter on the same column and places the new one last. */
export function setFilter(state: PipelineState, filter: FilterSpec): PipelineState {
  const others = state.filters.filter((f) => f.column !== filter.column)
  return { ...state, filters: [...others, filter] }
}

export function removeFilter(state: PipelineState, column: string): PipelineState {
  return { ...state, filters: state.filters.filter((f) => f.column !== column) }
}

export function clearFilters(state: PipelineState): PipelineState {
  return { ...state, filters: [] }
}

export function setGroups(state: PipelineState, groups: readonly GroupSpec[]): PipelineState {
  return { ...state, groups: groups.slice() }
}

export function toggleGroup(state: PipelineState, column: string): PipelineState {
  const present = state.groups.some((g) => g.column === column)
  const groups = present ? state.groups.filter((g) => g.column !== column) : [...state.groups, { column }]
  return { ...state, groups }
}

export function clearGroups(state: PipelineState): PipelineState {
  return { ...state, groups: [] }
}

export function getSortDirection(state: PipelineState, column: string): SortDirection | null {
  return state.sorts.find((sort) => sort.column === column)?.direction ?? null
}

/** 1-based priority of the column's sort, or null when unsorted. */
export function getSortPriority(state: PipelineState, column: string): number | null {
  const index = state.sorts.findIndex((sort) => sort.column === column)
  return index < 0 ? null : index + 1
}

export function getFilter(state: PipelineState, column: string): FilterSpec | undefined {
  return state.filters.find((f) => f.column === column)
}
