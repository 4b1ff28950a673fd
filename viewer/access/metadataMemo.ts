import { readFileMetadata } from '../../parquet/metadata'
import { cachedSourceFor } from '../../parquet/source'
import type { AsyncBuffer, FileMetaData } from '../../parquet/types'

// Held weakly by the source: an entry neither keeps its source alive nor outlives it.
const pendingMetadata = new WeakMap<AsyncBuffer, Promise<FileMetaData>>()

/**
 * The source's decoded footer, read once through its shared caching wrapper.
 * The pending read is stored at once, so concurrent requests share it; a
 * failed read stays remembered and fails every later request alike.
 */
export function metadataFor(source: AsyncBuffer): Promise<FileMetaData> {
  let pending = pendingMetadata.get(source)
  if (pending === undefined) {
    pending = readFileMetadata(cachedSourceFor(source))
    // Nobody may be waiting when it fails; whoever asks later still sees the error.
    pending.catch(() => {})
    pendingMetadata.set(source, pending)
  }
  return pending
}

export { cachedSourceFor }
