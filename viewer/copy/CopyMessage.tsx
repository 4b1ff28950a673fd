import { toolStyles } from '../grid/toolStyles'

/** What the grid tells about a copy: reading rows, done, or why not. */
export type CopyStatus =
  | { kind: 'reading'; done: number; total: number }
  | { kind: 'done'; text: string }
  | { kind: 'error'; text: string }

export interface CopyMessageProps {
  status: CopyStatus
  onCancel: () => void
  onDismiss: () => void
}

const n = (value: number) => value.toLocaleString('en-US')

/** A message at the bottom of the grid, over the rows. */
export function CopyMessage({ status, onCancel, onDismiss }: CopyMessageProps) {
  if (status.kind === 'reading') {
    const share = status.total === 0 ? 0 : status.done / status.total
    return (
      <div role="status" data-copy-status="reading" style={toolStyles.message}>
        <span>
          Reading rows for the copy: {n(status.done)} of {n(status.total)}
        </span>
        <span style={toolStyles.progressTrack}>
          <span style={{ ...toolStyles.progressBar, display: 'block', width: `${Math.round(share * 100)}%` }} />
        </span>
        <button type="button" style={toolStyles.messageButton} onClick={onCancel}>
          Cancel
        </button>
      </div>
    )
  }
  const error = status.kind === 'error'
  return (
    <div
      role={error ? 'alert' : 'status'}
      data-copy-status={status.kind}
      style={error ? { ...toolStyles.message, ...toolStyles.messageError } : toolStyles.message}
    >
      <span>{status.text}</span>
      {error && (
        <button type="button" style={toolStyles.messageButton} onClick={onDismiss}>
          OK
        </button>
      )}
    </div>
  )
}
