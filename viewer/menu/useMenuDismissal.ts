import { useEffect, useRef, type RefObject } from 'react'

/**
 * Calls `onClose` for a mouse press outside `menuRef`'s element or for the
 * Escape key, anywhere in the document. Both listen in the capture phase so
 * that a handler which stops propagation (the resize handle does) cannot
 * keep the menu open.
 */
export function useMenuDismissal(menuRef: RefObject<HTMLElement | null>, onClose: () => void): void {
  const onCloseRef = useRef(onClose)
  useEffect(() => {
    onCloseRef.current = onClose
  })
  useEffect(() => {
    const onMouseDown = (event: MouseEvent) => {
      const menu = menuRef.current
      if (menu !== null && event.target instanceof Node && menu.contains(event.target)) return
      onCloseRef.current()
    }
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onCloseRef.current()
    }
    document.addEventListener('mousedown', onMouseDown, true)
    document.addEventListener('keydown', onKeyDown, true)
    return () => {
      document.removeEventListener('mousedown', onMouseDown, true)
      document.removeEventListener('keydown', onKeyDown, true)
    }
  }, [menuRef])
}
