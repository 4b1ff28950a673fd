import type { AsyncBuffer } from '../parquet/types'
import { invoke, invokeBytesInto } from './bridge'

/**
 * A file on the host's disk as an AsyncBuffer. The size is taken once; every
 * slice is read by path with file_read_range, one round trip per part (a
 * handle's open, seek, read and close cost four), so slices in flight never
 * share a read position. Nothing is cached here (the viewer wraps the source
 * in its cache).
 */
export async function hostFileByteSource(path: string): Promise<AsyncBuffer> {
  const { size, isFile, isDirectory } = await invoke<{ size: number; isFile: boolean; isDirectory: boolean }>('file_stat', { path })
  // Said before any read: the host's refusal to read a folder is worded for a file that is not regular.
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
  const wanted = end - start
  if (wanted < 0) throw new Error(`host file slice end ${end} lies before its start ${start}`)
  const buffer = new Uint8Array(wanted)
  let filled = 0
  // The host returns at most one transfer slot's worth per call, and fewer
  // where the file ends: a file that shrank ends the loop early.
  while (filled < wanted) {
    const n = await invokeBytesInto('file_read_range', { path, offset: start + filled, length: wanted - filled }, buffer.subarray(filled))
    if (n === 0) break
    filled += n
  }
  // A full buffer is already new and exactly the slice: copying it would cost
  // a second buffer of its size (tens of megabytes for a column chunk).
  return filled === wanted ? buffer.buffer : buffer.buffer.slice(0, filled)
}
