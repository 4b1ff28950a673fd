import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react'

/** Height of one value line. */
export const LINE_HEIGHT = 24
/** Lines visible at once in a full list. */
const VISIBLE_LINES = 8
/**
 * Tallest spacer the list lays out; beyond it the scroll bar maps its range
 * onto the lines (as the grid's scroller does) and the wheel moves by lines.
 */
const MAX_SPACER = 1_000_000
/** Lines drawn past the bottom edge. */
const OVERSCAN = 2

export interface ValueListProps {
  count: number
  /** One line's content; called only for the lines on screen. */
  line: (index: number) => ReactNode
  /** Changes when the lines are a different list (a new search): the list returns to its top. */
  resetKey: unknown
}

/** A virtual list of fixed-height lines: only those on screen exist, whatever the count. */
export function ValueList({ count, line, resetKey }: ValueListProps) {
  const scrollRef = useRef<HTMLDivElement | null>(null)
  const [scrollTop, setScrollTop] = useState(0)
  const [pin, setPin] = useState<{ scrollTop: number; first: number } | null>(null)
  const height = Math.min(VISIBLE_LINES, Math.max(count, 1)) * LINE_HEIGHT
  const scaled = count * LINE_HEIGHT > MAX_SPACER
  const spacer = scaled ? MAX_SPACER : count * LINE_HEIGHT
  const maxFirst = Math.max(0, count - VISIBLE_LINES)
  const maxScroll = Math.max(1, spacer - height)

  let first: number
  if (!scaled) first = Math.floor(scrollTop / LINE_HEIGHT)
  else if (pin !== null && pin.scrollTop === scrollTop) first = pin.first
  else first = Math.round((Math.min(scrollTop, maxScroll) / maxScroll) * maxFirst)
  first = Math.min(maxFirst, Math.max(0, first))

  useEffect(() => {
    setScrollTop(0)
    setPin(null)
    if (scrollRef.current !== null) scrollRef.current.scrollTop = 0
  }, [resetKey])

  // Scaled: the wheel moves by lines, three to a notch of 100 pixels.
  const latest = useRef({ first, scaled, maxFirst, maxScroll })
  latest.current = { first, scaled, maxFirst, maxScroll }
  const carry = useRef(0)
  const onWheel = useCallback((event: WheelEvent) => {
    const el = scrollRef.current
    const { first: at, scaled: isScaled, maxFirst: last, maxScroll: range } = latest.current
    if (el === null || !isScaled) return
    event.preventDefault()
    const exact = carry.current + (event.deltaMode === 1 ? event.deltaY : event.deltaY / 32)
    const lines = Math.trunc(exact)
    carry.current = exact - lines
    if (lines === 0) return
    const next = Math.min(last, Math.max(0, at + lines))
    el.scrollTop = (next / Math.max(1, last)) * range
    const settled = el.scrollTop
    setPin({ scrollTop: settled, first: next })
    setScrollTop(settled)
  }, [])
  const onScroll = useCallback(() => {
    if (scrollRef.current !== null) setScrollTop(scrollRef.current.scrollTop)
  }, [])
  const setScrollElement = useCallback(
    (el: HTMLDivElement | null) => {
      scrollRef.current?.removeEventListener('wheel', onWheel)
      scrollRef.current?.removeEventListener('scroll', onScroll)
      scrollRef.current = el
      el?.addEventListener('wheel', onWheel, { passive: false })
      el?.addEventListener('scroll', onScroll)
    },
    [onWheel, onScroll],
  )

  const lines: ReactNode[] = []
  const end = Math.min(count, first + VISIBLE_LINES + OVERSCAN)
  // Linear: lines sit at their own place in the spacer. Scaled: they follow the viewport.
  const top = scaled ? scrollTop : first * LINE_HEIGHT
  for (let i = first; i < end; i++) {
    lines.push(
      <div key={i - first} data-line={i} style={{ position: 'absolute', left: 0, right: 0, top: top + (i - first) * LINE_HEIGHT, height: LINE_HEIGHT }}>
        {line(i)}
      </div>,
    )
  }
  return (
    <div
      ref={setScrollElement}
      style={{ height, overflowY: 'auto', position: 'relative', overflowAnchor: 'none' }}
    >
      <div style={{ height: spacer, position: 'relative' }}>{lines}</div>
    </div>
  )
}
