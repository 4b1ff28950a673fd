import { useRef } from 'react'
import { menuPosition, useMenuDismissal } from '../menu'
import { toolStyles } from '../grid/toolStyles'
import type { CopyForm } from './tableText'

export interface CellMenuProps {
  x: number
  y: number
  onCopy: (form: CopyForm) => void
  onCopyColumnName: () => void
  onClose: () => void
}

const ITEMS: { form: CopyForm; label: string; keys?: string }[] = [
  { form: 'tsv', label: 'Copy', keys: 'Ctrl+C' },
  { form: 'tsv-headers', label: 'Copy with headers', keys: 'Ctrl+Shift+C' },
  { form: 'csv', label: 'Copy as CSV' },
  { form: 'json', label: 'Copy as JSON' },
]

/** The menu of a right-click on cells: the copy forms of the selection, and the column's name. */
export function CellMenu({ x, y, onCopy, onCopyColumnName, onClose }: CellMenuProps) {
  const ref = useRef<HTMLDivElement>(null)
  useMenuDismissal(ref, onClose)
  const { left, top } = menuPosition(x, y, window.innerWidth, window.innerHeight)
  const act = (action: () => void) => () => {
    onClose()
    action()
  }
  return (
    <div ref={ref} role="menu" data-cell-menu="" style={{ ...toolStyles.menu, left, top }}>
      {ITEMS.map((item) => (
        <button
          key={item.form}
          type="button"
          role="menuitem"
          aria-keyshortcuts={item.keys}
          style={toolStyles.menuItem}
          onClick={act(() => onCopy(item.form))}
        >
          {item.label}
          {item.keys !== undefined && (
            <span aria-hidden="true" style={toolStyles.menuKeys}>
              {item.keys}
            </span>
          )}
        </button>
      ))}
      <div style={toolStyles.menuSeparator} />
      <button type="button" role="menuitem" style={toolStyles.menuItem} onClick={act(onCopyColumnName)}>
        Copy column name
      </button>
    </div>
  )
}
