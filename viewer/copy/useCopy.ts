import { useCallback, useEffect, useRef, useState } from 'react'
import type { RowRecord } from '../access'
import type { ClipboardWriter } from './clipboard'
import type { CopyStatus } from './CopyMessage'
import { overLimitMessage } from './plan'
import { copyTextInSteps, type CopyColumn, type CopyForm } from './tableText'

/** One copy: which rows (display positions) and columns, in which form, read how. */
export interface CopyRequest {
  form: CopyForm
  columns: readonly CopyColumn[]
  positions: readonly number[]
  readRows: (positions: ArrayLike<number>, onProgress: (done: number, total: number) => void, signal: AbortSignal) => Promise<RowRecord[]>
}

/** Rows at which reading shows its progress; below, a copy is quick enough to pass without one. */
const SHOW_PROGRESS_ROWS = 2000
const DONE_SHOWN_MS = 1800

export interface Copying {
  status: CopyStatus | null
  copy: (request: CopyRequest) => Promise<void>
  /** Puts a ready text on the clipboard (a column name, an inspected value or path). */
  copyPlain: (text: string, what: string) => Promise<void>
  cancel: () => void
  dismiss: () => void
}

/** Copies with their status: progress while rows are read, a short "Copied" or an error message. */
export function useCopy(writeClipboard: ClipboardWriter): Copying {
  const [status, setStatus] = useState<CopyStatus | null>(null)
  const abortRef = useRef<AbortController | null>(null)
  const timerRef = useRef<ReturnType<typeof setTimeout> | undefined>(undefined)
  useEffect(() => () => {
    clearTimeout(timerRef.current)
    abortRef.current?.abort()
  }, [])

  const finish = useCallback((next: CopyStatus) => {
    clearTimeout(timerRef.current)
    setStatus(next)
    if (next.kind === 'done') timerRef.current = setTimeout(() => setStatus(null), DONE_SHOWN_MS)
  }, [])

  const write = useCallback(
    async (text: string, done: string) => {
      try {
        await writeClipboard(text)
        finish({ kind: 'done', text: done })
      } catch (error) {
        finish({ kind: 'error', text: `Copy failed: ${error instanceof Error ? error.message : String(error)}` })
      }
    },
    [writeClipboard, finish],
  )

  const copy = useCallback(
    async (request: CopyRequest) => {
      const { positions, columns } = request
      if (positions.length === 0 || columns.length === 0) return
      const over = overLimitMessage(positions.length, columns.length)
      if (over !== null) return finish({ kind: 'error', text: over })
      abortRef.current?.abort()
      const abort = new AbortController()
      abortRef.current = abort
      const showProgress = positions.length >= SHOW_PROGRESS_ROWS
      let rows: RowRecord[]
      try {
        rows = await request.readRows(
          positions,
          (done, total) => {
            if (showProgress && !abort.signal.aborted) setStatus({ kind: 'reading', done, total })
          },
          abort.signal,
        )
      } catch (error) {
        if (abort.signal.aborted) return
        return finish({ kind: 'error', text: `Copy failed: ${error instanceof Error ? error.message : String(error)}` })
      }
      let text: string
      try {
        text = await copyTextInSteps(request.form, columns, rows, abort.signal)
      } catch (error) {
        // A cancelled copy leaves the status to whatever came after it.
        if (abort.signal.aborted) return
        return finish({ kind: 'error', text: `Copy failed: ${error instanceof Error ? error.message : String(error)}` })
      }
      if (abort.signal.aborted) return
      abortRef.current = null
      const cells = rows.length * columns.length
      const what = cells === 1 ? '1 cell' : `${rows.length.toLocaleString('en-US')} × ${columns.length} cells`
      const form = request.form === 'csv' ? ' as CSV' : request.form === 'json' ? ' as JSON' : ''
      await write(text, `Copied ${what}${form}`)
    },
    [finish, write],
  )

  const copyPlain = useCallback((text: string, what: string) => write(text, `Copied ${what}`), [write])
  const cancel = useCallback(() => {
    abortRef.current?.abort()
    abortRef.current = null
    setStatus(null)
  }, [])
  const dismiss = useCallback(() => setStatus(null), [])
  return { status, copy, copyPlain, cancel, dismiss }
}
