import { readyDecompressors } from '../../parquet/codecs'
import { readFileMetadata } from '../../parquet/metadata'
import { budgetOf, forgetOnClose } from '../../parquet/memoryBudget'
import { cachedSourceFor } from '../../parquet/source'
import type { AsyncBuffer, FileMetaData } from '../../parquet/types'

// Held weakly by the source: an entry neither keeps its source alive nor outlives it.
const pendingMetadata = new WeakMap<AsyncBuffer, Promise<FileMetaData>>()

/**
 * The source's decoded footer, read once through its shared caching wrapper,
 * with the codec module compiled by then when the file's pages need it, so
 * that no page read waits for it (where it cannot compile, a compressed
 * page's read fails with the reason).
 * The pending read is stored at once, so concurrent requests share it; a
 * failed read stays remembered and fails every later request alike. When
 * the source's memory budget closes (the file is closed), the footer is
 * forgotten; a late request then reads it again without keeping it.
 */
export function metadataFor(source: AsyncBuffer): Promise<FileMetaData> {
  let pending = pendingMetadata.get(source)
  if (pending === undefined) {
    pending = readFileMetadata(cachedSourceFor(source)).then(async (metadata) => {
      // Snappy and plain pages are read without the module: its compiling would only hold up the first rows.
      if (needsCodecModule(metadata)) await readyDecompressors().catch(() => {})
      return metadata
    })
    // Nobody may be waiting when it fails; whoever asks later still sees the error.
    pending.catch(() => {})
    if (budgetOf(source)?.closed) return pending
    pendingMetadata.set(source, pending)
    const kept = pending
    forgetOnClose(source, () => {
      if (pendingMetadata.get(source) === kept) pendingMetadata.delete(source)
    })
  }
  return pending
}

function needsCodecModule(metadata: FileMetaData): boolean {
  return metadata.row_groups.some((group) =>
    group.columns.some((chunk) => {
      const codec = chunk.meta_data?.codec
      return codec !== undefined && codec !== 'UNCOMPRESSED' && codec !== 'SNAPPY'
    }),
  )
}

export { cachedSourceFor }
