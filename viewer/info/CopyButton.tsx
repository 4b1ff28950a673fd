import { useEffect, useState } from 'react'
import { copyText } from './copyText'
import { infoStyles } from './infoStyles'

type State = 'idle' | 'copied' | 'failed'

const LABELS: Record<State, string> = { idle: 'Copy', copied: 'Copied', failed: 'Copy failed' }

/** Copies `text`; says for a moment whether that worked. */
export function CopyButton({ text, label }: { text: string; label: string }) {
  const [state, setState] = useState<State>('idle')
  useEffect(() => {
    if (state === 'idle') return
    const timer = setTimeout(() => setState('idle'), 1500)
    return () => clearTimeout(timer)
  }, [state])
  return (
    <button
      type="button"
      aria-label={`Copy ${label}`}
      style={infoStyles.smallButton}
      onClick={() => {
        void copyText(text).then((copied) => setState(copied ? 'copied' : 'failed'))
      }}
    >
      {LABELS[state]}
    </button>
  )
}
