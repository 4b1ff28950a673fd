import type { AsyncBuffer } from '../parquet/types'
import { invoke } from './bridge'
import { openHostFile, type HostFileHandle } from './hostFileHandle'

/**
 * A file on the host's disk as an AsyncBuffer. The size is taken once; every
 * slice opens its own handle, so slices in flight never share a read position,
 * and nothing is cached here (the viewer wraps the source in its cache).
 */
export async function hostFileByteSource(path: string): Promise<AsyncBuffer> {
  const { size, isFile, isDirectory } = await invoke<{ size: number; isFile: boolean; isDirectory: boolean }>('file_stat', { path })
  // Said before any read: reading a folder fails only later, with a handle number and no name.
  if (isDirectory) throw new Error(`file_stat ${path}: Is a directory`)
  if (!isFile) {
    // A pipe, a device or a socket has no length worth the name (a pipe's is 0,
    // which the reader would call too short). With the least length the reader
    // reads, it asks for the footer, and the host's refusal to open the file,
    // naming it and its kind, is the error shown.
    return { byteLength: FOOTER_END_BYTES, slice: (start, end) => readSlice(path, start, end ?? FOOTER_END_BYTES) }
  }
  return {
    byteLength: size,
    slice: (start, end) => readSlice(path, start, end ?? size),
  }
}

const FOOTER_END_BYTES = 8

async function readSlice(path: string, start: number, end: number): Promise<ArrayBuffer> {
  const file = await openHostFile(path)
  let bytes: ArrayBuffer
  try {
    bytes = await readRange(file, start, end)
  } catch (error) {
    // The read's own failure is the one worth reporting, not a failed close.
    await file.close().catch(() => {})
    throw error
  }
  await file.close()
  return bytes
}

async function readRange(file: HostFileHandle, start: number, end: number): Promise<ArrayBuffer> {
  await file.seek(start, 0)
  const wanted = end - start
  if (wanted < 0) throw new Error(`host file slice end ${end} lies before its start ${start}`)
  const buffer = new Uint8Array(wanted)
  let filled = 0
  // The host may return fewer bytes than asked; a file that shrank ends the loop early.
  while (filled < wanted) {
    const n = await file.read(buffer.subarray(filled))
    if (!n) break
    filled += n
  }
  // A full buffer is already new and exactly the slice: copying it would cost
  // a second buffer of its size (tens of megabytes for a column chunk).
  return filled === wanted ? buffer.buffer : buffer.buffer.slice(0, filled)
}
