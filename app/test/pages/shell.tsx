// Test page: mounts the shell or the drop zone alone with inputs chosen by the
// test, to reach what the application root never passes (local files, URLs,
// no open action, the compact drop zone).
import { createRoot } from 'react-dom/client'
import { FileDropZone, type FileDropZoneProps } from '../../FileDropZone'
import { ViewerShell, type ViewerShellProps } from '../../ViewerShell'

declare global {
  interface Window {
    renderShell(props: ViewerShellProps): void
    renderDropZone(props: FileDropZoneProps): void
  }
}

const root = createRoot(document.getElementById('root')!)
window.renderShell = (props) => root.render(<ViewerShell style={{ height: '100vh' }} {...props} />)
window.renderDropZone = (props) => root.render(<FileDropZone {...props} />)
