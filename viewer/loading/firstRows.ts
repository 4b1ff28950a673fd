// A file's first rows read ahead, while the page is still drawing the viewer
// that will ask for them: the viewer's first read takes the rows read ahead.

import { readRowRange } from '../access'
import type { RowRecord } from '../access'
import type { AsyncBuffer } from '../../parquet/types'
import { CHUNK_SIZE } from './types'

const ahead = new WeakMap<AsyncBuffer, Promise<RowRecord[]>>()

/** Starts reading the first chunk of every column of the source; its failure is the viewer's own read's to show. */
export function readFirstRowsAhead(source: AsyncBuffer): void {
  if (ahead.has(source)) return
  const rows = readRowRange(source, { offset: 0, limit: CHUNK_SIZE }).then((read) => read.rows)
  rows.catch(() => {})
  ahead.set(source, rows)
}

/** The rows read ahead for the source, once; undefined when none were. */
export function takeFirstRowsAhead(source: AsyncBuffer): Promise<RowRecord[]> | undefined {
  const rows = ahead.get(source)
  ahead.delete(source)
  return rows
}
