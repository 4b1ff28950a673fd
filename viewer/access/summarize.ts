import { schemaTreeOf } from '../../parquet/schema'
import type { FileMetaData } from '../../parquet/types'
import { typeLabel, valueTypeOf } from '../format'
import type { TableMetadata } from './types'

export function summarizeMetadata(metadata: FileMetaData): TableMetadata {
  const columns = schemaTreeOf(metadata).children.map((node) => {
    const valueType = valueTypeOf(node)
    return { name: node.element.name, type: typeLabel(valueType), valueType, nullable: node.element.repetition_type !== 'REQUIRED' }
  })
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
