import { useEffect, useLayoutEffect, useRef, useState, type CSSProperties } from 'react'
import { invoke } from './bridge'
import { loadTableMetadata, readFirstRowsAhead } from '../viewer'
import { fileNameFromPath } from './format'
import { openHostFile } from './openHostFile'
import type { OpenedSource } from './OpenedSource'
import { FileOpenError, openProblemOf, type OpenProblem } from './openProblem'
import { openWithDialog } from './openWithDialog'
import { ViewerShell, type ViewerShellHandle } from './ViewerShell'
import { FONT_STACK } from '../viewer/theme'

const PAGE_STYLE: CSSProperties = { height: '100vh', fontFamily: FONT_STACK }

/** What the host said of the command-line argument it did not take. */
interface CliProblem {
  path: string
  problem: string
}

export type CommandLineFile = { opened: OpenedSource } | { problem: OpenProblem } | undefined

export interface AppRootProps {
  /** The command-line file, asked for before the page's first drawing (see commandLineFile); asked for on mount otherwise. */
  commandLine?: Promise<CommandLineFile>
}

/** The page: one viewer shell, the command-line file and the Ctrl+O shortcut. */
export function AppRoot({ commandLine }: AppRootProps) {
  const [initial, setInitial] = useState<CommandLineFile>()
  const shellRef = useRef<ViewerShellHandle>(null)

  useEffect(() => {
    let mounted = true
    ;(commandLine ?? commandLineFile()).then(
      (file) => {
        if (mounted) setInitial(file)
      },
      (error: unknown) => {
        if (mounted) setInitial({ problem: openProblemOf('the command-line file', error) })
      },
    )
    return () => {
      mounted = false
    }
  }, [commandLine])

  // Before the first paint: a shell on screen takes its keys.
  useLayoutEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      // With Shift the keys read "O" and "I", which are deliberately left alone.
      if (!event.ctrlKey) return
      if (event.key === 'o') {
        event.preventDefault()
        void shellRef.current?.requestOpen()
      } else if (event.key === 'i') {
        event.preventDefault()
        shellRef.current?.toggleInfo()
      }
    }
    window.addEventListener('keydown', onKeyDown)
    return () => window.removeEventListener('keydown', onKeyDown)
  }, [])

  return (
    <ViewerShell
      ref={shellRef}
      initialOpened={initial && 'opened' in initial ? initial.opened : undefined}
      initialProblem={initial && 'problem' in initial ? initial.problem : undefined}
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

/**
 * The file named on the command line, opened, or what is wrong with it;
 * nothing when none was named. Its footer and first rows are read at once,
 * while the page draws the viewer that will show them.
 */
export async function commandLineFile(): Promise<CommandLineFile> {
  performance.mark('tabrix:cli-asked')
  const path = await invoke<string | null>('get_cli_file_path')
  if (!path) {
    const refused = await invoke<CliProblem | null>('get_cli_file_problem')
    if (!refused) return undefined
    return { problem: openProblemOf(fileNameFromPath(refused.path) || refused.path, new Error(`${refused.problem}: ${refused.path}`)) }
  }
  let opened: OpenedSource
  try {
    opened = await openHostFile(path)
  } catch (error) {
    if (error instanceof FileOpenError) return { problem: error.problem }
    throw error
  }
  performance.mark('tabrix:file-opened')
  // The footer is read while the shell renders the viewer, which then finds
  // it in the same per-source memo (and shows its failure, if any).
  const source = opened.source
  loadTableMetadata(source).then(
    () => {
      performance.mark('tabrix:footer-read')
      readFirstRowsAhead(source)
    },
    () => {},
  )
  return { opened }
}
