// Test page: mounts the table viewer alone with inputs chosen by the test,
// to reach what the shell never passes (no source, bytes, a column list,
// class names) and to record what it reports.
import type { CSSProperties } from 'react'
import { createRoot } from 'react-dom/client'
import { TableViewer, type TableMetadata } from '../../../viewer'

/** Inputs as they cross from the test: bytes as numbers, the callback as a flag. */
interface ViewerInputs {
  dataBytes?: number[]
  url?: string
  columns?: string[]
  className?: string
  style?: CSSProperties
  /** Passes a fresh callback (a new function) with this render. */
  report?: boolean
}

declare global {
  interface Window {
    renderViewer(inputs: ViewerInputs): void
    /** Each onMetadataLoad call: which render's callback received which row count. */
    reports: { render: number; rowCount: number; metadata: TableMetadata }[]
  }
}

window.reports = []
let renders = 0
let data: ArrayBuffer | undefined
let dataBytes: number[] | undefined
const root = createRoot(document.getElementById('root')!)
window.renderViewer = ({ dataBytes: bytes, report, ...inputs }) => {
  // The same bytes keep the same buffer, so a re-render is not a new source.
  if (!sameBytes(bytes, dataBytes)) {
    dataBytes = bytes
    data = bytes && new Uint8Array(bytes).buffer
  }
  const render = ++renders
  const onMetadataLoad = report
    ? (metadata: TableMetadata) => window.reports.push({ render, rowCount: metadata.rowCount, metadata })
    : undefined
  root.render(<TableViewer data={data} onMetadataLoad={onMetadataLoad} {...inputs} />)
}

function sameBytes(a: number[] | undefined, b: number[] | undefined): boolean {
  if (a === undefined || b === undefined) return a === b
  return a.length === b.length && a.every((byte, i) => byte === b[i])
}
