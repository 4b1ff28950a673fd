import type { ParquetValue } from '../../parquet/types'
import { PAGE_BITS, PAGE_MASK, pagedOf } from '../access'
import type { ColumnArray } from '../access'
import { columnProfile } from './columnProfile'
import type { ColumnProfile } from './columnProfile'
import { radixSortWithWords } from './radixSort'
import { giveBack } from './scratch'
import { textRanksFor } from './textRanks'
import { takeScratch } from './scratch'
import type { WorkClock } from './workClock'

const ALL_ONES = 0xffffffff
const SIGN_BIT = 0x80000000
// A NaN sorts after every number (+Infinity is 0xfff00000 0), a null after a NaN.
const NAN_HI = 0xfff80000
/** Items per slice between looks at the clock. */
const SLICE = 1 << 16

// Each conversion loop is a plain function over a slice of items: V8 does not
// optimise a loop running inside an async function.

type FillSlice = (start: number, end: number) => void

async function fillInSlices(n: number, clock: WorkClock, fill: FillSlice): Promise<void> {
  for (let start = 0; start < n; start += SLICE) {
    fill(start, Math.min(n, start + SLICE))
    if (clock.due()) await clock.pause()
  }
}

/**
 * The sort key of each listed row as unsigned 32-bit words, most significant
 * first, such that comparing the words in order gives the column's value
 * order (nulls last, NaN and invalid date-times just before them) and equal
 * values give equal words. Descending keys are the words complemented, so
 * that a stable sort still keeps equal rows in file order.
 */
export async function keyWords(
  values: ColumnArray,
  profile: ColumnProfile,
  rows: Uint32Array,
  descending: boolean,
  clock: WorkClock,
): Promise<Uint32Array[]> {
  const words = await ascendingWords(values, profile, rows, clock)
  if (descending) {
    for (const word of words) await fillInSlices(word.length, clock, (start, end) => complement(word, start, end))
  }
  return words
}

function complement(word: Uint32Array, start: number, end: number): void {
  for (let i = start; i < end; i++) word[i] = ~(word[i] as number) >>> 0
}

async function ascendingWords(
  values: ColumnArray,
  profile: ColumnProfile,
  rows: Uint32Array,
  clock: WorkClock,
): Promise<Uint32Array[]> {
  const n = rows.length
  const { codes, dictionary, flags, nulls } = values
  if (profile.kind === 'empty') return []
  if (codes !== undefined && dictionary !== undefined) {
    const { ranks, nullRank } = await entryRanks(dictionary, clock)
    const word = takeScratch(n)
    await fillInSlices(n, clock, (start, end) => codeWords(codes, nulls, ranks, nullRank, rows, word, start, end))
    return [word]
  }
  if (flags !== undefined) {
    const word = takeScratch(n)
    await fillInSlices(n, clock, (start, end) => flagWords(flags, nulls, rows, word, start, end))
    return [word]
  }
  switch (profile.kind) {
    case 'float':
    case 'date': {
      const { span } = profile
      if (span !== undefined) {
        // Whole numbers (or days) within 2^32 of each other: their offset is the key.
        const word = takeScratch(n)
        const dates = profile.kind === 'date'
        // Nulls just above the largest offset, so the key has no more bits than the values need.
        const nullKey = (span.max - span.min) / span.unit + 1
        if (values.packed instanceof Float64Array && !dates) {
          const packed = values.packed
          await fillInSlices(n, clock, (start, end) => packedSpanWords(packed, nulls, rows, span.min, span.unit, nullKey, word, start, end))
          return [word]
        }
        if (values.packed instanceof Int32Array && !dates) {
          const packed = values.packed
          await fillInSlices(n, clock, (start, end) => intSpanWords(packed, nulls, rows, span.min, nullKey, word, start, end))
          return [word]
        }
        await fillInSlices(n, clock, (start, end) => spanWords(values.pages, rows, dates, span.min, span.unit, nullKey, word, start, end))
        return [word]
      }
      const hi = takeScratch(n)
      const lo = takeScratch(n)
      const { packed } = values
      if (packed instanceof Float64Array) {
        const bits = new Uint32Array(packed.buffer, packed.byteOffset, packed.length * 2)
        await fillInSlices(n, clock, (start, end) => packedFloatWords(bits, rows, hi, lo, start, end))
        if (nulls !== undefined) await fillInSlices(n, clock, (start, end) => nullWordsLast(nulls, rows, hi, lo, start, end))
      } else {
        const scratch = new Float64Array(SLICE)
        const scratchBits = new Uint32Array(scratch.buffer)
        const dates = profile.kind === 'date'
        await fillInSlices(n, clock, (start, end) => boxedFloatWords(values.pages, rows, dates, scratch, scratchBits, hi, lo, start, end))
      }
      return [hi, lo]
    }
    case 'int64':
    case 'uint64': {
      const flip = profile.kind === 'int64' ? SIGN_BIT : 0
      const hi = takeScratch(n)
      const lo = takeScratch(n)
      const { packed } = values
      if (packed instanceof Int32Array && values.bigints === true) {
        // 64-bit integers that fit 32 bits: one word orders them, after a leading word for nulls.
        const word = takeScratch(n)
        await fillInSlices(n, clock, (start, end) => intWords(packed, rows, word, start, end))
        if (nulls === undefined || !profile.hasNull) return [word]
        const first = takeScratch(n)
        await fillInSlices(n, clock, (start, end) => nullFlags(nulls, rows, first, start, end))
        return [first, word]
      }
      if (packed instanceof BigInt64Array || packed instanceof BigUint64Array) {
        const bits = new Uint32Array(packed.buffer, packed.byteOffset, packed.length * 2)
        await fillInSlices(n, clock, (start, end) => packedIntWords(bits, rows, flip, hi, lo, start, end))
        if (nulls === undefined || !profile.hasNull) return [hi, lo]
        // A leading word puts the nulls after the largest value.
        const first = takeScratch(n)
        await fillInSlices(n, clock, (start, end) => nullFlags(nulls, rows, first, start, end))
        return [first, hi, lo]
      }
      // Only a column with nulls needs a leading word to put them after the largest value.
      const nullWord = profile.hasNull ? takeScratch(n) : new Uint32Array(0)
      const scratch = profile.kind === 'int64' ? new BigInt64Array(SLICE) : new BigUint64Array(SLICE)
      const scratchBits = new Uint32Array(scratch.buffer)
      await fillInSlices(n, clock, (start, end) => boxedIntWords(values.pages, rows, flip, scratch, scratchBits, nullWord, hi, lo, start, end))
      return profile.hasNull ? [nullWord, hi, lo] : [hi, lo]
    }
    case 'boolean': {
      const word = takeScratch(n)
      await fillInSlices(n, clock, (start, end) => booleanWords(values.pages, rows, word, start, end))
      return [word]
    }
    case 'text': {
      const { ranks, nullRank, perRow } = await textRanksFor(values, profile, rows, clock)
      // Ranks of these rows only are made for this sort and may be spent by it.
      if (!perRow) return [ranks]
      const word = takeScratch(n)
      await fillInSlices(n, clock, (start, end) => gatherRanks(ranks, nullRank, rows, word, start, end))
      return [word]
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

function packedFloatWords(bits: Uint32Array, rows: Uint32Array, hi: Uint32Array, lo: Uint32Array, start: number, end: number): void {
  for (let i = start; i < end; i++) {
    const row = rows[i] as number
    setFloat(hi, lo, i, bits[2 * row + 1] as number, bits[2 * row] as number)
  }
}

type Pages = readonly ArrayLike<ParquetValue>[]

function valueAt(pages: Pages, row: number): ParquetValue {
  return (pages[row >>> PAGE_BITS] as ArrayLike<ParquetValue>)[row & PAGE_MASK]
}

function spanWords(
  pages: Pages,
  rows: Uint32Array,
  dates: boolean,
  min: number,
  unit: number,
  nullKey: number,
  word: Uint32Array,
  start: number,
  end: number,
): void {
  for (let i = start; i < end; i++) {
    const value = valueAt(pages, rows[i] as number)
    if (value === null || value === undefined) word[i] = nullKey
    else word[i] = ((dates ? (value as Date).getTime() : (value as number)) - min) / unit
  }
}

function boxedFloatWords(
  pages: Pages,
  rows: Uint32Array,
  dates: boolean,
  scratch: Float64Array,
  scratchBits: Uint32Array,
  hi: Uint32Array,
  lo: Uint32Array,
  start: number,
  end: number,
): void {
  for (let i = start; i < end; i++) {
    const value = valueAt(pages, rows[i] as number)
    if (value === null || value === undefined) {
      hi[i] = ALL_ONES
      lo[i] = ALL_ONES
      continue
    }
    scratch[0] = dates ? (value as Date).getTime() : (value as number)
    setFloat(hi, lo, i, scratchBits[1] as number, scratchBits[0] as number)
  }
}

function packedIntWords(bits: Uint32Array, rows: Uint32Array, flip: number, hi: Uint32Array, lo: Uint32Array, start: number, end: number): void {
  for (let i = start; i < end; i++) {
    const row = rows[i] as number
    hi[i] = ((bits[2 * row + 1] as number) ^ flip) >>> 0
    lo[i] = bits[2 * row] as number
  }
}

function intWords(packed: Int32Array, rows: Uint32Array, word: Uint32Array, start: number, end: number): void {
  for (let i = start; i < end; i++) word[i] = ((packed[rows[i] as number] as number) ^ SIGN_BIT) >>> 0
}

function boxedIntWords(
  pages: Pages,
  rows: Uint32Array,
  flip: number,
  scratch: BigInt64Array | BigUint64Array,
  scratchBits: Uint32Array,
  nulls: Uint32Array,
  hi: Uint32Array,
  lo: Uint32Array,
  start: number,
  end: number,
): void {
  for (let i = start; i < end; i++) {
    const value = valueAt(pages, rows[i] as number)
    const j = i - start
    if (typeof value === 'bigint') {
      scratch[j] = value
      nulls[i] = 0
    } else {
      scratch[j] = 0n
      nulls[i] = 1
    }
  }
  for (let i = start; i < end; i++) {
    const j = i - start
    hi[i] = ((scratchBits[2 * j + 1] as number) ^ flip) >>> 0
    lo[i] = scratchBits[2 * j] as number
  }
}

function booleanWords(pages: Pages, rows: Uint32Array, word: Uint32Array, start: number, end: number): void {
  for (let i = start; i < end; i++) {
    const value = valueAt(pages, rows[i] as number)
    word[i] = value === true ? 1 : value === false ? 0 : 2
  }
}

function gatherRanks(ranks: Uint32Array, nullRank: number, rows: Uint32Array, word: Uint32Array, start: number, end: number): void {
  for (let i = start; i < end; i++) word[i] = ranks[rows[i] as number] ?? nullRank
}

function packedSpanWords(
  packed: Float64Array,
  nulls: Uint8Array | undefined,
  rows: Uint32Array,
  min: number,
  unit: number,
  nullKey: number,
  word: Uint32Array,
  start: number,
  end: number,
): void {
  for (let i = start; i < end; i++) {
    const row = rows[i] as number
    word[i] = nulls !== undefined && nulls[row] === 1 ? nullKey : ((packed[row] as number) - min) / unit
  }
}

function intSpanWords(packed: Int32Array, nulls: Uint8Array | undefined, rows: Uint32Array, min: number, nullKey: number, word: Uint32Array, start: number, end: number): void {
  for (let i = start; i < end; i++) {
    const row = rows[i] as number
    word[i] = nulls !== undefined && nulls[row] === 1 ? nullKey : (packed[row] as number) - min
  }
}

function nullWordsLast(nulls: Uint8Array, rows: Uint32Array, hi: Uint32Array, lo: Uint32Array, start: number, end: number): void {
  for (let i = start; i < end; i++) {
    if (nulls[rows[i] as number] !== 1) continue
    hi[i] = ALL_ONES
    lo[i] = ALL_ONES
  }
}

function nullFlags(nulls: Uint8Array, rows: Uint32Array, word: Uint32Array, start: number, end: number): void {
  for (let i = start; i < end; i++) word[i] = nulls[rows[i] as number] as number
}

function flagWords(flags: Uint8Array, nulls: Uint8Array | undefined, rows: Uint32Array, word: Uint32Array, start: number, end: number): void {
  for (let i = start; i < end; i++) {
    const row = rows[i] as number
    word[i] = nulls !== undefined && nulls[row] === 1 ? 2 : (flags[row] as number)
  }
}

function codeWords(
  codes: Uint8Array | Uint32Array,
  nulls: Uint8Array | undefined,
  ranks: Uint32Array,
  nullRank: number,
  rows: Uint32Array,
  word: Uint32Array,
  start: number,
  end: number,
): void {
  for (let i = start; i < end; i++) {
    const row = rows[i] as number
    word[i] = nulls !== undefined && nulls[row] === 1 ? nullRank : (ranks[codes[row] as number] as number)
  }
}

const dictionaryRanks = new WeakMap<readonly ParquetValue[], { ranks: Uint32Array; nullRank: number }>()

/**
 * Dense ranks of a dictionary's entries in the value order (entries the order
 * holds equal share a rank), made once per dictionary; nulls rank after all.
 */
async function entryRanks(dictionary: readonly ParquetValue[], clock: WorkClock): Promise<{ ranks: Uint32Array; nullRank: number }> {
  let known = dictionaryRanks.get(dictionary)
  if (known !== undefined) return known
  const k = dictionary.length
  const entries: ColumnArray = pagedOf<ParquetValue>(dictionary as ParquetValue[])
  const profile = await columnProfile(entries, clock)
  const rows = new Uint32Array(k)
  for (let i = 0; i < k; i++) rows[i] = i
  const words = await ascendingWords(entries, profile, rows, clock)
  const sorted = await radixSortWithWords(rows.slice(), words, clock, true)
  const ranks = new Uint32Array(k)
  let rank = 0
  for (let i = 0; i < k; i++) {
    if (i > 0 && sorted.words.some((word) => word[i] !== word[i - 1])) rank++
    ranks[sorted.order[i] as number] = rank
  }
  giveBack(...sorted.words)
  known = { ranks, nullRank: k === 0 ? 0 : rank + 1 }
  dictionaryRanks.set(dictionary, known)
  return known
}
