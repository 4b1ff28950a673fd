import type { ParquetValue } from '../../parquet/types'
import type { TextKeys } from './textKeys'

export type SortDirection = 'asc' | 'desc'

/** One sort key; the list order of `PipelineState.sorts` is the priority. */
export interface SortSpec {
  column: string
  direction: SortDirection
}

export type FilterOperator =
  | 'is_null'
  | 'is_not_null'
  | 'eq'
  | 'neq'
  | 'gt'
  | 'gte'
  | 'lt'
  | 'lte'
  | 'contains'
  | 'not_contains'
  | 'in'
  | 'one_of'
  | 'none_of'

/**
 * At most one per column. `value` is a list of texts for "in", a list of
 * filter keys (see filterKeyOf) for "one_of" and "none_of", unused by the
 * null tests. The value list sets "one_of" or "none_of", whichever lists
 * fewer keys: both keep exactly the rows whose values are checked. Many
 * keys of a column of texts kept as bytes come as text keys.
 */
export interface FilterSpec {
  column: string
  operator: FilterOperator
  value?: ParquetValue | TextKeys
}

/** Only the first group spec decides the grouping; later ones are kept for the header. */
export interface GroupSpec {
  column: string
}

export interface PipelineState {
  sorts: readonly SortSpec[]
  filters: readonly FilterSpec[]
  groups: readonly GroupSpec[]
}

/** One group, as a header shows it. */
export interface GroupInfo {
  /** The first value met for this group. */
  key: ParquetValue
  /** `valueKey` of the group's values. */
  label: string
  count: number
  /** Its first place in the grouped order: its rows are places start … start+count−1 there. */
  start: number
  expanded: boolean
}

/**
 * The groups over a grouped order, held in arrays rather than an object per
 * group: a column of ten million distinct values makes ten million groups.
 * Read one with `groupAt`.
 */
export interface GroupList {
  readonly length: number
  /** Where each group starts in the grouped order, and then where the last ends. */
  readonly starts: Uint32Array
  /** The first value met in group g. */
  readonly keyAt: (g: number) => ParquetValue
  /** The groups shown open, ascending. */
  readonly expanded: readonly number[]
  /**
   * Present when the rows are placed in the grouped order only as their
   * groups are first needed: makes places start … end−1 of the grouped order
   * (and of the places it was grouped from) hold their rows, scanning about
   * `budget` rows at most when given (false while some are left). Places of a
   * group not yet placed hold nothing meaningful; an open group's first rows
   * are placed as it opens, the rest as the grid asks for their rows.
   */
  readonly placeRows?: (start: number, end: number, budget?: number) => boolean
}

/**
 * Rows grouped: the groups in key order, and the grouped order they cover,
 * one group after another, each group's rows in the order they had.
 */
export interface Grouping {
  groups: GroupList
  /** Places in the order that was grouped, in grouped order. */
  positions: Uint32Array
}

/** Whole columns by name: every row's value, in file order. */
export type ColumnValues =
  | ReadonlyMap<string, ArrayLike<ParquetValue>>
  | Readonly<Record<string, ArrayLike<ParquetValue>>>
