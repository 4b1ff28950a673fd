import { useCallback, useEffect, useImperativeHandle, useRef, useState, type ChangeEvent, type CSSProperties, type Ref } from 'react'
import type { AsyncBuffer } from '../parquet/types'
import { InfoPanel, rememberMetadata, TableViewer, type TableMetadata, type TableViewerHandle, type TableViewerProps } from '../viewer'
import { FileDropZone } from './FileDropZone'
import { fileNameFromUrl } from './format'
import type { OpenedSource } from './OpenedSource'
import { FileOpenError, openProblemOf, type OpenProblem } from './openProblem'
import { OpenProblemMessage } from './OpenProblemMessage'
import { ShellToolbar } from './ShellToolbar'
import { shellStyles } from './shellStyles'
import { ToolbarStats } from './ToolbarStats'

export type { OpenedSource } from './OpenedSource'

/** What the application root may ask of the shell (the Ctrl+O shortcut lives there). */
export interface ViewerShellHandle {
  /** Runs the open action exactly as the Open button does. */
  requestOpen(): Promise<void>
  /** Opens or closes the file information view, as its toolbar button does (nothing while no file is open). */
  toggleInfo(): void
}

/** The viewer's inputs that the shell passes through untouched (the rest it sets itself). */
export type ViewerInputs = Omit<
  TableViewerProps,
  'file' | 'data' | 'url' | 'source' | 'onMetadataLoad' | 'onLoadError' | 'onShownRowsChange' | 'className' | 'style' | 'ref'
>

export interface ViewerShellProps extends ViewerInputs {
  /** A local file to show; a new one passed later replaces what is shown. */
  initialFile?: File
  /** Taken once when the shell is created. */
  initialData?: ArrayBuffer
  /** Taken once when the shell is created. */
  initialUrl?: string
  /** A byte source to show; a new one passed later becomes the shown source. */
  initialSource?: AsyncBuffer
  /** A named source to show (the command-line file); a new one passed later replaces what is shown. */
  initialOpened?: OpenedSource
  /** A file that could not be opened before the shell could show it; a new one replaces what is shown. */
  initialProblem?: OpenProblem
  onRequestOpen?: () => Promise<OpenedSource | null>
  className?: string
  style?: CSSProperties
  ref?: Ref<ViewerShellHandle>
}

/** What the shell currently shows, besides the fixed data and url. */
interface Shown {
  file?: File
  source?: AsyncBuffer
  name: string
  size?: number
  /** Set instead of a file when opening failed: the message shows in place of the viewer. */
  problem?: OpenProblem
}

const NOTHING_SHOWN: Shown = { name: '' }

const VIEWER_STYLE: CSSProperties = { height: '100%', width: '100%' }
// The grid and the information view side by side; the grid stays mounted whether the view is open or not.
const BESIDE_STYLE: CSSProperties = { display: 'flex', flex: 1, minHeight: 0 }
const GRID_SLOT_STYLE: CSSProperties = { flex: 1, minWidth: 0, display: 'flex', flexDirection: 'column' }

function shownFromFile(file: File): Shown {
  return { file, name: file.name, size: file.size }
}

function shownFromOpened(opened: OpenedSource): Shown {
  return { source: opened.source, name: opened.name, size: opened.size ?? opened.source.byteLength }
}

/** The window's title: the shown file's name, then the program's. */
export function windowTitle(name: string | undefined): string {
  return name ? `${name} — Tabrix` : 'Tabrix'
}

const ACCEPTED_ENDING = '.parquet'

export function ViewerShell({
  initialFile,
  initialData,
  initialUrl,
  initialSource,
  initialOpened,
  initialProblem,
  onRequestOpen,
  className,
  style,
  ref,
  ...viewerInputs
}: ViewerShellProps) {
  const [data] = useState(initialData)
  const [url] = useState(initialUrl)
  const [shown, setShown] = useState<Shown>(() => {
    if (initialProblem) return { name: '', problem: initialProblem }
    if (initialOpened) return shownFromOpened(initialOpened)
    return {
      file: initialFile,
      source: initialSource,
      name: initialFile?.name ?? (initialUrl !== undefined ? fileNameFromUrl(initialUrl) : ''),
      size: initialFile?.size,
    }
  })
  // Rows left by the filters, when any are set; the toolbar then shows "N of M rows".
  const [shownRows, setShownRows] = useState<number | null>(null)
  // Why the shown file cannot be read (not Parquet, damaged): its message takes the viewer's place,
  // while the toolbar still names the file and offers Close.
  const [loadProblem, setLoadProblem] = useState<OpenProblem>()
  const [aboutOpen, setAboutOpen] = useState(false)
  // The summary the viewer last reported; gives the toolbar its row and column counts.
  const [metadata, setMetadata] = useState<TableMetadata>()
  const inputRef = useRef<HTMLInputElement>(null)
  const viewerRef = useRef<TableViewerHandle>(null)
  const [infoOpen, setInfoOpen] = useState(false)
  // The byte source the viewer reads, taken when it reports a loaded file.
  const [viewerSource, setViewerSource] = useState<AsyncBuffer | null>(null)

  // Every action that replaces the shown file (select, open, close, a new
  // initialFile) goes through here; state tied to the shown file resets here too.
  // The counts of the file shown before go at once.
  const replaceShown = useCallback((next: Shown) => {
    setShown(next)
    setMetadata(undefined)
    setViewerSource(null)
    setShownRows(null)
    setLoadProblem(undefined)
  }, [])

  // New inputs from the parent are taken during render, so the old file is never drawn with them.
  const [seenFile, setSeenFile] = useState(initialFile)
  if (initialFile !== seenFile) {
    setSeenFile(initialFile)
    if (initialFile) replaceShown(shownFromFile(initialFile))
  }
  const [seenSource, setSeenSource] = useState(initialSource)
  if (initialSource !== seenSource) {
    setSeenSource(initialSource)
    // The name and size stay: a bare source comes without them (a named one comes as initialOpened).
    if (initialSource) setShown((current) => ({ ...current, source: initialSource, problem: undefined }))
  }
  const [seenOpened, setSeenOpened] = useState(initialOpened)
  if (initialOpened !== seenOpened) {
    setSeenOpened(initialOpened)
    if (initialOpened) replaceShown(shownFromOpened(initialOpened))
  }
  const [seenProblem, setSeenProblem] = useState(initialProblem)
  if (initialProblem !== seenProblem) {
    setSeenProblem(initialProblem)
    if (initialProblem) replaceShown({ name: '', problem: initialProblem })
  }

  const requestOpen = useCallback(async () => {
    if (!onRequestOpen) return
    let opened: OpenedSource | null
    try {
      opened = await onRequestOpen()
    } catch (error) {
      // The file that failed replaces what was shown: the message names it.
      const problem = error instanceof FileOpenError ? error.problem : openProblemOf('the chosen file', error)
      replaceShown({ name: '', problem })
      return
    }
    if (opened) replaceShown(shownFromOpened(opened))
  }, [onRequestOpen, replaceShown])
  const somethingOpen =
    shown.problem === undefined &&
    (shown.file !== undefined || data !== undefined || url !== undefined || shown.source !== undefined)
  const toggleInfo = useCallback(() => {
    if (somethingOpen) setInfoOpen((open) => !open)
  }, [somethingOpen])
  const closeInfo = useCallback(() => setInfoOpen(false), [])
  useImperativeHandle(ref, () => ({ requestOpen, toggleInfo }), [requestOpen, toggleInfo])
  const onMetadataLoad = useCallback((loaded: TableMetadata) => {
    setMetadata(loaded)
    const source = viewerRef.current?.source() ?? null
    if (source !== null) rememberMetadata(source)
    setViewerSource(source)
  }, [])
  const goToRow = useCallback((row: number) => {
    viewerRef.current?.scrollToFileRow(row)
  }, [])

  const selectFile = useCallback((file: File) => replaceShown(shownFromFile(file)), [replaceShown])
  const refuseFile = useCallback(
    (file: File) =>
      replaceShown({ name: '', problem: openProblemOf(file.name, new Error(`name does not end in ${ACCEPTED_ENDING}`)) }),
    [replaceShown],
  )
  const shownName = shown.name
  const onLoadError = useCallback(
    (message: string) => setLoadProblem(openProblemOf(shownName || 'the file', new Error(message))),
    [shownName],
  )
  const closeFile = useCallback(() => {
    replaceShown(NOTHING_SHOWN)
    setInfoOpen(false)
  }, [replaceShown])

  const onOpenButton = () => {
    if (onRequestOpen) void requestOpen()
    else inputRef.current?.click()
  }
  const onInputChange = (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0]
    if (file) selectFile(file)
    event.target.value = ''
  }

  const title = windowTitle(somethingOpen ? shown.name : undefined)
  useEffect(() => {
    document.title = title
  }, [title])

  return (
    <div className={className} style={{ ...shellStyles.root, ...style }}>
      <ShellToolbar
        fileOpen={somethingOpen}
        name={shown.name}
        size={shown.size}
        onOpen={onOpenButton}
        onClose={closeFile}
        stats={
          metadata && (
            <ToolbarStats rowCount={metadata.rowCount} shownRows={shownRows} columnCount={metadata.columns.length} />
          )
        }
        aboutOpen={aboutOpen}
        onAboutOpenChange={setAboutOpen}
        infoOpen={somethingOpen && infoOpen}
        onInfoToggle={toggleInfo}
      />
      {!onRequestOpen && (
        <input ref={inputRef} type="file" accept=".parquet" style={shellStyles.hiddenInput} onChange={onInputChange} />
      )}
      <div style={shellStyles.content}>
        {somethingOpen && loadProblem ? (
          <OpenProblemMessage problem={loadProblem} />
        ) : somethingOpen ? (
          <div style={BESIDE_STYLE}>
            <div style={GRID_SLOT_STYLE}>
              <TableViewer
                ref={viewerRef}
                file={shown.file}
                data={data}
                url={url}
                source={shown.source}
                onMetadataLoad={onMetadataLoad}
                onLoadError={onLoadError}
                onShownRowsChange={setShownRows}
                {...viewerInputs}
                style={VIEWER_STYLE}
              />
            </div>
            {infoOpen && <InfoPanel source={viewerSource} name={shown.name} onClose={closeInfo} onGoToRow={goToRow} />}
          </div>
        ) : (
          <>
            {shown.problem && <OpenProblemMessage problem={shown.problem} />}
            <div style={shellStyles.dropZoneWrapper}>
              <FileDropZone
                onFileSelect={selectFile}
                onFileRefused={refuseFile}
                onCustomOpen={onRequestOpen && (() => void requestOpen())}
              />
            </div>
          </>
        )}
      </div>
    </div>
  )
}
