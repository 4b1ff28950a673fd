import { readWholeColumns } from '../access'
import type { ColumnArray } from '../access'
import { textsOfSpans } from '../access/spanTexts'
import { valuesOfColumn } from '../access/compactColumn'
import { isEmptyPipeline, NO_GROUPS } from '../pipeline'
import type { PipelineState } from '../pipeline'
import { yieldToEventLoop } from '../yieldToEventLoop'
import { advanceRenderTick, emptyRowCaches, publish } from './core'
import type { ControllerCore } from './core'
import type { TableDataState, WorkProgress } from './types'
import { allRows, filterRows } from './filterRows'
import { groupRows } from './groupRows'
import { sortDisplayOrder } from './sortOrder'
import { isKeyFilter } from './spanKeyFilter'
import { checkpoint, workClock } from './workClock'
import type { WorkClock } from './workClock'
import { readColumnIds } from '../access/columnIds'
import type { ColumnIds } from '../access/columnIds'
import type { AsyncBuffer } from '../../parquet/types'
import type { FilterSpec } from '../pipeline'
import { pagedFilter, pagedGroups } from './pagedColumn'
import { reserveScratch } from './scratch'
import { releaseMemorySoon } from '../memory/release'

/** Index arrays a sort has in use at once at most (a text column's ranking). */
const SORT_SCRATCH = 7

/** Least time between two progress reports: each one redraws the viewer. */
const PROGRESS_INTERVAL_MS = 100

const rowsText = new Intl.NumberFormat('en-US')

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
    core.shownPipeline = pipeline
    core.groupPages.clear()
    publish(core, { ...changes, displayOrder: null, groups: NO_GROUPS, groupedFrom: null, computing: false, progress: null, computeError: null })
    return
  }
  if (isEmptyPipeline(pipeline)) {
    const hadOrder = core.order !== null
    core.order = null
    core.generation++
    if (hadOrder) emptyRowCaches(core)
    core.shownPipeline = pipeline
    core.groupPages.clear()
    advanceRenderTick(core, { ...changes, displayOrder: null, groups: NO_GROUPS, groupedFrom: null, computing: false, progress: null, computeError: null })
    return
  }
  const generation = ++core.generation
  emptyRowCaches(core)
  // The previous order and groups stay visible, their rows unloaded, until this one publishes.
  advanceRenderTick(core, { ...changes, computing: true, progress: null, computeError: null })
  void compute(core, generation, pipeline, metadata.rowCount)
}

/**
 * Stops the computation under way: the pipeline goes back to the one whose
 * order is still shown, and the rows are asked for again (the run had
 * emptied the row caches).
 */
export function cancelComputation(core: ControllerCore): void {
  if (!core.state.computing) return
  core.generation++
  emptyRowCaches(core)
  advanceRenderTick(core, { pipeline: core.shownPipeline, computing: false, progress: null })
}

/** Publishes the step under way, at most once per interval unless the task changes. */
/** Whether a list column's sort texts serve its filters and grouping, its values not made. */
function sortTextsServe(values: ColumnArray, column: string, pipeline: PipelineState): boolean {
  const keysOnly = pipeline.filters.every((spec) => spec.column !== column || ((spec.operator === 'one_of' || spec.operator === 'none_of') && values.sortTextsOfKeys === true))
  return keysOnly && (pipeline.groups[0]?.column !== column || values.sortTextsExact === true)
}

function progressReporter(core: ControllerCore, isStale: () => boolean) {
  const startedAt = performance.now()
  let lastAt = 0
  let lastTask = ''
  return (task: string, done: number, total: number): void => {
    if (isStale()) return
    const now = performance.now()
    if (task === lastTask && now - lastAt < PROGRESS_INTERVAL_MS) return
    lastAt = now
    lastTask = task
    const progress: WorkProgress = { task, done, total, startedAt }
    publish(core, { progress })
  }
}

interface PagedWork {
  name: string
  ids: ColumnIds
  /** The pipeline's one filter, on this column. */
  filter?: FilterSpec
  /** Set when the pipeline groups every row by this column, with no filter or sort. */
  group?: boolean
}

/**
 * The column read by its pages for this pipeline, or null: a grouping with
 * no filter or sort, or a single filter on a column not otherwise used,
 * whose column is not held and is one ColumnIds serves.
 */
async function pagedColumnFor(
  source: AsyncBuffer,
  pipeline: PipelineState,
  held: (name: string) => boolean,
  clock: WorkClock,
  report: (task: string, done: number, total: number) => void,
): Promise<PagedWork | null> {
  const { filters, sorts, groups } = pipeline
  const group = groups[0]
  const filter = filters[0]
  let work: Omit<PagedWork, 'ids'> | null = null
  if (group !== undefined && filters.length === 0 && sorts.length === 0) work = { name: group.column, group: true }
  else if (filter !== undefined && filters.length === 1 && ![...sorts, ...groups].some((spec) => spec.column === filter.column)) work = { name: filter.column, filter }
  if (work === null || held(work.name)) return null
  report(`Reading “${work.name}”`, 0, 0)
  const ids = await readColumnIds(source, work.name, () => checkpoint(clock))
  return ids === null ? null : { ...work, ids }
}

async function compute(core: ControllerCore, generation: number, pipeline: PipelineState, rowCount: number): Promise<void> {
  const isStale = (): boolean => core.generation !== generation
  const report = progressReporter(core, isStale)
  const rows = rowsText.format(rowCount)
  const source = core.source
  const columns = core.columnCache
  let published = false
  let failure: string | null = null
  let needed: string[] = []
  let readColumns = false
  try {
    if (source === null) return
    needed = [...new Set([...pipeline.sorts, ...pipeline.filters, ...pipeline.groups].map((spec) => spec.column))]
    // Columns only sorted by, or filtered by keys, may keep ASCII texts as bytes; other filters and groups look at values.
    const looked = new Set([...pipeline.filters.filter((spec) => !isKeyFilter(spec)), ...pipeline.groups].map((spec) => spec.column))
    // Held while this computation uses them: the budget lets other entries go first.
    for (const name of needed) columns.hold(name)
    const clock = workClock(isStale)
    // A column only grouped by, or only filtered, is counted or tested from its pages when it is not held.
    const paged = await pagedColumnFor(source, pipeline, (name) => columns.has(name), clock, report)
    if (isStale()) return
    const missing = needed.filter((name) => !columns.has(name) && name !== paged?.name)
    if (missing.length > 0) {
      // Before the read grows the heap: see reserveScratch.
      if (pipeline.sorts.length > 0) reserveScratch(rowCount, SORT_SCRATCH)
      const asValues = missing.filter((name) => looked.has(name))
      const asSpans = missing.filter((name) => !looked.has(name))
      for (const [names, spans] of [[asValues, false], [asSpans, true]] as const) {
        if (names.length === 0) continue
        const task = `Reading ${names.map((name) => `“${name}”`).join(', ')}`
        report(task, 0, rowCount)
        const read = await readWholeColumns(source, names, isStale, spans, (done) => report(task, done, rowCount))
        if (isStale()) return
        for (const [name, values] of read) columns.setHeld(name, values)
        // Reading whole columns leaves hundreds of megabytes of decoded pages behind.
        releaseMemorySoon()
        readColumns = true
      }
    }
    if (isStale()) return
    await yieldToEventLoop()
    if (isStale()) return
    for (const name of looked) {
      report(`Preparing the texts of “${name}”`, 0, 0)
      const values = columns.get(name)
      if (values !== undefined) await textsOfSpans(values, yieldToEventLoop)
      columns.recount(name)
      if (isStale()) return
    }
    // Filters and grouping compare lists by value: a compact list column's values are made first, a page at a time,
    // unless its sort texts serve (key filters on texts that are keys, a grouping on texts that tell values apart).
    for (const column of new Set([...pipeline.filters, ...pipeline.groups.slice(0, 1)].map((spec) => spec.column))) {
      const values = columns.get(column)
      if (values?.sortTexts !== undefined && !sortTextsServe(values, column, pipeline)) {
        await valuesOfColumn(values, yieldToEventLoop)
        columns.recount(column)
      }
      if (isStale()) return
    }

    const columnOf = (name: string) => columns.get(name)
    if (pipeline.filters.length > 0) report(`Filtering ${rows} rows`, 0, rowCount)
    const onRows = (done: number): void => report(`Filtering ${rows} rows`, done, rowCount)
    const filtered = paged?.filter !== undefined
      ? await pagedFilter(paged.ids, paged.filter, clock, onRows)
      : await filterRows(rowCount, pipeline.filters, columnOf, clock, onRows)
    // Null while the rows are every row in file order: a grouping of them needs no such order made.
    let ordered = filtered
    if (isStale()) return
    await yieldToEventLoop()
    if (isStale()) return
    if (pipeline.sorts.length > 0) {
      report(`Sorting ${rowsText.format(ordered?.length ?? rowCount)} rows by ${pipeline.sorts.map((sort) => `“${sort.column}”`).join(', ')}`, 0, 0)
      ordered = await sortDisplayOrder(ordered ?? (await allRows(rowCount, clock)), pipeline.sorts, columnOf, clock, isStale)
    }
    if (isStale()) return
    if (pipeline.groups.length > 0) report(`Grouping ${rowsText.format(ordered?.length ?? rowCount)} rows by “${pipeline.groups[0]?.column ?? ''}”`, 0, 0)
    // Groups are shown closed: their rows are placed as they open.
    const grouping = paged?.group === true
      ? await pagedGroups(paged.ids, clock, true)
      : pipeline.groups.length > 0 ? await groupRows(ordered ?? rowCount, pipeline.groups, columnOf, clock, isStale, true) : null
    if (isStale()) return
    // Grouped, the rows are shown group after group.
    const order = grouping?.rows ?? ordered ?? (await allRows(rowCount, clock))
    if (isStale()) return
    core.order = order
    core.shownPipeline = pipeline
    // The pages a grouping places its rows from count as long as it is shown.
    core.groupPages.clear()
    if (paged?.group === true) core.groupPages.setHeld(paged.name, paged.ids)
    published = true
    advanceRenderTick(core, { displayOrder: order, groups: grouping?.groups ?? NO_GROUPS, groupedFrom: grouping?.positions ?? null, computing: false, progress: null })
  } catch (error) {
    failure = error instanceof Error ? error.message : String(error)
  } finally {
    for (const name of needed) columns.unhold(name)
    // And sorting and grouping them leaves their scratch behind.
    if (readColumns) releaseMemorySoon()
    // Rows asked for while computing were refused: a new tick asks again.
    if (!published && !isStale()) advanceRenderTick(core, { computing: false, progress: null, computeError: failure })
  }
}
