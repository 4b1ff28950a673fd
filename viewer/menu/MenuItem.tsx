import type { ReactNode } from 'react'
import { highlightedItemStyle, itemIconStyle, itemStyle } from './menuStyles'

export interface MenuItemProps {
  icon: string
  label: string
  highlighted?: boolean
  /** Drawn at the item's right end (a badge or a dot). */
  trailing?: ReactNode
  onClick: () => void
}

export function MenuItem({ icon, label, highlighted = false, trailing, onClick }: MenuItemProps) {
  return (
    <button type="button" role="menuitem" onClick={onClick} style={highlighted ? highlightedItemStyle : itemStyle}>
      <span style={itemIconStyle}>{icon}</span>
      <span>{label}</span>
      {trailing}
    </button>
  )
}
