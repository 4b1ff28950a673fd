import { invoke, invokeBytesInto } from './bridge'

/** One read-only handle of the host's file_open; lives for one slice. */
export interface HostFileHandle {
  handle: number
  /** origin 0 counts from the start of the file; the host's new position is not used. */
  seek(offset: number, origin: number): Promise<void>
  /** Bytes copied into the start of target: 0 for an empty target, null at end of file. */
  read(target: Uint8Array): Promise<number | null>
  close(): Promise<void>
}

export async function openHostFile(path: string): Promise<HostFileHandle> {
  const handle = await invoke<number>('file_open', { path, options: { read: true } })
  return {
    handle,
    async seek(offset, origin) {
      await invoke('file_seek', { handle, offset, whence: origin })
    },
    async read(target) {
      if (target.length === 0) return 0
      const count = await invokeBytesInto('file_read', { handle, length: target.length }, target)
      return count === 0 ? null : count
    },
    async close() {
      await invoke('handle_close', { handle })
    },
  }
}
