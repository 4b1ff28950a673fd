import { useCallback, useRef, useState } from 'react'

export interface ContainerSize {
  width: number
  height: number
}

/** The stored size, or `next` when either side moved by a pixel or more. */
export function nextContainerSize(stored: ContainerSize, next: ContainerSize): ContainerSize {
  const same = Math.abs(stored.width - next.width) < 1 && Math.abs(stored.height - next.height) < 1
  return same ? stored : next
}

export interface ContainerSizeObserver {
  size: ContainerSize
  /** Ref callback for the element to observe; stable across renders. */
  ref: (element: HTMLElement | null) => void
}

/**
 * The content size of the viewer's outer container. Reports are applied on
 * the next animation frame, the latest replacing one still waiting, so a
 * window drag costs one render per frame at most.
 */
export function useContainerSizeObserver(): ContainerSizeObserver {
  const [size, setSize] = useState<ContainerSize>({ width: 0, height: 0 })
  const observerRef = useRef<ResizeObserver | null>(null)
  const frameRef = useRef<number | null>(null)

  const ref = useCallback((element: HTMLElement | null) => {
    observerRef.current?.disconnect()
    observerRef.current = null
    if (frameRef.current !== null) cancelAnimationFrame(frameRef.current)
    frameRef.current = null
    if (element === null) return
    const observer = new ResizeObserver((entries) => {
      const entry = entries[entries.length - 1]
      if (entry === undefined) return
      const reported = { width: entry.contentRect.width, height: entry.contentRect.height }
      if (frameRef.current !== null) cancelAnimationFrame(frameRef.current)
      frameRef.current = requestAnimationFrame(() => {
        frameRef.current = null
        setSize((stored) => nextContainerSize(stored, reported))
      })
    })
    observer.observe(element)
    observerRef.current = observer
  }, [])

  return { size, ref }
}
