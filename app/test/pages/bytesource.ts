// Test page: exposes the host file source so the browser tests can drive it
// against the stand-in host. The production page exposes nothing.
import type { AsyncBuffer } from '../../../parquet/types'
import { hostFileByteSource } from '../../hostFileByteSource'

declare global {
  interface Window {
    hostFileByteSource(path: string): Promise<AsyncBuffer>
  }
}

window.hostFileByteSource = hostFileByteSource
