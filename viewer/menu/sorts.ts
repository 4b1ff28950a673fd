import type { SortDirection, SortSpec } from '../pipeline'

/**
 * The sort list the menu's sort entries set: the column taken out, then,
 * for a direction, put back last. A menu choice therefore always makes the
 * column the lowest-priority key, unlike a header click.
 */
export function sortsWithColumnLast(sorts: readonly SortSpec[], column: string, direction: SortDirection | null): SortSpec[] {
  const rest = sorts.filter((sort) => sort.column !== column)
  return direction === null ? rest : [...rest, { column, direction }]
}
