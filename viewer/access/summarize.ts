import type { FileMetaData } from '../../parquet/types'
import type { TableMetadata } from './types'

export function summarizeMetadata(metadata: FileMetaData): TableMetadata {
  const columns = metadata.schema.slice(1).map((element) => ({
    name: element.name,
    type: element.type ?? 'UNKNOWN',
    nullable: element.repetition_type !== 'REQUIRED',
  }))
  const rowGroupOffsets = [0]
  let total = 0
  for (const group of metadata.row_groups) {
    total += Number(group.num_rows ?? 0n)
    rowGroupOffsets.push(total)
  }
  const summary: TableMetadata = {
    rowCount: Number(metadata.num_rows ?? 0n),
    columns,
    rowGroups: metadata.row_groups.length,
    rowGroupOffsets,
  }
  if (metadata.created_by !== undefined) summary.createdBy = metadata.created_by
  return summary
}
