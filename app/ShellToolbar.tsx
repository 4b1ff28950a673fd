import type { ReactNode } from 'react'
import { AboutButton } from './AboutButton'
import { formatFileSize } from './format'
import { CrossIcon, FileIcon, FolderIcon, LayersIcon } from './icons'
import { shellStyles } from './shellStyles'

export interface ShellToolbarProps {
  /** Whether anything is open: the file group and the Close button show only then. */
  fileOpen: boolean
  name: string
  size: number | undefined
  /** Drawn in the file group after the name and size badge (the file's row and column counts). */
  stats?: ReactNode
  onOpen: () => void
  onClose: () => void
  aboutOpen: boolean
  onAboutOpenChange: (open: boolean) => void
  /** Whether the file information view is open; its button shows only while a file is open. */
  infoOpen?: boolean
  onInfoToggle?: () => void
}

export function ShellToolbar(props: ShellToolbarProps) {
  return (
    <div style={shellStyles.toolbar}>
      <div style={shellStyles.toolbarLeft}>
        <button
          type="button"
          title="Open file (Ctrl+O)"
          aria-label="Open file"
          style={shellStyles.openButton}
          onClick={props.onOpen}
        >
          <FolderIcon />
          Open
        </button>
        {props.fileOpen && (
          <>
            <div style={shellStyles.separator} />
            <div style={shellStyles.fileInfoGroup}>
              <span style={shellStyles.fileIcon}>
                <FileIcon />
              </span>
              <span style={shellStyles.fileName}>{props.name}</span>
              {props.size !== undefined && <span style={shellStyles.fileSizeBadge}>{formatFileSize(props.size)}</span>}
              {props.stats}
            </div>
            <button
              type="button"
              title="Close file"
              aria-label="Close file"
              style={shellStyles.iconButton}
              onClick={props.onClose}
            >
              <CrossIcon />
            </button>
          </>
        )}
      </div>
      <div style={shellStyles.toolbarRight}>
        {props.fileOpen && props.onInfoToggle && (
          <button
            type="button"
            title="File information (Ctrl+I)"
            aria-label="File information"
            aria-pressed={props.infoOpen === true}
            style={props.infoOpen ? { ...shellStyles.iconButton, ...shellStyles.pressedIconButton } : shellStyles.iconButton}
            onClick={props.onInfoToggle}
          >
            <LayersIcon />
          </button>
        )}
        <AboutButton open={props.aboutOpen} onOpenChange={props.onAboutOpenChange} />
      </div>
    </div>
  )
}
