import type { AsyncBuffer } from '../parquet/types'

/** A host file picked through the open action: its bytes and the name and size the toolbar shows. */
export interface OpenedSource {
  source: AsyncBuffer
  name: string
  size?: number
}
