import { useCallback, useEffect, useMemo, useState } from 'react'
import { cachedSourceFor, metadataFor } from '../access/metadataMemo'
import type { AsyncBuffer, FileMetaData } from '../../parquet/types'
import type { KeyValueEntry } from './keyValues'
import type { SchemaModel } from './schemaModel'
import type { RowGroupRow } from './chunkModel'
import { leafElementsOf, rowGroupRowsOf } from './chunkModel'
import { infoStyles } from './infoStyles'
import { keyValueEntriesOf } from './keyValues'
import { OverviewTab } from './OverviewTab'
import { overviewOf } from './overview'
import { readRawFooter, type RawFooter } from './rawFooter'
import { RowGroupsTab, type ChunkSelection } from './RowGroupsTab'
import { SchemaTab } from './SchemaTab'
import { schemaModelOf } from './schemaModel'
import { KeyValueTab } from './KeyValueTab'

export type InfoTab = 'overview' | 'schema' | 'rowGroups' | 'keyValues'

export interface InfoPanelProps {
  /** The open file's byte source, as the grid reads it; null while none is loaded. */
  source: AsyncBuffer | null
  /** The file's name for the overview. */
  name: string
  onClose: () => void
  /** Shows a file row in the grid (a row group's first row). */
  onGoToRow?: (row: number) => void
}

const TABS: [InfoTab, string][] = [
  ['overview', 'Overview'],
  ['schema', 'Schema'],
  ['rowGroups', 'Row groups'],
  ['keyValues', 'Key-value'],
]

type Loaded =
  | { state: 'loading' }
  | { state: 'error'; message: string }
  | { state: 'ready'; source: AsyncBuffer; metadata: FileMetaData }

const FIRST_ROW_GROUP: ChunkSelection = { kind: 'rowGroup', index: 0 }

// Footers already decoded, by source: a view opened on one draws its
// overview in its first frame instead of a frame or two after a promise.
const settledMetadata = new WeakMap<AsyncBuffer, FileMetaData>()

/** Notes the source's decoded footer once it is read, for views opened later (the shell calls it on load). */
export function rememberMetadata(source: AsyncBuffer): void {
  metadataFor(source).then(
    (metadata) => settledMetadata.set(source, metadata),
    () => {},
  )
}

function loadedFor(source: AsyncBuffer | null): Loaded {
  const metadata = source === null ? undefined : settledMetadata.get(source)
  return source !== null && metadata !== undefined ? { state: 'ready', source, metadata } : { state: 'loading' }
}

/**
 * The file information view: the footer the reader decoded, shown as an
 * overview, the schema tree, the row groups with their column chunks and
 * the key-value metadata. Escape closes it (unless a menu takes the key).
 */
export function InfoPanel({ source, name, onClose, onGoToRow }: InfoPanelProps) {
  const [loaded, setLoaded] = useState<Loaded>(() => loadedFor(source))
  const [raw, setRaw] = useState<RawFooter>()
  const [tab, setTab] = useState<InfoTab>('overview')
  const [expanded, setExpanded] = useState<ReadonlySet<number>>(() => new Set())
  const [selection, setSelection] = useState<ChunkSelection>(FIRST_ROW_GROUP)

  // A new file starts from its overview with everything folded.
  const [seenSource, setSeenSource] = useState(source)
  if (seenSource !== source) {
    setSeenSource(source)
    setLoaded(loadedFor(source))
    setRaw(undefined)
    setExpanded(new Set())
    setSelection(FIRST_ROW_GROUP)
  }

  useEffect(() => {
    if (source === null) return
    let current = true
    metadataFor(source).then(
      (metadata) => {
        if (!current) return
        settledMetadata.set(source, metadata)
        // The same record again when it was known at the first render: no second render for it.
        setLoaded((shown) => (shown.state === 'ready' && shown.metadata === metadata ? shown : { state: 'ready', source, metadata }))
        // The bounds are read after the view's first frame (a wide footer
        // takes tens of milliseconds to walk); the tables show everything
        // else meanwhile.
        requestAnimationFrame(() =>
          setTimeout(() => {
            if (!current) return
            readRawFooter(cachedSourceFor(source), metadata).then(
              (footer) => current && setRaw(footer),
              () => {},
            )
          }, 0),
        )
      },
      (error: unknown) => current && setLoaded({ state: 'error', message: error instanceof Error ? error.message : String(error) }),
    )
    return () => {
      current = false
    }
  }, [source])

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || event.defaultPrevented) return
      // An open menu takes Escape for itself (it listens after this, on the document).
      if (document.querySelector('[role="menu"]') !== null) return
      // This Escape is the view's alone: the grid would clear its active cell on it.
      event.preventDefault()
      event.stopPropagation()
      onClose()
    }
    window.addEventListener('keydown', onKeyDown, true)
    return () => window.removeEventListener('keydown', onKeyDown, true)
  }, [onClose])

  const metadata = loaded.state === 'ready' ? loaded.metadata : undefined
  const fileSize = loaded.state === 'ready' ? loaded.source.byteLength : 0
  const overview = useMemo(
    () => metadata && overviewOf(metadata, name, fileSize, raw === undefined ? '…' : (raw.encryption ?? 'none')),
    [metadata, name, fileSize, raw],
  )
  // Each tab's model is made the first time the tab is shown: on a footer of
  // 10,000 columns the schema tree alone costs tens of milliseconds, which
  // opening the view on its overview need not wait for.
  const models = useMemo(() => metadata && lazyModels(metadata), [metadata])
  const schema = tab === 'schema' ? models?.schema() : undefined
  const rowGroups = tab === 'rowGroups' ? models?.rowGroups() : undefined
  const leaves = tab === 'rowGroups' ? models?.leaves() : undefined
  const keyValues = tab === 'keyValues' ? models?.keyValues() : undefined
  const keyValueCount = metadata?.key_value_metadata?.length

  const showColumn = useCallback((leaf: number) => {
    setSelection({ kind: 'column', leaf })
    setTab('rowGroups')
  }, [])

  let body
  if (source === null || loaded.state === 'loading') body = <div style={infoStyles.message}>Loading...</div>
  else if (loaded.state === 'error') body = <div role="alert" style={infoStyles.error}>{loaded.message}</div>
  else if (tab === 'overview' && overview) body = <OverviewTab overview={overview} />
  else if (tab === 'schema' && schema)
    body = <SchemaTab model={schema} fileSize={fileSize} expanded={expanded} onExpandedChange={setExpanded} onShowColumn={showColumn} />
  else if (tab === 'rowGroups' && metadata && leaves && rowGroups)
    body = (
      <RowGroupsTab
        metadata={metadata}
        leaves={leaves}
        raw={raw}
        rowGroups={rowGroups}
        selection={selection}
        onSelect={setSelection}
        onGoToRow={onGoToRow}
      />
    )
  else if (tab === 'keyValues' && keyValues) body = <KeyValueTab entries={keyValues} />

  return (
    <aside aria-label="File information" style={infoStyles.panel} data-info-panel="">
      <div style={infoStyles.header} role="tablist" aria-label="File information sections">
        <span style={infoStyles.title}>File information</span>
        {TABS.map(([id, label]) => (
          <button
            key={id}
            type="button"
            role="tab"
            aria-selected={tab === id}
            style={{ ...infoStyles.tab, ...(tab === id ? infoStyles.activeTab : undefined) }}
            onClick={() => setTab(id)}
          >
            {id === 'keyValues' && keyValueCount !== undefined ? `${label} (${keyValueCount})` : label}
          </button>
        ))}
        <span style={infoStyles.headerSpacer} />
        <button type="button" aria-label="Close file information" title="Close (Escape)" style={infoStyles.closeButton} onClick={onClose}>
          <svg width={14} height={14} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2} strokeLinecap="round" aria-hidden="true">
            <line x1="18" y1="6" x2="6" y2="18" />
            <line x1="6" y1="6" x2="18" y2="18" />
          </svg>
        </button>
      </div>
      <div style={infoStyles.body} role="tabpanel">
        {body}
      </div>
    </aside>
  )
}

interface LazyModels {
  schema(): SchemaModel
  rowGroups(): RowGroupRow[]
  leaves(): ReturnType<typeof leafElementsOf>
  keyValues(): KeyValueEntry[]
}

/** Each model of a footer made on first request and kept. */
function lazyModels(metadata: FileMetaData): LazyModels {
  const once = <T,>(make: () => T): (() => T) => {
    let made: { value: T } | undefined
    return () => (made ??= { value: make() }).value
  }
  return {
    schema: once(() => schemaModelOf(metadata)),
    rowGroups: once(() => rowGroupRowsOf(metadata)),
    leaves: once(() => leafElementsOf(metadata)),
    keyValues: once(() => keyValueEntriesOf(metadata)),
  }
}
