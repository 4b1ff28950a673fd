// Row counts are sizes the viewer allocates by (a column of as many rows as
// the file claims), so they are checked against the footer's own value
// counts: every row holds at least one entry, null or not, in every column.

import type { RowGroup } from '../types'

export function checkRowCounts(rowGroups: readonly RowGroup[]): void {
  for (const [index, group] of rowGroups.entries()) {
    const rows = group.num_rows
    if (rows === undefined) continue
    if (rows < 0n || rows > BigInt(Number.MAX_SAFE_INTEGER)) {
      throw new Error(`parquet row group ${index} has an invalid row count ${rows}`)
    }
    for (const chunk of group.columns) {
      const values = chunk.meta_data?.num_values
      if (values !== undefined && values < rows) {
        const name = chunk.meta_data?.path_in_schema.join('.')
        throw new Error(`parquet row group ${index} has ${rows} rows, but column ${name} holds only ${values} values`)
      }
    }
  }
}
