// The three ways the program reads a file, each over the same bytes: whole
// rows, whole columns as the viewer reads them (text spans on), and row
// windows through the offset index. The codec table, when a caller has one,
// goes in here once and reaches every read that takes it.

import { readParquetData } from '../../decode/read'
import type { DecompressorTable } from '../../decode/page'
import { readFileMetadata } from '../../metadata'
import { memoryByteSource } from '../../source'
import { schemaTreeOf } from '../../schema'
import { readWholeColumns } from '../../../viewer/access/readWholeColumns'

export interface ReadOptions {
  compressors?: DecompressorTable
}

export const WAYS = ['rows', 'columns', 'windows'] as const
export type Way = (typeof WAYS)[number]

/** Reads `bytes` one way; resolves when the read ends, rejects with what it threw. */
export async function readOneWay(bytes: Uint8Array, way: Way, windowSeed: number, options: ReadOptions = {}): Promise<void> {
  const { compressors } = options
  // A fresh source per read: the viewer's memo of footers is keyed by source.
  const file = memoryByteSource(bytes)
  if (way === 'rows') {
    await readParquetData({ file, rowFormat: 'object', compressors, onComplete: () => {} })
    return
  }
  if (way === 'columns') {
    const metadata = await readFileMetadata(file)
    const names = schemaTreeOf(metadata).children.map((child) => child.element.name)
    // readWholeColumns takes no codec table yet; it is passed here once it does.
    await readWholeColumns(file, names, undefined, true)
    return
  }
  const metadata = await readFileMetadata(file)
  const rows = metadata.row_groups.reduce((sum, group) => sum + Number(group.num_rows ?? 0n), 0)
  // A few windows spread over the file, from the seed.
  let state = windowSeed >>> 0
  const next = (n: number) => {
    state = (Math.imul(state, 1103515245) + 12345) >>> 0
    return n > 0 ? state % n : 0
  }
  for (let w = 0; w < 3; w++) {
    const rowStart = next(Math.max(1, rows))
    await readParquetData({
      file, metadata, rowStart, rowEnd: rowStart + 1 + next(64), rowFormat: 'object', useOffsetIndex: true, compressors,
      onComplete: () => {},
    })
  }
}
