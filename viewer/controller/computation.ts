import { readWholeColumns } from '../access'
import { textsOfSpans } from '../access/spanTexts'
import { isEmptyPipeline } from '../pipeline'
import type { PipelineState } from '../pipeline'
import { yieldToEventLoop } from '../yieldToEventLoop'
import { advanceRenderTick, emptyRowCaches, publish } from './core'
import type { ControllerCore } from './core'
import type { TableDataState } from './types'
import { allRows, filterRows } from './filterRows'
import { groupRows } from './groupRows'
import { sortDisplayOrder } from './sortOrder'
import { workClock } from './workClock'
import { reserveScratch } from './scratch'

/** Index arrays a sort has in use at once at most (a text column's ranking). */
const SORT_SCRATCH = 7

/**
 * Recomputes the display order for the current pipeline. Runs after every
 * pipeline change and when the source or its metadata changes. Only the
 * latest computation publishes and clears `computing`; an older one notices
 * the generation has moved on at its next check and stops. A failure (a
 * column that cannot be read) is published as `computeError`, and the
 * previous order and groups stay.
 */
export function runPipeline(core: ControllerCore, changes: Partial<TableDataState> = {}): void {
  // The change that started this run is published with its first step, in one notification.
  const pipeline = changes.pipeline ?? core.state.pipeline
  const { source, metadata } = core
  if (source === null || metadata === null || metadata.rowCount === 0) {
    core.order = null
    core.generation++
    publish(core, { ...changes, displayOrder: null, groups: [], computing: false, computeError: null })
    return
  }
  if (isEmptyPipeline(pipeline)) {
    const hadOrder = core.order !== null
    core.order = null
    core.generation++
    if (hadOrder) emptyRowCaches(core)
    advanceRenderTick(core, { ...changes, displayOrder: null, groups: [], computing: false, computeError: null })
    return
  }
  const generation = ++core.generation
  emptyRowCaches(core)
  // The previous order and groups stay visible, their rows unloaded, until this one publishes.
  advanceRenderTick(core, { ...changes, computing: true, computeError: null })
  void compute(core, generation, pipeline, metadata.rowCount)
}

async function compute(core: ControllerCore, generation: number, pipeline: PipelineState, rowCount: number): Promise<void> {
  const isStale = (): boolean => core.generation !== generation
  const source = core.source
  const columns = core.columnCache
  let published = false
  let failure: string | null = null
  try {
    if (source === null) return
    const needed = [...new Set([...pipeline.sorts, ...pipeline.filters, ...pipeline.groups].map((spec) => spec.column))]
    // Columns only sorted by may keep ASCII texts as bytes; filters and groups look at values.
    const looked = new Set([...pipeline.filters, ...pipeline.groups].map((spec) => spec.column))
    const missing = needed.filter((name) => !columns.has(name))
    if (missing.length > 0) {
      // Before the read grows the heap: see reserveScratch.
      if (pipeline.sorts.length > 0) reserveScratch(rowCount, SORT_SCRATCH)
      const asValues = missing.filter((name) => looked.has(name))
      const asSpans = missing.filter((name) => !looked.has(name))
      for (const [names, spans] of [[asValues, false], [asSpans, true]] as const) {
        if (names.length === 0) continue
        const read = await readWholeColumns(source, names, isStale, spans)
        if (isStale()) return
        for (const [name, values] of read) columns.set(name, values)
      }
    }
    if (isStale()) return
    await yieldToEventLoop()
    if (isStale()) return
    for (const name of looked) {
      const values = columns.get(name)
      if (values !== undefined) await textsOfSpans(values, yieldToEventLoop)
      if (isStale()) return
    }

    const clock = workClock(isStale)
    const columnOf = (name: string) => columns.get(name)
    let order = (await filterRows(rowCount, pipeline.filters, columnOf, clock)) ?? (await allRows(rowCount, clock))
    if (isStale()) return
    await yieldToEventLoop()
    if (isStale()) return
    if (pipeline.sorts.length > 0) order = await sortDisplayOrder(order, pipeline.sorts, columnOf, clock, isStale)
    if (isStale()) return
    const groups = pipeline.groups.length > 0 ? await groupRows(order, pipeline.groups, columnOf, clock, isStale) : []
    if (isStale()) return
    core.order = order
    published = true
    advanceRenderTick(core, { displayOrder: order, groups, computing: false })
  } catch (error) {
    failure = error instanceof Error ? error.message : String(error)
  } finally {
    // Rows asked for while computing were refused: a new tick asks again.
    if (!published && !isStale()) advanceRenderTick(core, { computing: false, computeError: failure })
  }
}
