import type { ParquetValue } from '../../parquet/types'
import type { ColumnProfile } from './columnProfile'
import { textRanksFor } from './textRanks'
import { CLOCK_STRIDE } from './workClock'
import type { WorkClock } from './workClock'

const ALL_ONES = 0xffffffff
const SIGN_BIT = 0x80000000
// A NaN sorts after every number (+Infinity is 0xfff00000 0), a null after a NaN.
const NAN_HI = 0xfff80000

/**
 * The sort key of each listed row as unsigned 32-bit words, most significant
 * first, such that comparing the words in order gives the column's value
 * order (nulls last, NaN and invalid date-times just before them) and equal
 * values give equal words. Descending keys are the words complemented, so
 * that a stable sort still keeps equal rows in file order.
 */
export async function keyWords(
  values: ArrayLike<ParquetValue>,
  profile: ColumnProfile,
  rows: Uint32Array,
  descending: boolean,
  clock: WorkClock,
): Promise<Uint32Array[]> {
  const words = await ascendingWords(values, profile, rows, clock)
  if (descending) {
    for (const word of words) {
      for (let i = 0; i < word.length; i++) word[i] = ~(word[i] as number) >>> 0
    }
  }
  return words
}

async function ascendingWords(
  values: ArrayLike<ParquetValue>,
  profile: ColumnProfile,
  rows: Uint32Array,
  clock: WorkClock,
): Promise<Uint32Array[]> {
  switch (profile.kind) {
    case 'empty':
      return []
    case 'float':
      return values instanceof Float64Array ? packedFloatWords(values, rows, clock) : floatWords(values, rows, clock, false)
    case 'date':
      return floatWords(values, rows, clock, true)
    case 'int64':
    case 'uint64':
      return bigintWords(values, profile, rows, clock)
    case 'boolean':
      return [await mapWords(values, rows, clock, (value) => (value === true ? 1 : value === false ? 0 : 2))]
    case 'text': {
      const { ranks, nullRank, perRow } = await textRanksFor(values, rows, clock)
      if (!perRow) return [ranks]
      return [await mapIndexWords(rows, clock, (row) => ranks[row] ?? nullRank)]
    }
    case 'mixed':
      throw new Error('a column of mixed kinds has no sort key')
  }
}

/** Float64 bits made to order as unsigned integers; -0 counts as 0, every NaN alike. */
function setFloat(hi: Uint32Array, lo: Uint32Array, i: number, bitsHi: number, bitsLo: number): void {
  if ((bitsHi & 0x7ff00000) === 0x7ff00000 && ((bitsHi & 0xfffff) | bitsLo) !== 0) {
    hi[i] = NAN_HI
    lo[i] = 0
  } else if (bitsHi === SIGN_BIT && bitsLo === 0) {
    hi[i] = SIGN_BIT
    lo[i] = 0
  } else if (bitsHi & SIGN_BIT) {
    hi[i] = ~bitsHi >>> 0
    lo[i] = ~bitsLo >>> 0
  } else {
    hi[i] = (bitsHi | SIGN_BIT) >>> 0
    lo[i] = bitsLo
  }
}

async function packedFloatWords(values: Float64Array, rows: Uint32Array, clock: WorkClock): Promise<Uint32Array[]> {
  const bits = new Uint32Array(values.buffer, values.byteOffset, values.length * 2)
  const n = rows.length
  const hi = new Uint32Array(n)
  const lo = new Uint32Array(n)
  for (let start = 0; start < n; start += CLOCK_STRIDE * 16) {
    const end = Math.min(n, start + CLOCK_STRIDE * 16)
    for (let i = start; i < end; i++) {
      const row = rows[i] as number
      setFloat(hi, lo, i, bits[2 * row + 1] as number, bits[2 * row] as number)
    }
    if (clock.due()) await clock.pause()
  }
  return [hi, lo]
}

async function floatWords(values: ArrayLike<ParquetValue>, rows: Uint32Array, clock: WorkClock, dates: boolean): Promise<Uint32Array[]> {
  const n = rows.length
  const hi = new Uint32Array(n)
  const lo = new Uint32Array(n)
  const block = new Float64Array(CLOCK_STRIDE)
  const blockBits = new Uint32Array(block.buffer)
  const isNull = new Uint8Array(CLOCK_STRIDE)
  for (let start = 0; start < n; start += CLOCK_STRIDE) {
    const end = Math.min(n, start + CLOCK_STRIDE)
    for (let i = start; i < end; i++) {
      const value = values[rows[i] as number]
      const j = i - start
      if (value === null || value === undefined) {
        isNull[j] = 1
        continue
      }
      isNull[j] = 0
      block[j] = dates ? (value as Date).getTime() : (value as number)
    }
    for (let i = start; i < end; i++) {
      const j = i - start
      if (isNull[j]) {
        hi[i] = ALL_ONES
        lo[i] = ALL_ONES
      } else {
        setFloat(hi, lo, i, blockBits[2 * j + 1] as number, blockBits[2 * j] as number)
      }
    }
    if (clock.due()) await clock.pause()
  }
  return [hi, lo]
}

async function bigintWords(values: ArrayLike<ParquetValue>, profile: ColumnProfile, rows: Uint32Array, clock: WorkClock): Promise<Uint32Array[]> {
  const n = rows.length
  const flip = profile.kind === 'int64' ? SIGN_BIT : 0
  const hi = new Uint32Array(n)
  const lo = new Uint32Array(n)
  // Only a column with nulls needs a leading word to put them after the largest value.
  const nullWord = profile.hasNull ? new Uint32Array(n) : undefined
  if (values instanceof BigInt64Array || values instanceof BigUint64Array) {
    const bits = new Uint32Array(values.buffer, values.byteOffset, values.length * 2)
    for (let start = 0; start < n; start += CLOCK_STRIDE * 16) {
      const end = Math.min(n, start + CLOCK_STRIDE * 16)
      for (let i = start; i < end; i++) {
        const row = rows[i] as number
        hi[i] = ((bits[2 * row + 1] as number) ^ flip) >>> 0
        lo[i] = bits[2 * row] as number
      }
      if (clock.due()) await clock.pause()
    }
    return [hi, lo]
  }
  const block = profile.kind === 'int64' ? new BigInt64Array(CLOCK_STRIDE) : new BigUint64Array(CLOCK_STRIDE)
  const blockBits = new Uint32Array(block.buffer)
  for (let start = 0; start < n; start += CLOCK_STRIDE) {
    const end = Math.min(n, start + CLOCK_STRIDE)
    for (let i = start; i < end; i++) {
      const value = values[rows[i] as number]
      const j = i - start
      if (typeof value === 'bigint') {
        block[j] = value
      } else {
        block[j] = 0n
        ;(nullWord as Uint32Array)[i] = 1
      }
    }
    for (let i = start; i < end; i++) {
      const j = i - start
      hi[i] = ((blockBits[2 * j + 1] as number) ^ flip) >>> 0
      lo[i] = blockBits[2 * j] as number
    }
    if (clock.due()) await clock.pause()
  }
  return nullWord === undefined ? [hi, lo] : [nullWord, hi, lo]
}

async function mapWords(
  values: ArrayLike<ParquetValue>,
  rows: Uint32Array,
  clock: WorkClock,
  wordOf: (value: ParquetValue) => number,
): Promise<Uint32Array> {
  return mapIndexWords(rows, clock, (row) => wordOf(values[row]))
}

async function mapIndexWords(rows: Uint32Array, clock: WorkClock, wordOf: (row: number) => number): Promise<Uint32Array> {
  const n = rows.length
  const word = new Uint32Array(n)
  for (let start = 0; start < n; start += CLOCK_STRIDE * 4) {
    const end = Math.min(n, start + CLOCK_STRIDE * 4)
    for (let i = start; i < end; i++) word[i] = wordOf(rows[i] as number)
    if (clock.due()) await clock.pause()
  }
  return word
}
