import { invoke } from './bridge'
import { openHostFile } from './openHostFile'
import type { OpenedSource } from './OpenedSource'

const PARQUET_FILTER = { name: 'Parquet', extensions: ['parquet'] }

/** Asks the host's file dialog for one Parquet file; null when the user cancels. */
export async function openWithDialog(): Promise<OpenedSource | null> {
  const path = await invoke<string | null>('dialog_open_file', { multiple: false, filters: [PARQUET_FILTER] })
  if (!path) return null
  return openHostFile(path)
}
