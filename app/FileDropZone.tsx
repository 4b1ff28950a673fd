import { useRef, useState, type ChangeEvent, type DragEvent, type KeyboardEvent, type MouseEvent } from 'react'
import { compactZoneStyles, fullZoneStyles } from './dropZoneStyles'
import { DocumentIcon } from './icons'
import { shellStyles } from './shellStyles'

export interface FileDropZoneProps {
  onFileSelect: (file: File) => void
  /** A dropped file whose name has none of the accepted endings. */
  onFileRefused?: (file: File) => void
  /** Replaces the zone's own file input, e.g. with the host's file dialog. */
  onCustomOpen?: () => void
  /** Accepted file-name endings, matched case-sensitively on drop. */
  accept?: string[]
  compact?: boolean
  className?: string
  label?: string
  buttonLabel?: string
}

const DEFAULT_ACCEPT = ['.parquet']

export function FileDropZone({
  onFileSelect,
  onFileRefused,
  onCustomOpen,
  accept = DEFAULT_ACCEPT,
  compact = false,
  className,
  label,
  buttonLabel,
}: FileDropZoneProps) {
  const [dragging, setDragging] = useState(false)
  const inputRef = useRef<HTMLInputElement>(null)

  const activate = () => {
    if (onCustomOpen) onCustomOpen()
    else inputRef.current?.click()
  }
  const onDragOver = (event: DragEvent) => {
    stopDrag(event)
    setDragging(true)
  }
  const onDragLeave = (event: DragEvent) => {
    stopDrag(event)
    setDragging(false)
  }
  const onDrop = (event: DragEvent) => {
    stopDrag(event)
    setDragging(false)
    const file = event.dataTransfer.files[0]
    if (!file) return
    if (accept.some((ending) => file.name.endsWith(ending))) onFileSelect(file)
    else onFileRefused?.(file)
  }
  const onKeyDown = (event: KeyboardEvent) => {
    // Keys on the inner button are the button's own: they would activate twice.
    if (event.target !== event.currentTarget) return
    if (event.key !== 'Enter' && event.key !== ' ') return
    event.preventDefault()
    activate()
  }
  const onButtonClick = (event: MouseEvent) => {
    event.stopPropagation()
    activate()
  }
  const onInputChange = (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0]
    if (file) onFileSelect(file)
    // Emptied so that choosing the same file again fires another change.
    event.target.value = ''
  }

  const styles = compact ? compactZoneStyles : fullZoneStyles
  const zoneStyle = dragging ? { ...styles.zone, ...styles.zoneDragOver } : styles.zone
  const accessibleName =
    label ?? (compact ? 'Drop a file here or click to select' : 'Drop a parquet file here or click to select')

  return (
    <>
      <div
        role="button"
        tabIndex={0}
        aria-label={accessibleName}
        className={className}
        style={zoneStyle}
        onClick={activate}
        onKeyDown={onKeyDown}
        onDragOver={onDragOver}
        onDragLeave={onDragLeave}
        onDrop={onDrop}
      >
        {compact ? (
          <>
            <span style={compactZoneStyles.icon}>+</span>
            <span style={compactZoneStyles.text}>{buttonLabel ?? 'Open file'}</span>
          </>
        ) : (
          <>
            <div style={fullZoneStyles.iconCircle}>
              <DocumentIcon />
            </div>
            <div style={fullZoneStyles.textGroup}>
              <p style={fullZoneStyles.title}>{label ?? 'Open a Parquet file'}</p>
              <p style={fullZoneStyles.hint}>Drag &amp; drop a .parquet file here, or click to browse</p>
            </div>
            <button type="button" style={fullZoneStyles.button} onClick={onButtonClick}>
              {buttonLabel ?? 'Choose file'}
            </button>
            <p style={fullZoneStyles.supportedLabel}>.parquet</p>
          </>
        )}
      </div>
      {/* Outside the zone: a click on it must not bubble back into the zone's own click. */}
      <input
        ref={inputRef}
        type="file"
        accept={accept.join(',')}
        style={shellStyles.hiddenInput}
        onChange={onInputChange}
      />
    </>
  )
}

function stopDrag(event: DragEvent) {
  event.preventDefault()
  event.stopPropagation()
}
