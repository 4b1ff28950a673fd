import { memo } from 'react'
import { formatValue, type ValueType } from '../format'
import type { GroupInfo } from '../pipeline'
import { ROW_HEIGHT } from '../scroller'
import { gridStyles } from './gridStyles'

export interface GroupHeaderRowProps {
  group: GroupInfo
  groupIndex: number
  /** The grouping column's type, by which the group's value is written. */
  valueType: ValueType | undefined
  /** Layout total width plus the row-number width. */
  width: number
  onToggle: (groupIndex: number) => void
}

/** "▸ label (1,234)": a click anywhere expands or collapses the group. */
export const GroupHeaderRow = memo(function GroupHeaderRow({ group, groupIndex, valueType, width, onToggle }: GroupHeaderRowProps) {
  return (
    <div
      role="row"
      aria-expanded={group.expanded}
      data-group-index={groupIndex}
      onClick={() => onToggle(groupIndex)}
      style={{ ...gridStyles.groupHeaderRow, width, height: ROW_HEIGHT }}
    >
      <span style={gridStyles.groupChevron}>{group.expanded ? '▾' : '▸'}</span>
      <span style={gridStyles.groupLabel}>{formatValue(group.key, valueType)}</span>
      <span style={gridStyles.groupCount}>({group.count.toLocaleString()})</span>
    </div>
  )
})
