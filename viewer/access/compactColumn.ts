// Columns held compactly: typed numbers, booleans as bytes or dictionary codes, with a null mask.
import type { ParquetValue } from '../../parquet/types'
import { PAGE_SIZE } from './paged'
import type { ColumnArray, PackedNumbers } from './paged'

export interface CompactParts {
  length: number
  packed?: PackedNumbers
  flags?: Uint8Array
  codes?: Uint8Array | Uint32Array
  dictionary?: readonly ParquetValue[]
  nulls?: Uint8Array
  /** Set when `packed` is an Int32Array of 64-bit integers (see ColumnArray.bigints). */
  bigints?: boolean
}

/** Row `row`'s value of a compact column. */
export function compactValueAt(parts: CompactParts, row: number): ParquetValue {
  if (parts.nulls !== undefined && parts.nulls[row] === 1) return null
  if (parts.flags !== undefined) return parts.flags[row] === 1
  if (parts.codes !== undefined) return (parts.dictionary as readonly ParquetValue[])[parts.codes[row] as number]
  if (parts.bigints === true) return BigInt((parts.packed as Int32Array)[row] as number)
  return (parts.packed as Float64Array)[row] as ParquetValue
}

/** Columns whose pages of values are made on first use: the pages once made, and how to make one. */
const lazyPages = new WeakMap<ColumnArray, { pages?: ParquetValue[][]; page: (start: number, end: number) => ParquetValue[]; parts: ArrayBufferView[] }>()

/**
 * A lazy column's own arrays (the buffers behind its fields, each counted
 * once) and its pages of values once made; undefined for other columns.
 */
export function lazyColumnParts(column: ColumnArray): { parts: readonly ArrayBufferView[]; pages?: readonly ParquetValue[][] } | undefined {
  return lazyPages.get(column)
}

/**
 * A column with the given fields whose pages of values are made by `page`
 * when first asked for, in one step; callers that can wait make them first
 * with `valuesOfColumn`, and code that goes over every row reads the fields.
 */
export function lazyColumn(
  length: number,
  fields: Partial<ColumnArray>,
  page: (start: number, end: number) => ParquetValue[],
  parts: ArrayBufferView[] = [],
): ColumnArray {
  const made: { pages?: ParquetValue[][]; page: typeof page; parts: ArrayBufferView[] } = { page, parts }
  const column = { length } as ColumnArray
  Object.defineProperty(column, 'pages', {
    get: () => (made.pages ??= pagesNow(length, page)),
    enumerable: true,
  })
  for (const [key, value] of Object.entries(fields)) {
    if (value !== undefined) Object.defineProperty(column, key, { value, enumerable: true })
  }
  lazyPages.set(column, made)
  return column
}

/** Row `row` of a column, made alone when its pages of values are not made yet. */
export function rowValueOf(column: ColumnArray, row: number): ParquetValue {
  const made = lazyPages.get(column)
  if (made !== undefined && made.pages === undefined) return made.page(row, row + 1)[0] as ParquetValue
  return (column.pages[Math.floor(row / PAGE_SIZE)] as ArrayLike<ParquetValue>)[row % PAGE_SIZE] as ParquetValue
}

function pagesNow(length: number, page: (start: number, end: number) => ParquetValue[]): ParquetValue[][] {
  const pages: ParquetValue[][] = []
  for (let start = 0; start < length; start += PAGE_SIZE) pages.push(page(start, Math.min(length, start + PAGE_SIZE)))
  return pages
}

/** Makes a lazy column's pages of values a page at a time, yielding through `pause`; nothing to do for other columns. */
export async function valuesOfColumn(column: ColumnArray, pause: () => Promise<void>): Promise<void> {
  const made = lazyPages.get(column)
  if (made === undefined || made.pages !== undefined) return
  const pages: ParquetValue[][] = []
  for (let start = 0; start < column.length; start += PAGE_SIZE) {
    pages.push(made.page(start, Math.min(column.length, start + PAGE_SIZE)))
    await pause()
  }
  made.pages ??= pages
}

/** A column over compact parts (see CompactParts). */
export function compactColumn(parts: CompactParts): ColumnArray {
  const { packed, flags, codes, dictionary, nulls, bigints } = parts
  const arrays = [packed, flags, codes, nulls].filter((array): array is NonNullable<typeof array> => array !== undefined)
  return lazyColumn(parts.length, { packed, flags, codes, dictionary, nulls, bigints }, (start, end) => {
    const page = new Array<ParquetValue>(end - start)
    for (let row = start; row < end; row++) page[row - start] = compactValueAt(parts, row)
    return page
  }, arrays)
}

/** True when any row is marked null. */
export function anyNull(nulls: Uint8Array | undefined): boolean {
  return nulls !== undefined && nulls.includes(1)
}
