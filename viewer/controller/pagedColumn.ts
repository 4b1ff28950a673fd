// Grouping and "in" filters on a column known by its pages (see ColumnIds),
// not held whole: each page's ids are decoded into one reused buffer and
// counted or tested there. The groups, their order and keys, and the rows a
// filter keeps are those of the held column's counting and filtering.
import { countPageIds, keepPageRows } from '../../parquet/decode/chunkIds'
import type { IdPage } from '../../parquet/decode/chunkIds'
import type { ParquetValue } from '../../parquet/types'
import { passingPageIds, dictionaryColumn } from '../access/columnIds'
import type { ColumnIds } from '../access/columnIds'
import type { FilterSpec } from '../pipeline'
import { groupsOfCounts } from './countedGroups'
import { filterRows } from './filterRows'
import { pagedRowIds } from './groupPlaces'
import type { RowGrouping } from './groupRows'
import { giveBack, takeScratch } from './scratch'
import type { WorkClock } from './workClock'

/** Groups every row in file order by the column's values, as countedGroups groups the held column. */
export async function pagedGroups(ids: ColumnIds, clock: WorkClock, later: boolean): Promise<RowGrouping> {
  const rowIds = pagedRowIds(ids)
  const counts = new Uint32Array(rowIds.count)
  const firstAt = new Uint32Array(rowIds.count).fill(0xffffffff)
  const nullId = ids.dictionary.length
  for (let p = 0; p < ids.pages.length; p++) {
    const fresh = countPageIds(ids.pages[p] as IdPage, ids.context, nullId, counts)
    // Ids met for the first time: their first rows, from the page's ids (most pages bring none).
    if (fresh > 0) firstRows(passingPageIds(ids, p), ids.firsts[p] as number, firstAt, fresh)
    if (clock.due()) await clock.pause()
  }
  const keyOf = (id: number): ParquetValue => (id === nullId ? null : (ids.dictionary[id] as ParquetValue))
  return groupsOfCounts({ ids: rowIds, order: null, length: ids.length }, counts, firstAt, keyOf, clock, later)
}

/** Sets the first row of the `fresh` ids of the page not met before. */
function firstRows(source: Uint32Array, first: number, firstAt: Uint32Array, fresh: number): void {
  for (let i = 0; i < source.length && fresh > 0; i++) {
    const id = source[i] as number
    if (firstAt[id] === 0xffffffff) {
      firstAt[id] = first + i
      fresh--
    }
  }
}

/**
 * The ascending rows that pass `filter` on the column: each distinct value
 * (and null) tested once by the held column's rule, then the rows kept by
 * their ids.
 */
export async function pagedFilter(ids: ColumnIds, filter: FilterSpec, clock: WorkClock, onRows?: (rowsDone: number) => void): Promise<Uint32Array> {
  const entries = dictionaryColumn(ids)
  const passing = await filterRows(entries.length, [filter], () => entries, clock)
  const pass = new Uint8Array(entries.length)
  if (passing === null) pass.fill(1)
  else for (let i = 0; i < passing.length; i++) pass[passing[i] as number] = 1
  if (passing !== null) giveBack(passing)
  const rows = takeScratch(ids.length)
  let kept = 0
  for (let p = 0; p < ids.pages.length; p++) {
    const first = ids.firsts[p] as number
    const next = keepPageRows(ids.pages[p] as IdPage, ids.context, pass, rows, kept, first)
    kept = next >= 0 ? next : keepPage(passingPageIds(ids, p), first, pass, rows, kept)
    if (clock.due()) {
      onRows?.((ids.firsts[p] as number) + (ids.pages[p]?.rows ?? 0))
      await clock.pause()
    }
  }
  return kept === ids.length ? rows : rows.subarray(0, kept)
}

function keepPage(source: Uint32Array, first: number, pass: Uint8Array, rows: Uint32Array, kept: number): number {
  for (let i = 0; i < source.length; i++) if (pass[source[i] as number] === 1) rows[kept++] = first + i
  return kept
}
