import { readWholeColumns } from '../access'
import { valuesOfColumn } from '../access/compactColumn'
import { yieldToEventLoop } from '../yieldToEventLoop'
import { listedValueCounts } from '../pipeline'
import type { ValueCounts } from '../pipeline'
import type { ControllerCore } from './core'
import { valueCountsOnClock } from './valueCounts'
import { workClock } from './workClock'

const NO_VALUES: ValueCounts = listedValueCounts({ values: [], keys: [], counts: [] })

/**
 * Every distinct value of the column with its row count, in the column's sort
 * order, from the cache or from its whole column, read once per source. A
 * read that finishes after a source change still answers its caller but fills
 * only the caches it began with, which the change has already discarded.
 * ASCII texts stay bytes (spans): the list writes a value when it is shown.
 */
export async function getUniqueValues(core: ControllerCore, column: string): Promise<ValueCounts> {
  const distinctCache = core.distinctCache
  const cached = distinctCache.get(column)
  if (cached !== undefined) return cached
  const source = core.source
  if (source === null) return NO_VALUES
  const columnCache = core.columnCache
  let values = columnCache.get(column)
  if (values === undefined) {
    const read = await readWholeColumns(source, [column], undefined, true)
    values = read.get(column) ?? { length: 0, pages: [] }
    columnCache.set(column, values)
  }
  // Codes and booleans are counted by code; other compact columns (numbers with nulls, lists) by value, made first a page at a time.
  // Lists whose sort texts are their keys are counted by those texts.
  if (values.codes === undefined && values.flags === undefined && values.sortTextsOfKeys !== true) await valuesOfColumn(values, yieldToEventLoop)
  columnCache.recount(column)
  const counts = await valueCountsOnClock(values, workClock(), () => false)
  distinctCache.set(column, counts)
  return counts
}
