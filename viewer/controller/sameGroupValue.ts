// Whether two rows of a column fall in one group: the identity `valueKey`
// draws (one group per key), read in the column's own form so that no key
// text is made per row.
import type { ParquetValue } from '../../parquet/types'
import { PAGE_BITS, PAGE_MASK } from '../access'
import type { ColumnArray } from '../access'
import { lengthBefore, NO_TEXT, storeIndexAt } from '../access/spanTexts'
import type { SpanTexts } from '../access/spanTexts'
import { valueKey } from '../pipeline'

/** Whether file rows a and b hold values of one key. */
export type SameValue = (a: number, b: number) => boolean

/**
 * The test for one column, made once per grouping: packed numbers compare
 * their values (0 and −0 apart, every NaN alike, as their keys are), texts
 * kept as bytes their bytes, boxed values by === and then by their keys.
 */
export function sameGroupValue(values: ColumnArray): SameValue {
  const same = sameByForm(values)
  const { nulls } = values
  // Compact columns mark their null rows; the other rows compare by their form.
  if (nulls === undefined) return same
  return (a, b) => (nulls[a] === 1 || nulls[b] === 1 ? nulls[a] === nulls[b] : same(a, b))
}

function sameByForm(values: ColumnArray): SameValue {
  const { flags, codes, dictionary } = values
  if (flags !== undefined) return (a, b) => flags[a] === flags[b]
  if (codes !== undefined && dictionary !== undefined) {
    // Merged dictionaries hold each entry once.
    return (a, b) => codes[a] === codes[b]
  }
  const { packed, spans } = values
  if (values.sortTexts !== undefined && values.sortTextsExact === true) {
    const { sortTexts } = values
    return (a, b) => sameSpan(sortTexts, a, b)
  }
  if (values.sortTexts !== undefined) {
    const pages = values.pages
    return (a, b) =>
      sameBoxed((pages[a >>> PAGE_BITS] as ArrayLike<ParquetValue>)[a & PAGE_MASK], (pages[b >>> PAGE_BITS] as ArrayLike<ParquetValue>)[b & PAGE_MASK])
  }
  if (packed instanceof Float64Array) return (a, b) => sameNumber(packed[a] as number, packed[b] as number)
  if (packed instanceof Int32Array) return (a, b) => packed[a] === packed[b]
  if (packed !== undefined) {
    // Read as 32-bit halves: reading a 64-bit item makes a BigInt.
    const bits = new Uint32Array(packed.buffer, packed.byteOffset, packed.length * 2)
    return (a, b) => bits[2 * a] === bits[2 * b] && bits[2 * a + 1] === bits[2 * b + 1]
  }
  if (spans !== undefined) return (a, b) => sameSpan(spans, a, b)
  const pages = values.pages
  return (a, b) =>
    sameBoxed((pages[a >>> PAGE_BITS] as ArrayLike<ParquetValue>)[a & PAGE_MASK], (pages[b >>> PAGE_BITS] as ArrayLike<ParquetValue>)[b & PAGE_MASK])
}

function sameNumber(x: number, y: number): boolean {
  // 0 === −0, yet their keys differ; NaN !== NaN, yet they share one.
  return x === y ? x !== 0 || 1 / x === 1 / y : x !== x && y !== y
}

export function sameBoxed(x: ParquetValue, y: ParquetValue): boolean {
  if (x === y) return typeof x !== 'number' || sameNumber(x, y as number)
  if (x === null || x === undefined) return y === null || y === undefined
  if (y === null || y === undefined) return false
  const kind = typeof x
  if (kind === 'string' || kind === 'boolean') return false
  if (kind === 'number' && typeof y === 'number') return sameNumber(x as number, y)
  if (x instanceof Date && y instanceof Date) {
    const t = x.getTime()
    const u = y.getTime()
    return t === u || (t !== t && u !== u)
  }
  // Bytes, lists, records, and a number beside a 64-bit integer of the same value.
  return valueKey(x) === valueKey(y)
}

function sameSpan(spans: SpanTexts, a: number, b: number): boolean {
  const at = spans.starts[a] as number
  const bt = spans.starts[b] as number
  if (at === NO_TEXT || bt === NO_TEXT) return at === bt
  const ka = storeIndexAt(spans, at)
  const kb = storeIndexAt(spans, bt)
  const first = spans.stores[ka] as Uint8Array
  const second = spans.stores[kb] as Uint8Array
  const i = at - (spans.bases[ka] as number)
  const j = bt - (spans.bases[kb] as number)
  const length = lengthBefore(first, i)
  if (lengthBefore(second, j) !== length) return false
  for (let k = 0; k < length; k++) if (first[i + k] !== second[j + k]) return false
  return true
}
