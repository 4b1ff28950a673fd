import type { AsyncBuffer } from '../../parquet/types'
import { metadataFor } from './metadataMemo'
import { summarizeMetadata } from './summarize'
import type { TableMetadata } from './types'

export async function loadTableMetadata(source: AsyncBuffer): Promise<TableMetadata> {
  return summarizeMetadata(await metadataFor(source))
}
