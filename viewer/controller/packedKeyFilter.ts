// "one_of" and "none_of" on packed numbers (with or without a null mask),
// read straight from the array: each row's 64 bits (32 for 32-bit integers,
// the high half then 0) are looked up in a hash table of the keys' bits, in a
// loop that writes the passing rows itself.
import type { ColumnArray } from '../access'
import { plainOperand } from '../pipeline'
import type { FilterKey, FilterSpec } from '../pipeline'
import type { RowTest } from './spanKeyFilter'
import type { WorkClock } from './workClock'

/** The keys as 64-bit patterns in an open-addressing table. */
export interface PackedKeys {
  /** The column's numbers as 32-bit halves, low half first; one word per row when not `wide`. */
  bits: Uint32Array
  wide: boolean
  /** Set for a column of doubles, whose NaNs of any bits are one key. */
  numbers: Float64Array | undefined
  nulls: Uint8Array | undefined
  lows: Uint32Array
  highs: Uint32Array
  used: Uint8Array
  /** 32 less the table's size in bits. */
  shift: number
  keep: boolean
  passNull: boolean
  passNaN: boolean
}

const INT32_MIN = -(2n ** 31n)
const INT32_MAX = 2n ** 31n - 1n

function slotOf(low: number, high: number, shift: number): number {
  return Math.imul(low ^ Math.imul(high, 0x9e3779b1), 0x85ebca6b) >>> shift
}

/**
 * The table for a filter on keys over a packed column; undefined for other
 * filters and columns. A key is the number itself as a Set holds it
 * (SameValueZero: NaN one key, −0 the same as 0); a 64-bit integer's key is
 * a bigint of the column's range.
 */
export async function packedKeys(filter: FilterSpec, values: ColumnArray, clock: WorkClock): Promise<PackedKeys | undefined> {
  const { packed, nulls } = values
  if (packed === undefined || (filter.operator !== 'one_of' && filter.operator !== 'none_of')) return undefined
  const keep = filter.operator === 'one_of'
  const value = plainOperand(filter.value)
  const keys = Array.isArray(value) ? (value as FilterKey[]) : []
  const size = 2 ** Math.max(4, Math.ceil(Math.log2(2 * keys.length + 4)))
  const shift = 32 - Math.log2(size)
  const table: PackedKeys = {
    bits: new Uint32Array(packed.buffer, packed.byteOffset, packed instanceof Int32Array ? packed.length : packed.length * 2),
    wide: !(packed instanceof Int32Array),
    numbers: packed instanceof Float64Array ? packed : undefined,
    nulls,
    lows: new Uint32Array(size),
    highs: new Uint32Array(size),
    used: new Uint8Array(size),
    shift,
    keep,
    passNull: false,
    passNaN: false,
  }
  const one = packed instanceof Float64Array ? new Float64Array(1) : packed instanceof Int32Array ? new Int32Array(1) : packed instanceof BigInt64Array ? new BigInt64Array(1) : new BigUint64Array(1)
  const halves = new Uint32Array(one.buffer)
  let hasNull = false
  let hasNaN = false
  for (let i = 0; i < keys.length; i++) {
    const key = keys[i]
    if (key === null) hasNull = true
    else if (one instanceof Int32Array) {
      // A number the column can hold: −0 finds 0, as a Set would; a column of 64-bit integers held in 32 bits holds bigints.
      if (values.bigints === true) {
        if (typeof key === 'bigint' && key >= INT32_MIN && key <= INT32_MAX) insert(table, Number(key) >>> 0, 0)
      } else if (typeof key === 'number' && (key | 0) === key) insert(table, key >>> 0, 0)
    } else if (one instanceof Float64Array) {
      if (typeof key !== 'number') continue
      if (key !== key) {
        hasNaN = true
        continue
      }
      one[0] = key
      insert(table, halves[0] as number, halves[1] as number)
      if (key === 0) {
        one[0] = -key
        insert(table, halves[0] as number, halves[1] as number)
      }
    } else if (typeof key === 'bigint') {
      try {
        one[0] = key
      } catch {
        continue
      }
      // Outside the column's range: no row holds it.
      if (one[0] === key) insert(table, halves[0] as number, halves[1] as number)
    }
    if ((i & 4095) === 4095 && clock.due()) await clock.pause()
  }
  table.passNull = hasNull === keep
  table.passNaN = hasNaN === keep
  return table
}

function insert(table: PackedKeys, low: number, high: number): void {
  const { lows, highs, used, shift } = table
  const mask = used.length - 1
  let at = slotOf(low, high, shift)
  while (used[at] === 1) {
    if (lows[at] === low && highs[at] === high) return
    at = (at + 1) & mask
  }
  used[at] = 1
  lows[at] = low
  highs[at] = high
}

function hasBits(table: PackedKeys, low: number, high: number): boolean {
  const { lows, highs, used, shift } = table
  const mask = used.length - 1
  for (let at = slotOf(low, high, shift); used[at] === 1; at = (at + 1) & mask) {
    if (lows[at] === low && highs[at] === high) return true
  }
  return false
}

/** Whether a row passes, for a row with other filters to meet. */
export function packedRowTest(table: PackedKeys): RowTest {
  const { bits, numbers, nulls, keep, passNull, passNaN } = table
  if (!table.wide) return (row) => (nulls !== undefined && nulls[row] === 1 ? passNull : hasBits(table, bits[row] as number, 0) === keep)
  return (row) => {
    if (nulls !== undefined && nulls[row] === 1) return passNull
    if (numbers !== undefined) {
      const value = numbers[row] as number
      if (value !== value) return passNaN
    }
    return hasBits(table, bits[2 * row] as number, bits[2 * row + 1] as number) === keep
  }
}

/** Appends to `rows` (from `kept` on) the rows start … end−1 that pass; gives the new count. */
export function keepPackedRows(table: PackedKeys, rows: Uint32Array, kept: number, start: number, end: number): number {
  if (!table.wide) return keepWordRows(table, rows, kept, start, end)
  const { bits, numbers, nulls, keep, passNull, passNaN, lows, highs, used, shift } = table
  const mask = used.length - 1
  for (let row = start; row < end; row++) {
    let pass: boolean
    if (nulls !== undefined && nulls[row] === 1) pass = passNull
    else if (numbers !== undefined && numbers[row] !== numbers[row]) pass = passNaN
    else {
      const low = bits[2 * row] as number
      const high = bits[2 * row + 1] as number
      let found = false
      for (let at = slotOf(low, high, shift); used[at] === 1; at = (at + 1) & mask) {
        if (lows[at] === low && highs[at] === high) {
          found = true
          break
        }
      }
      pass = found === keep
    }
    if (pass) rows[kept++] = row
  }
  return kept
}

/** keepPackedRows for a column of one word per row. */
function keepWordRows(table: PackedKeys, rows: Uint32Array, kept: number, start: number, end: number): number {
  const { bits, nulls, keep, passNull, lows, highs, used, shift } = table
  const mask = used.length - 1
  for (let row = start; row < end; row++) {
    let pass: boolean
    if (nulls !== undefined && nulls[row] === 1) pass = passNull
    else {
      const low = bits[row] as number
      let found = false
      for (let at = slotOf(low, 0, shift); used[at] === 1; at = (at + 1) & mask) {
        if (lows[at] === low && highs[at] === 0) {
          found = true
          break
        }
      }
      pass = found === keep
    }
    if (pass) rows[kept++] = row
  }
  return kept
}
