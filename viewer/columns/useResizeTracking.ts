import { useEffect } from 'react'

/**
 * While a resize is under way, pointer movement anywhere in the document
 * feeds `updateResize` and the next button release anywhere ends it; the
 * listeners go away with the resize.
 */
export function useResizeTracking(
  resizing: boolean,
  updateResize: (pointerX: number) => void,
  endResize: () => void,
): void {
  useEffect(() => {
    if (!resizing) return undefined
    const onMove = (event: MouseEvent) => updateResize(event.clientX)
    const onUp = () => endResize()
    document.addEventListener('mousemove', onMove)
    document.addEventListener('mouseup', onUp)
    return () => {
      document.removeEventListener('mousemove', onMove)
      document.removeEventListener('mouseup', onUp)
    }
  }, [resizing, updateResize, endResize])
}
