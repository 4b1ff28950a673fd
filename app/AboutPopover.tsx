import { useEffect } from 'react'
import { shellStyles } from './shellStyles'

const POPOVER_ATTRIBUTE = 'data-about-popover'

export function AboutPopover({ onClose }: { onClose: () => void }) {
  useEffect(() => {
    const onPress = (event: MouseEvent) => {
      const target = event.target
      if (target instanceof Element && target.closest(`[${POPOVER_ATTRIBUTE}]`)) return
      onClose()
    }
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onClose()
    }
    document.addEventListener('mousedown', onPress)
    document.addEventListener('keydown', onKey)
    return () => {
      document.removeEventListener('mousedown', onPress)
      document.removeEventListener('keydown', onKey)
    }
  }, [onClose])

  return (
    <div data-about-popover="" style={shellStyles.aboutPopover}>
      <div style={shellStyles.aboutTitle}>Tabrix</div>
      <div style={shellStyles.aboutText}>A fast, lightweight Parquet file viewer.</div>
      <div style={shellStyles.aboutVersion}>v0.1.0</div>
    </div>
  )
}
