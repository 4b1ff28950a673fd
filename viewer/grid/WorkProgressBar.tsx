import { useEffect, useState, type CSSProperties } from 'react'
import type { WorkProgress } from '../controller'

/** Work shorter than this shows nothing: a flash of a bar would only distract. */
export const PROGRESS_DELAY_MS = 500

const PANEL_BACKGROUND = '#ffffff'
const PANEL_BORDER = 'rgba(0,0,0,0.08)'
const PANEL_TEXT = '#0a2540'
const PANEL_MUTED = '#5b6b7b'
const TRACK = '#e6ebf1'
const FILL = '#6366f1'

const progressStyles = {
  panel: {
    position: 'absolute',
    top: 44,
    left: '50%',
    transform: 'translateX(-50%)',
    zIndex: 20,
    minWidth: 320,
    maxWidth: '90%',
    padding: '10px 14px',
    background: PANEL_BACKGROUND,
    border: `1px solid ${PANEL_BORDER}`,
    borderRadius: 8,
    boxShadow: '0 8px 24px rgba(0,0,0,0.10)',
    fontSize: 12,
    color: PANEL_TEXT,
  },
  line: { display: 'flex', alignItems: 'center', gap: 10 },
  task: { flex: 1, minWidth: 0, overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap', fontWeight: 600 },
  figure: { color: PANEL_MUTED, fontVariantNumeric: 'tabular-nums', whiteSpace: 'nowrap' },
  track: { marginTop: 8, height: 4, borderRadius: 2, background: TRACK, overflow: 'hidden' },
  fill: { height: '100%', background: FILL, borderRadius: 2 },
  cancel: {
    border: `1px solid ${PANEL_BORDER}`,
    background: PANEL_BACKGROUND,
    color: PANEL_TEXT,
    borderRadius: 6,
    padding: '2px 10px',
    fontSize: 12,
    fontFamily: 'inherit',
    cursor: 'pointer',
  },
} satisfies Record<string, CSSProperties>

export interface WorkProgressBarProps {
  computing: boolean
  progress: WorkProgress | null
  onCancel: () => void
}

/**
 * The step under way once work has run longer than half a second: what is
 * being done, how far (a share when it is known, the time taken otherwise),
 * and Cancel; Escape anywhere cancels too.
 */
export function WorkProgressBar({ computing, progress, onCancel }: WorkProgressBarProps) {
  const [now, setNow] = useState(() => performance.now())
  const [since, setSince] = useState<number | null>(null)
  useEffect(() => {
    if (!computing) {
      setSince(null)
      return
    }
    setSince(performance.now())
    // A tick a quarter second: enough for the time shown, and the first one makes the bar appear after the delay.
    const timer = setInterval(() => setNow(performance.now()), 250)
    return () => clearInterval(timer)
  }, [computing])
  const shown = computing && since !== null && now - since >= PROGRESS_DELAY_MS
  useEffect(() => {
    if (!shown) return
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return
      // The key is the cancel's alone: the grid would also drop its active cell.
      event.preventDefault()
      event.stopPropagation()
      onCancel()
    }
    window.addEventListener('keydown', onKeyDown, true)
    return () => window.removeEventListener('keydown', onKeyDown, true)
  }, [shown, onCancel])
  if (!shown) return null

  const known = progress !== null && progress.total > 0
  const share = known ? Math.min(1, progress.done / progress.total) : 0
  const seconds = ((now - (progress?.startedAt ?? since)) / 1000).toFixed(1)
  return (
    <div role="status" aria-live="polite" data-work-progress="" style={progressStyles.panel}>
      <div style={progressStyles.line}>
        <span style={progressStyles.task}>{progress?.task ?? 'Working'}…</span>
        <span style={progressStyles.figure} data-progress-figure="">
          {known ? `${Math.floor(share * 100)}%` : `${seconds} s`}
        </span>
        <button type="button" style={progressStyles.cancel} onClick={onCancel} title="Stop (Escape)">
          Cancel
        </button>
      </div>
      {known && (
        <div style={progressStyles.track}>
          <div style={{ ...progressStyles.fill, width: `${share * 100}%` }} />
        </div>
      )}
    </div>
  )
}
