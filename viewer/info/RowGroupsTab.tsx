import { useCallback, useMemo } from 'react'
import type { FileMetaData, SchemaElement } from '../../parquet/types'
import { chunkRowOf, type ChunkRow, type RowGroupRow } from './chunkModel'
import { InfoTable, type InfoColumn } from './InfoTable'
import { INFO_ROW_HEIGHT, infoStyles } from './infoStyles'
import { countText } from './numbers'
import type { RawFooter } from './rawFooter'

/** What the chunk table lists: one row group's chunks, or one column's over all row groups. */
export type ChunkSelection = { kind: 'rowGroup'; index: number } | { kind: 'column'; leaf: number }

export interface RowGroupsTabProps {
  metadata: FileMetaData
  leaves: readonly SchemaElement[]
  /** Undefined while the raw bounds are read: the chunk rows then have no min and max. */
  raw: RawFooter | undefined
  rowGroups: readonly RowGroupRow[]
  selection: ChunkSelection
  onSelect: (selection: ChunkSelection) => void
  /** Asks the grid to show the file row. */
  onGoToRow?: (row: number) => void
}

function flag(present: boolean) {
  return present ? <span style={infoStyles.yes}>yes</span> : <span style={infoStyles.no}>no</span>
}

const optionalCount = (value: number | undefined) => (value === undefined ? '' : countText(value))

const GROUP_COLUMNS: InfoColumn<RowGroupRow>[] = [
  { key: 'index', title: '#', width: 56, numeric: true, render: (row) => String(row.index) },
  { key: 'rows', title: 'Rows', width: 96, numeric: true, render: (row) => countText(row.rows) },
  { key: 'firstRow', title: 'First row', width: 104, numeric: true, render: (row) => countText(row.firstRow) },
  { key: 'byteSize', title: 'Byte size', width: 112, numeric: true, render: (row) => optionalCount(row.byteSize) },
  { key: 'compressed', title: 'Compressed', width: 112, numeric: true, render: (row) => countText(row.compressed) },
  { key: 'fileOffset', title: 'File offset', width: 112, numeric: true, render: (row) => optionalCount(row.fileOffset) },
]

/** The row groups above, the chunks of the chosen row group or column below. */
export function RowGroupsTab({ metadata, leaves, raw, rowGroups, selection, onSelect, onGoToRow }: RowGroupsTabProps) {
  const byColumn = selection.kind === 'column'
  const onRowGroupClick = useCallback(
    (index: number) => {
      onSelect({ kind: 'rowGroup', index })
      const group = rowGroups[index]
      if (group !== undefined) onGoToRow?.(group.firstRow)
    },
    [onSelect, onGoToRow, rowGroups],
  )

  const chunkColumns = useMemo((): InfoColumn<ChunkRow>[] => {
    const first: InfoColumn<ChunkRow> = byColumn
      ? {
          key: 'rowGroup',
          title: 'Row group',
          width: 84,
          numeric: true,
          render: (chunk) => (
            <button type="button" style={infoStyles.link} onClick={() => onRowGroupClick(chunk.rowGroup)}>
              {chunk.rowGroup}
            </button>
          ),
        }
      : {
          key: 'path',
          title: 'Column',
          width: 180,
          render: (chunk) => (
            <button
              type="button"
              style={infoStyles.link}
              title={`${chunk.path}: its chunks in every row group`}
              onClick={() => onSelect({ kind: 'column', leaf: chunk.column })}
            >
              {chunk.path}
            </button>
          ),
        }
    return [
      first,
      { key: 'codec', title: 'Codec', width: 96, render: (chunk) => chunk.codec },
      { key: 'encodings', title: 'Encodings', width: 210, render: (chunk) => chunk.encodings },
      { key: 'pages', title: 'Pages', width: 110, render: (chunk) => chunk.pages || <span style={infoStyles.muted}>—</span> },
      { key: 'values', title: 'Values', width: 84, numeric: true, render: (chunk) => optionalCount(chunk.values) },
      { key: 'compressed', title: 'Compressed', width: 96, numeric: true, render: (chunk) => optionalCount(chunk.compressed) },
      { key: 'uncompressed', title: 'Uncompressed', width: 104, numeric: true, render: (chunk) => optionalCount(chunk.uncompressed) },
      { key: 'dictionary', title: 'Dict', width: 48, render: (chunk) => flag(chunk.dictionary) },
      { key: 'min', title: 'Min', width: 150, render: (chunk) => chunk.min ?? '' },
      { key: 'max', title: 'Max', width: 150, render: (chunk) => chunk.max ?? '' },
      { key: 'nullCount', title: 'Nulls', width: 72, numeric: true, render: (chunk) => optionalCount(chunk.nullCount) },
      { key: 'distinctCount', title: 'Distinct', width: 72, numeric: true, render: (chunk) => optionalCount(chunk.distinctCount) },
      { key: 'offsetIndex', title: 'Offset index', width: 84, render: (chunk) => flag(chunk.offsetIndex) },
      { key: 'columnIndex', title: 'Column index', width: 92, render: (chunk) => flag(chunk.columnIndex) },
      { key: 'bloomFilter', title: 'Bloom filter', width: 84, render: (chunk) => flag(chunk.bloomFilter) },
    ]
  }, [byColumn, onRowGroupClick, onSelect])

  const chunkCount = byColumn ? rowGroups.length : (metadata.row_groups[selection.index]?.columns.length ?? 0)
  const chunkAt = useCallback(
    (i: number) =>
      selection.kind === 'column'
        ? chunkRowOf(metadata, leaves, raw, i, selection.leaf)
        : chunkRowOf(metadata, leaves, raw, selection.index, i),
    [metadata, leaves, raw, selection],
  )
  const rowGroupAt = useCallback((i: number) => rowGroups[i], [rowGroups])

  const columnPath = byColumn ? (metadata.row_groups[0]?.columns[selection.leaf]?.meta_data?.path_in_schema.join('.') ?? leaves[selection.leaf]?.name) : undefined

  return (
    <div style={infoStyles.split}>
      {/* As tall as its rows (a title, a header, the rows, a scroll bar's room), at most 38% of the view. */}
      <div style={{ ...infoStyles.rowGroupsPane, height: 30 + (rowGroups.length + 1) * INFO_ROW_HEIGHT + 14 }}>
        <div style={infoStyles.paneTitle}>
          {countText(rowGroups.length)} row groups{onGoToRow !== undefined && <span style={infoStyles.muted}>· click one to show its first row</span>}
        </div>
        <InfoTable
          label="Row groups"
          columns={GROUP_COLUMNS}
          count={rowGroups.length}
          rowAt={rowGroupAt}
          onRowClick={onRowGroupClick}
          selected={selection.kind === 'rowGroup' ? selection.index : undefined}
        />
      </div>
      <div style={infoStyles.chunksPane}>
        <div style={infoStyles.paneTitle} data-chunks-title="">
          {byColumn ? (
            <>
              <span>Column {columnPath} in every row group</span>
              <button type="button" style={infoStyles.smallButton} onClick={() => onSelect({ kind: 'rowGroup', index: 0 })}>
                By row group
              </button>
            </>
          ) : rowGroups.length === 0 ? (
            <span>The file has no row groups.</span>
          ) : (
            <span>
              Column chunks of row group {selection.index} ({countText(chunkCount)})
            </span>
          )}
        </div>
        <InfoTable label="Column chunks" columns={chunkColumns} count={chunkCount} rowAt={chunkAt} />
      </div>
    </div>
  )
}
