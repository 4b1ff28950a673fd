import { memo } from 'react'
import { formatValue, type ValueType } from '../format'
import type { GroupInfo } from '../pipeline'
import { ROW_HEIGHT } from '../scroller'
import { formatCount } from './formatCount'
import { gridStyles } from './gridStyles'

export interface GroupHeaderRowProps {
  group: GroupInfo
  /** The column the rows are grouped by. */
  column: string
  groupIndex: number
  /** The grouping column's type, by which the group's value is written. */
  valueType: ValueType | undefined
  /** Layout total width plus the row-number width. */
  width: number
  onToggle: (groupIndex: number) => void
}

/** "▸ city: Paris — 12,345 rows": a click anywhere expands or collapses the group. */
export const GroupHeaderRow = memo(function GroupHeaderRow({ group, column, groupIndex, valueType, width, onToggle }: GroupHeaderRowProps) {
  return (
    <div
      role="row"
      aria-expanded={group.expanded}
      data-group-index={groupIndex}
      onClick={() => onToggle(groupIndex)}
      style={{ ...gridStyles.groupHeaderRow, width, height: ROW_HEIGHT }}
    >
      <span style={gridStyles.groupHeaderContent}>
        <span style={gridStyles.groupChevron}>{group.expanded ? '▾' : '▸'}</span>
        <span style={gridStyles.groupColumn}>{column}:</span>
        <span style={gridStyles.groupLabel}>{formatValue(group.key, valueType)}</span>
        <span style={gridStyles.groupCount}>
          — {formatCount(group.count)} {group.count === 1 ? 'row' : 'rows'}
        </span>
      </span>
    </div>
  )
})
