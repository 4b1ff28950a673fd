// The figures of the information view's overview, from the decoded footer.

import type { FileMetaData } from '../../parquet/types'

export interface Overview {
  name: string
  fileSize: number
  rows: number
  rowGroups: number
  topLevelColumns: number
  leafColumns: number
  version?: number
  createdBy?: string
  /** "none", the algorithm a plaintext footer declares, or "…" while the footer is walked for it. */
  encryption: string
  compressed: number
  uncompressed: number
  /** Bytes of the footer's metadata (without its length word and magic). */
  footerLength: number
}

export function overviewOf(
  metadata: FileMetaData,
  name: string,
  fileSize: number,
  encryption: string,
): Overview {
  let compressed = 0
  let uncompressed = 0
  for (const group of metadata.row_groups) {
    for (const chunk of group.columns) {
      compressed += Number(chunk.meta_data?.total_compressed_size ?? 0n)
      uncompressed += Number(chunk.meta_data?.total_uncompressed_size ?? 0n)
    }
  }
  const root = metadata.schema[0]
  return {
    name,
    fileSize,
    rows: Number(metadata.num_rows ?? 0n),
    rowGroups: metadata.row_groups.length,
    topLevelColumns: root?.num_children ?? 0,
    leafColumns: metadata.schema.reduce((n, element) => n + (element.type !== undefined ? 1 : 0), 0),
    version: metadata.version,
    createdBy: metadata.created_by,
    encryption,
    compressed,
    uncompressed,
    footerLength: metadata.metadata_length,
  }
}
