import type { ParquetValue } from '../../parquet/types'
import { readWholeColumns } from '../access'
import { DISTINCT_VALUE_CAP } from '../pipeline'
import type { ControllerCore } from './core'
import { distinctOnClock } from './distinctOnClock'
import { workClock } from './workClock'

/**
 * The column's distinct values (the first 500 met, sorted), from the cache or
 * from its whole column, read once per source. A read that finishes after a
 * source change still answers its caller but fills only the caches it began
 * with, which the change has already discarded.
 */
export async function getUniqueValues(core: ControllerCore, column: string): Promise<ParquetValue[]> {
  const distinctCache = core.distinctCache
  const cached = distinctCache.get(column)
  if (cached !== undefined) return cached
  const source = core.source
  if (source === null) return []
  const columnCache = core.columnCache
  let values = columnCache.get(column)
  if (values === undefined) {
    // ASCII texts may stay bytes: the list needs a few hundred of them, a sort all of their bytes.
    const read = await readWholeColumns(source, [column], undefined, true)
    values = read.get(column) ?? { length: 0, pages: [] }
    columnCache.set(column, values)
  }
  const distinct = await distinctOnClock(values, DISTINCT_VALUE_CAP, workClock())
  distinctCache.set(column, distinct)
  return distinct
}
