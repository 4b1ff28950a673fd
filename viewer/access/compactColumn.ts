// Columns held compactly: typed numbers, booleans as bytes or dictionary codes, with a null mask.
import type { ParquetValue } from '../../parquet/types'
import { PAGE_SIZE } from './paged'
import type { ColumnArray } from './paged'

export interface CompactParts {
  length: number
  packed?: Float64Array | BigInt64Array | BigUint64Array
  flags?: Uint8Array
  codes?: Uint32Array
  dictionary?: readonly ParquetValue[]
  nulls?: Uint8Array
}

/** Row `row`'s value of a compact column. */
export function compactValueAt(parts: CompactParts, row: number): ParquetValue {
  if (parts.nulls !== undefined && parts.nulls[row] === 1) return null
  if (parts.flags !== undefined) return parts.flags[row] === 1
  if (parts.codes !== undefined) return (parts.dictionary as readonly ParquetValue[])[parts.codes[row] as number]
  return (parts.packed as Float64Array)[row] as ParquetValue
}

/**
 * A column over compact parts. Its pages of values are made when first asked
 * for, in one step: callers that go over every row read the parts instead.
 */
export function compactColumn(parts: CompactParts): ColumnArray {
  let pages: ParquetValue[][] | undefined
  const column: ColumnArray = {
    length: parts.length,
    get pages() {
      pages ??= compactPages(parts)
      return pages
    },
  }
  for (const key of ['packed', 'flags', 'codes', 'dictionary', 'nulls'] as const) {
    if (parts[key] !== undefined) Object.defineProperty(column, key, { value: parts[key], enumerable: true })
  }
  return column
}

function compactPages(parts: CompactParts): ParquetValue[][] {
  const pages: ParquetValue[][] = []
  for (let start = 0; start < parts.length; start += PAGE_SIZE) {
    const end = Math.min(parts.length, start + PAGE_SIZE)
    const page = new Array<ParquetValue>(end - start)
    for (let row = start; row < end; row++) page[row - start] = compactValueAt(parts, row)
    pages.push(page)
  }
  return pages
}

/** True when any row is marked null. */
export function anyNull(nulls: Uint8Array | undefined): boolean {
  return nulls !== undefined && nulls.includes(1)
}
