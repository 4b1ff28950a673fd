// Whole rows by display position for work that needs more than the drawn
// window (copying a selection): read through the same row loader as ordered
// chunks, block by block, so progress can be told and the page keeps drawing.
import type { RowRecord } from '../access'
import type { ControllerCore } from '../controller/core'
import { getRow } from './chunks'
import { loadRows } from './loadRows'

/** Rows read between two progress reports. */
const BLOCK_ROWS = 2000

export type RowProgress = (done: number, total: number) => void

/**
 * The rows at the given display positions, in that order. Rows already in a
 * loaded chunk are taken from it; the rest are read as file rows through the
 * current display order. Fails when the table changes meanwhile (another
 * file, sort or filter) or a row cannot be read, never with a silent gap.
 */
export async function readDisplayRows(
  core: ControllerCore,
  positions: ArrayLike<number>,
  onProgress?: RowProgress,
  signal?: AbortSignal,
): Promise<RowRecord[]> {
  const generation = core.generation
  const order = core.order
  // A grouped order's places are filled as their groups are needed.
  const { placeRows } = core.state.groups
  const total = positions.length
  const rows = new Array<RowRecord>(total)
  const missing: number[] = []
  for (let i = 0; i < total; i++) {
    const position = positions[i] as number
    const row = getRow(core, position)
    if (row !== undefined) rows[i] = row
    else missing.push(i)
  }
  let done = total - missing.length
  onProgress?.(done, total)
  for (let start = 0; start < missing.length; start += BLOCK_ROWS) {
    if (signal?.aborted) throw new Error('Copy cancelled')
    const block = missing.slice(start, start + BLOCK_ROWS)
    const fileRows = block.map((i) => {
      const position = positions[i] as number
      if (order === null) return position
      placeRows?.(position, position + 1)
      return order[position] as number
    })
    const found = new Map<number, RowRecord>()
    await loadRows(core, fileRows, generation, found)
    if (!core.alive || core.generation !== generation) throw new Error('The table changed while its rows were read')
    for (let k = 0; k < block.length; k++) {
      const record = found.get(fileRows[k] as number)
      if (record === undefined) throw new Error(`Row ${(positions[block[k] as number] as number) + 1} could not be read`)
      rows[block[k] as number] = record
    }
    done += block.length
    onProgress?.(done, total)
  }
  return rows
}
