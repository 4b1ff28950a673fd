import { useCallback, useRef } from 'react'
import { AboutPopover } from './AboutPopover'
import { InfoIcon } from './icons'
import { shellStyles } from './shellStyles'

export interface AboutButtonProps {
  open: boolean
  onOpenChange: (open: boolean) => void
}

/** The About button with the popover hanging below it. */
export function AboutButton({ open, onOpenChange }: AboutButtonProps) {
  // A press on this button is outside the popover, so the popover's own
  // listener closes it before the click arrives; flipping the state at click
  // time would open it again at once. The click therefore flips the state the
  // press found. Keyboard clicks come without a press and flip the current state.
  const openAtPress = useRef<boolean | undefined>(undefined)
  const onClick = () => {
    const wasOpen = openAtPress.current ?? open
    openAtPress.current = undefined
    onOpenChange(!wasOpen)
  }
  const close = useCallback(() => onOpenChange(false), [onOpenChange])
  return (
    <div style={shellStyles.aboutAnchor}>
      <button
        type="button"
        title="About Tabrix"
        aria-label="About Tabrix"
        style={shellStyles.iconButton}
        onMouseDown={() => (openAtPress.current = open)}
        onClick={onClick}
      >
        <InfoIcon />
      </button>
      {open && <AboutPopover onClose={close} />}
    </div>
  )
}
