// A window of rows in a dictionary-index page of a flat column, decoded
// without the page's other rows. DuckDB writes a row group's column as one
// page of up to a million rows: a window deep inside it would otherwise build
// and check a million levels and indices for a few hundred rows. Here the runs
// before the window are passed over by their headers (definition levels
// counted where rows may be null), and only the window's levels and indices
// are decoded and checked.

import { maxDefinitionLevel } from '../schema'
import type { PageHeader } from './page'
import { bitWidthOf, decodeHybridFrom } from './hybrid'
import { countLevel, cursorOver, skipAllPresentLevels } from './pageData'
import type { DecodedPage, PageContext, RowCut } from './pageData'

const NO_LEVELS = new Uint8Array(0)

/** The rows `lead` … `lead + rows` of a version-1 index page body (decompressed), as the decoded page of only those rows. */
export function indexPageWindow(
  bytes: Uint8Array,
  header: PageHeader,
  context: Pick<PageContext, 'schemaPath'>,
  cut: RowCut,
): { page: DecodedPage; dropped: number; endsWindow: boolean } {
  const dph = header.data_page_header
  if (!dph) throw new Error('parquet data page header is undefined')
  const count = dph.num_values
  const lead = Math.min(cut.lead, count)
  const rows = Math.min(cut.lead + cut.rows, count) - lead
  const maxDefinition = maxDefinitionLevel(context.schemaPath)
  const cursor = cursorOver(bytes)
  let valueStart = lead
  let values = rows
  let definitionLevels: ArrayLike<number> = NO_LEVELS
  if (maxDefinition > 0 && !skipAllPresentLevels(cursor, count, maxDefinition)) {
    const levels = maxDefinition < 256 ? new Uint8Array(rows) : new Uint16Array(rows)
    valueStart = decodeHybridFrom(cursor, bitWidthOf(maxDefinition), lead, levels, undefined, maxDefinition)
    for (let i = 0; i < rows; i++) {
      if (levels[i]! > maxDefinition) {
        throw new Error(`parquet level out of range at entry ${lead + i}: definition ${levels[i]} (max ${maxDefinition})`)
      }
    }
    values = countLevel(levels, maxDefinition, 0, rows)
    definitionLevels = levels
  }
  let indices: Uint8Array | Uint16Array | Uint32Array = new Uint8Array(0)
  if (values > 0) {
    if (cursor.offset >= bytes.length) {
      throw new Error(`parquet dictionary indices missing: page ends at offset ${cursor.offset}`)
    }
    const bitWidth = bytes[cursor.offset++]!
    indices = bitWidth <= 8 ? new Uint8Array(values) : bitWidth <= 16 ? new Uint16Array(values) : new Uint32Array(values)
    // Width 0 on a version-1 page: every index is 0.
    if (bitWidth > 0) decodeHybridFrom(cursor, bitWidth, valueStart, indices, bytes.length - cursor.offset)
  }
  return {
    page: { definitionLevels, repetitionLevels: NO_LEVELS, dataPage: indices },
    dropped: lead,
    endsWindow: lead + rows < count,
  }
}
