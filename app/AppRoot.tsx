import { useEffect, useRef, useState, type CSSProperties } from 'react'
import type { AsyncBuffer } from '../parquet/types'
import { invoke } from './bridge'
import { loadTableMetadata } from '../viewer'
import { hostFileByteSource } from './hostFileByteSource'
import { openWithDialog } from './openWithDialog'
import { ViewerShell, type ViewerShellHandle } from './ViewerShell'

const PAGE_STYLE: CSSProperties = { height: '100vh', fontFamily: "'Inter', system-ui, sans-serif" }

/** The page: one viewer shell, the command-line file and the Ctrl+O shortcut. */
export function AppRoot() {
  const [initialSource, setInitialSource] = useState<AsyncBuffer>()
  const shellRef = useRef<ViewerShellHandle>(null)

  useEffect(() => {
    let mounted = true
    // A missing or unreadable command-line file is no error worth showing: the drop zone stays.
    commandLineSource()
      .then((source) => {
        if (mounted && source) setInitialSource(source)
      })
      .catch(() => {})
    return () => {
      mounted = false
    }
  }, [])

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      // With Shift the key reads "O", which is deliberately left alone.
      if (!event.ctrlKey || event.key !== 'o') return
      event.preventDefault()
      void shellRef.current?.requestOpen()
    }
    window.addEventListener('keydown', onKeyDown)
    return () => window.removeEventListener('keydown', onKeyDown)
  }, [])

  return (
    <ViewerShell
      ref={shellRef}
      initialSource={initialSource}
      onRequestOpen={openWithDialog}
      writeClipboard={writeHostClipboard}
      style={PAGE_STYLE}
    />
  )
}

/** Copies reach the desktop clipboard through the host: WebKitGTK's own clipboard calls need a key press still in hand. */
async function writeHostClipboard(text: string): Promise<void> {
  await invoke<null>('clipboard_set_text', { text })
}

async function commandLineSource(): Promise<AsyncBuffer | undefined> {
  const path = await invoke<string | null>('get_cli_file_path')
  if (!path) return undefined
  const source = await hostFileByteSource(path)
  // The footer is read while the shell renders the viewer, which then finds
  // it in the same per-source memo (and shows its failure, if any).
  loadTableMetadata(source).catch(() => {})
  return source
}
