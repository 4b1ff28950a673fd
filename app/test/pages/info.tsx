// Test page: the file information view alone beside an empty area, on a file
// read through the (stand-in) host, without the grid: for the benchmark of
// footers too wide for the grid to open quickly.
import { createRoot } from 'react-dom/client'
import type { AsyncBuffer } from '../../../parquet/types'
import { InfoPanel, loadTableMetadata, rememberMetadata } from '../../../viewer'
import { hostFileByteSource } from '../../hostFileByteSource'

declare global {
  interface Window {
    /** Opens the file and reads its footer (as the grid would); resolves to the milliseconds the footer took. */
    loadFile(path: string): Promise<number>
    /** Mounts the view on the loaded file. */
    showInfo(): void
  }
}

let source: AsyncBuffer | null = null
const root = createRoot(document.getElementById('root')!)

window.loadFile = async (path) => {
  source = await hostFileByteSource(path)
  const started = performance.now()
  await loadTableMetadata(source)
  const took = performance.now() - started
  // As the shell does when the grid reports the file.
  rememberMetadata(source)
  return took
}

window.showInfo = () => {
  root.render(
    <div style={{ display: 'flex', height: '100%' }}>
      <div style={{ flex: 1 }} />
      <InfoPanel source={source} name="bench.parquet" onClose={() => root.render(null)} />
    </div>,
  )
}
