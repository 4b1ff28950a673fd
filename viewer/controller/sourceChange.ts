import { blobByteSource, memoryByteSource, urlByteSource } from '../../parquet/source'
import type { AsyncBuffer } from '../../parquet/types'
import { loadTableMetadata } from '../access'
import { createEmptyPipeline, NO_GROUPS } from '../pipeline'
import { openFileMemory } from '../memory/fileMemory'
import { emptyColumnCaches, emptyRowCaches, publish, releaseFile } from './core'
import type { ControllerCore } from './core'
import { runPipeline } from './computation'
import { fitScratchPool, scratchBudget } from './scratch'

/** The fallback message of a failed load that carries none of its own. */
export const LOAD_FAILED_MESSAGE = 'Failed to load file'

/** The byte source the inputs name: `source`, else `data`, else `file`, else `url`; null for none. */
export function chooseSource(core: ControllerCore): AsyncBuffer | Promise<AsyncBuffer> | null {
  const { source, data, file, url } = core.inputs
  if (source != null) return source
  if (data != null) return memoryByteSource(data)
  if (file != null) return blobByteSource(file)
  if (url != null) return urlByteSource({ url })
  return null
}

/** Resets everything for a new source and starts reading its metadata. */
export function changeSource(core: ControllerCore): void {
  core.alive = true
  releaseFile(core)
  core.generation++
  const epoch = ++core.loadEpoch
  publish(core, {
    metadata: null,
    source: null,
    loading: true,
    error: null,
    totalRows: 0,
    pipeline: createEmptyPipeline(),
    displayOrder: null,
    groups: NO_GROUPS,
    groupedFrom: null,
    computing: false,
    computeError: null,
  })
  let chosen: AsyncBuffer | Promise<AsyncBuffer> | null
  try {
    chosen = chooseSource(core)
  } catch (error) {
    failLoad(core, error)
    return
  }
  if (chosen === null) {
    publish(core, { loading: false })
    return
  }
  void loadSource(core, epoch, chosen)
}

async function loadSource(core: ControllerCore, epoch: number, chosen: AsyncBuffer | Promise<AsyncBuffer>): Promise<void> {
  try {
    const source = await chosen
    if (epoch !== core.loadEpoch) return
    core.source = source
    // Before the first read, so that every cache of the source counts against it.
    core.budget = openFileMemory(source)
    emptyRowCaches(core)
    emptyColumnCaches(core)
    scratchBudget(core.budget)
    const metadata = await loadTableMetadata(source)
    if (epoch !== core.loadEpoch) return
    core.metadata = metadata
    fitScratchPool(metadata.rowCount)
    publish(core, { metadata, source, loading: false, error: null, totalRows: metadata.rowCount })
  } catch (error) {
    if (epoch !== core.loadEpoch) return
    failLoad(core, error)
  }
  // A pipeline set while loading is computed now that the source is known.
  runPipeline(core)
}

function failLoad(core: ControllerCore, error: unknown): void {
  core.source = null
  core.metadata = null
  const message = error instanceof Error && typeof error.message === 'string' && error.message !== '' ? error.message : LOAD_FAILED_MESSAGE
  publish(core, { metadata: null, source: null, loading: false, totalRows: 0, error: message })
}
