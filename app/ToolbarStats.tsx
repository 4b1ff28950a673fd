import type { CSSProperties } from 'react'
import { colour } from '../viewer/theme'
import { formatRowCount } from './format'

const statStyles = {
  group: {
    display: 'flex',
    alignItems: 'center',
    gap: 6,
    // Shrinks before anything else in the toolbar: the name and buttons keep their room.
    flexShrink: 99999,
    minWidth: 0,
    overflow: 'hidden',
    whiteSpace: 'nowrap',
  },
  stat: { display: 'flex', alignItems: 'center', gap: 3, flexShrink: 0 },
  value: { fontSize: 12, fontWeight: 600, color: colour.text },
  label: { fontSize: 11, color: colour.textSecondary },
  dot: { color: colour.separatorDot, fontSize: 14, lineHeight: 1, flexShrink: 0 },
} satisfies Record<string, CSSProperties>

export interface ToolbarStatProps {
  value: string
  label: string
}

/** A figure followed by what it counts: "1,234,567 rows". */
export function ToolbarStat({ value, label }: ToolbarStatProps) {
  return (
    <span style={statStyles.stat}>
      <span style={statStyles.value}>{value}</span>
      <span style={statStyles.label}>{label}</span>
    </span>
  )
}

export interface ToolbarStatsProps {
  rowCount: number
  /** Rows the filters leave, or null without filters. */
  shownRows?: number | null
  columnCount: number
}

/** The open file's row and column counts, for the toolbar's file group: "199,573 of 10,000,000 rows" under a filter. */
export function ToolbarStats({ rowCount, shownRows = null, columnCount }: ToolbarStatsProps) {
  const rows = shownRows === null ? formatRowCount(rowCount) : `${formatRowCount(shownRows)} of ${formatRowCount(rowCount)}`
  return (
    <span data-file-stats="" style={statStyles.group}>
      <span style={statStyles.dot}>·</span>
      <ToolbarStat value={rows} label="rows" />
      <span style={statStyles.dot}>·</span>
      <ToolbarStat value={String(columnCount)} label="cols" />
    </span>
  )
}
