import type { ParquetValue } from '../../parquet/types'
import type { SpanTexts } from './spanTexts'

/**
 * A long list kept in pages of 65,536 items. One array of ten million values
 * costs a single step of a few hundred milliseconds just to be made (every
 * slot is written before use); pages are made one at a time as values arrive.
 * Item i is pages[i >>> 16][i & 0xffff].
 */
export interface Paged<T> {
  readonly length: number
  readonly pages: readonly ArrayLike<T>[]
}

export const PAGE_BITS = 16
export const PAGE_SIZE = 1 << PAGE_BITS
export const PAGE_MASK = PAGE_SIZE - 1

/** The typed arrays a column's numbers are packed in: 32-bit integers (and days) keep their four bytes. */
export type PackedNumbers = Float64Array | Int32Array | BigInt64Array | BigUint64Array

/**
 * One column's values for every row; `packed` is set when they all are one
 * number kind. A column may instead hold them compactly (see compactColumn):
 * numbers in `packed`, booleans in `flags` (1 true) or dictionary texts in
 * `codes`, with `nulls` marking null rows; its `pages` are then made on
 * first use, and code that goes over every row should read the compact form.
 */
export interface ColumnArray extends Paged<ParquetValue> {
  readonly packed?: PackedNumbers
  /**
   * Set when `packed` is an Int32Array holding a column of 64-bit integers
   * that all fit 32 bits (half the memory of a BigInt64Array): each row's
   * value is the bigint of its number.
   */
  readonly bigints?: boolean
  /** 1 for a null row of a compact column; absent when none is null. */
  readonly nulls?: Uint8Array
  readonly flags?: Uint8Array
  /** Each row's index into `dictionary`. */
  readonly codes?: Uint8Array | Uint32Array
  readonly dictionary?: readonly ParquetValue[]
  /** For lists kept compactly: the plain texts they order by, as bytes (values come from `pages`). */
  readonly sortTexts?: SpanTexts
  /**
   * Set when rows of equal sort texts hold values of one key: lists of
   * integers or booleans with no null element (a null element writes
   * nothing, so [null] reads as []), and no −0 (written as 0).
   */
  readonly sortTextsExact?: boolean
  /**
   * Set when the lists' elements are all booleans or finite numbers (not
   * 64-bit integers), none null: a filter key (a list's JSON text) then
   * names exactly one sort text, its elements' texts joined by commas.
   */
  readonly sortTextsOfKeys?: boolean
  /** Set when the column's values are all ASCII texts or null, kept as bytes (see SpanTexts). */
  readonly spans?: SpanTexts
}

export function itemAt<T>(list: Paged<T>, i: number): T {
  return (list.pages[i >>> PAGE_BITS] as ArrayLike<T>)[i & PAGE_MASK] as T
}

/** Pages over a list: views of a typed array, copies of a plain list's pieces (itself when it fits one page). */
export function pagedOf<T>(items: ArrayLike<T>): Paged<T> {
  const pages: ArrayLike<T>[] = []
  if (items.length <= PAGE_SIZE) {
    if (items.length > 0) pages.push(items)
  } else if (ArrayBuffer.isView(items)) {
    const typed = items as unknown as Float64Array
    for (let start = 0; start < items.length; start += PAGE_SIZE) pages.push(typed.subarray(start, start + PAGE_SIZE) as unknown as ArrayLike<T>)
  } else {
    for (let start = 0; start < items.length; start += PAGE_SIZE) pages.push(Array.prototype.slice.call(items, start, start + PAGE_SIZE) as T[])
  }
  return { length: items.length, pages }
}

/** A column over a packed array, its pages being views of it. */
export function packedColumn(packed: PackedNumbers): ColumnArray {
  return { ...pagedOf<ParquetValue>(packed as unknown as ArrayLike<ParquetValue>), packed }
}

/** The items as one plain list (for small lists and tests). */
export function pagedToArray<T>(list: Paged<T>): T[] {
  const out: T[] = []
  for (const page of list.pages) for (let i = 0; i < page.length; i++) out.push(page[i] as T)
  return out
}
