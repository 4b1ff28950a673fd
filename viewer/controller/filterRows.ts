import type { ParquetValue } from '../../parquet/types'
import { filterPredicate } from '../pipeline'
import type { FilterSpec, ValuePredicate } from '../pipeline'
import type { ColumnLookup } from './sortOrder'
import { CLOCK_STRIDE } from './workClock'
import type { WorkClock } from './workClock'

/**
 * The ascending rows that pass every filter, or null when there are no
 * filters (every row, in file order); filters on columns not at hand are
 * ignored. The same rule as the pipeline's applyFilters, cut into slices.
 */
export async function filterRows(
  rowCount: number,
  filters: readonly FilterSpec[],
  columnOf: ColumnLookup,
  clock: WorkClock,
): Promise<Uint32Array | null> {
  if (filters.length === 0) return null
  const checks: { values: ArrayLike<ParquetValue>; passes: ValuePredicate }[] = []
  for (const filter of filters) {
    const values = columnOf(filter.column)
    if (values !== undefined) checks.push({ values, passes: filterPredicate(filter) })
  }
  const rows = new Uint32Array(rowCount)
  let kept = 0
  const single = checks.length === 1 ? checks[0] : undefined
  for (let start = 0; start < rowCount; start += CLOCK_STRIDE * 4) {
    const end = Math.min(rowCount, start + CLOCK_STRIDE * 4)
    if (single !== undefined) {
      const { values, passes } = single
      for (let row = start; row < end; row++) if (passes(values[row])) rows[kept++] = row
    } else {
      for (let row = start; row < end; row++) {
        let pass = true
        for (let c = 0; c < checks.length && pass; c++) {
          const check = checks[c] as (typeof checks)[number]
          pass = check.passes(check.values[row])
        }
        if (pass) rows[kept++] = row
      }
    }
    if (clock.due()) await clock.pause()
  }
  return kept === rowCount ? rows : rows.slice(0, kept)
}

/** 0, 1, …, count−1. */
export function allRows(count: number): Uint32Array {
  const rows = new Uint32Array(count)
  for (let i = 0; i < count; i++) rows[i] = i
  return rows
}
