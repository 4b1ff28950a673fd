import type { DecodedArray, ParquetValue } from './types'

const APPEND_BATCH = 10000

/** Appends items in steps of 10,000 so no single push gets an unbounded argument list. */
export function appendInBatches<T>(target: T[], items: ArrayLike<T>): void {
  for (let i = 0; i < items.length; i += APPEND_BATCH) {
    const end = Math.min(i + APPEND_BATCH, items.length)
    const batch = Array.prototype.slice.call(items, i, end) as T[]
    target.push(...batch)
  }
}

/** Joins a column's chunks; a single chunk is returned itself, uncopied. */
export function flattenChunks(chunks: DecodedArray[] | undefined): DecodedArray {
  if (!chunks) return []
  if (chunks.length === 1) return chunks[0]!
  const out: ParquetValue[] = []
  for (const chunk of chunks) appendInBatches(out, chunk as ArrayLike<ParquetValue>)
  return out
}

/** JSON.parse with the reader's own error: the parser's SyntaxError says nothing of where the text came from. */
export function parseJson(text: string, what: string): ParquetValue {
  try {
    return JSON.parse(text) as ParquetValue
  } catch (error) {
    throw new Error(`${what} is not valid JSON: ${(error as Error).message}`)
  }
}
