// The memory budget of each open file: made when a viewer opens a source, closed (every cache emptied) when the last one lets it go.

import { attachBudget, budgetOf, closeBudget, createBudget } from '../../parquet/memoryBudget'
import type { MemoryBudget } from '../../parquet/memoryBudget'
import type { AsyncBuffer } from '../../parquet/types'
import { fileMemoryLimit } from './limit'
import { releaseScratches } from '../../parquet/decode/scratch'

// Viewers showing each source; its budget closes when the count falls to 0.
const users = new WeakMap<MemoryBudget, number>()

/**
 * The budget every cache of `source` counts against from now on (the byte
 * ranges, decompressed pages, footer, whole columns, value lists, rows and
 * scratch arrays), shared by the viewers that show the same source. Call
 * before the first read of the source, so that no cache is made without it.
 */
export function openFileMemory(source: AsyncBuffer, limit = fileMemoryLimit()): MemoryBudget {
  let budget = budgetOf(source)
  if (budget === undefined || budget.closed) {
    budget = createBudget(limit)
    attachBudget(source, budget)
  }
  users.set(budget, (users.get(budget) ?? 0) + 1)
  return budget
}

/**
 * Ends one viewer's use of the budget; with the last, every cache of the file
 * is emptied now (not when the source is collected, which anything still
 * holding it would put off) and nothing is kept from reads still under way.
 */
export function closeFileMemory(budget: MemoryBudget): void {
  const left = (users.get(budget) ?? 1) - 1
  users.set(budget, left)
  if (left <= 0) {
    closeBudget(budget)
    releaseScratches()
  }
}
