/**
 * Reused index buffers. A sort over ten million rows needs several 40 MB
 * arrays; a fresh one costs its first write to every memory page, which on
 * some systems takes longer than the sort pass itself. Buffers handed back
 * here are given out again (not zeroed) to the next computation. The
 * arrays waiting in the pool count against the open file's memory budget
 * (see scratchBudget) and leave the pool when it lets them go; the pool is
 * emptied when the file closes.
 */

import { charge, release } from '../../parquet/memoryBudget'
import type { BudgetEntry, MemoryBudget } from '../../parquet/memoryBudget'
import { largeUint32Array } from '../memory/largeArrays'
import type { WorkClock } from './workClock'

/** Smaller arrays are cheap to make and not kept. */
const MIN_POOLED = 1 << 16
const MAX_POOLED = 8

const pool: Uint32Array[] = []

// The budget the pooled arrays count against: undefined until a file is
// opened (then the pool keeps to its own size), and once that file closes
// the pool keeps nothing until the next one opens.
let budget: MemoryBudget | undefined
const counted = new Map<Uint32Array, BudgetEntry>()

/** Counts the pool against `next` (the budget of the file just opened) from now on. */
export function scratchBudget(next: MemoryBudget): void {
  if (next === budget) return
  const kept = pool.splice(0)
  for (const array of kept) uncount(array)
  budget = next
  for (const array of kept) keep(array)
  next.onClose.push(() => {
    if (budget !== next) return
    for (const array of pool.splice(0)) uncount(array)
  })
}

/** Bytes of the arrays waiting in the pool. */
export function scratchPoolBytes(): number {
  return pool.reduce((sum, array) => sum + array.byteLength, 0)
}

function keep(array: Uint32Array): void {
  if (budget?.closed) return
  pool.push(array)
  if (budget === undefined) return
  // Spare: the first memory to go, before any bytes the viewer is reading.
  const entry = charge(budget, array.byteLength, () => {
    counted.delete(array)
    const at = pool.indexOf(array)
    if (at >= 0) pool.splice(at, 1)
  }, false, false, true)
  if (entry !== undefined) counted.set(array, entry)
}

function uncount(array: Uint32Array): void {
  const entry = counted.get(array)
  counted.delete(array)
  if (entry !== undefined && budget !== undefined) release(budget, entry)
}

/** An array of `length` items with arbitrary contents. */
export function takeScratch(length: number): Uint32Array {
  const array = pooled(length)
  if (array === undefined) return largeUint32Array(length)
  // Its users write it in order, which spreads the first writes over their slices.
  unwritten.delete(array.buffer)
  return array
}

/**
 * `takeScratch` for arrays to be written all over (a radix pass, ranks by
 * sorted position): a new array's memory pages are first written here, in
 * slices. Written at random, every page's first write would fall in the
 * first slice or two, a step of a few hundred milliseconds for 40 MB.
 */
export async function takeScratchWritten(length: number, clock: WorkClock): Promise<Uint32Array> {
  const array = pooled(length)
  if (array === undefined) return writtenArray(length, clock)
  if (unwritten.delete(array.buffer)) await writeInSlices(new Uint32Array(array.buffer), clock)
  return array
}

/** Items per slice when writing new memory: 1 MB, a few milliseconds. */
const WRITE_SLICE = 1 << 18

/** A new zeroed array whose memory pages have been written, in slices. */
export async function writtenArray(length: number, clock: WorkClock): Promise<Uint32Array> {
  const array = largeUint32Array(length)
  if (length >= MIN_POOLED) await writeInSlices(array, clock)
  return array
}

async function writeInSlices(array: Uint32Array, clock: WorkClock): Promise<void> {
  for (let start = 0; start < array.length; start += WRITE_SLICE) {
    array.fill(0, start, Math.min(array.length, start + WRITE_SLICE))
    if (clock.due()) await clock.pause()
  }
}

/** Pooled arrays made by `reserveScratch` and not written since. */
const unwritten = new WeakSet<ArrayBufferLike>()

/**
 * Makes sure the pool holds `count` arrays of at least `length` items. Each
 * new typed array of tens of MB makes the engine collect garbage across the
 * whole heap, and once a file's column of ten million texts is held, one
 * such collection takes half a second in one piece. Made before the column
 * is read, the collections are short; the arrays' memory is only taken up
 * when they are first written.
 */
export function reserveScratch(length: number, count: number): void {
  if (length < MIN_POOLED) return
  const fitting = pool.filter((array) => array.length >= length).length
  for (let i = fitting; i < Math.min(count, MAX_POOLED); i++) {
    const array = largeUint32Array(length)
    unwritten.add(array.buffer)
    // Made for the computation about to run, which uses memory on top of the
    // budget: counted once it gives them back. Counted now, each would push
    // the one made before it out of the pool.
    pool.push(array)
  }
  trimPool()
}

function pooled(length: number): Uint32Array | undefined {
  if (length >= MIN_POOLED) {
    let best = -1
    for (let i = 0; i < pool.length; i++) {
      const candidate = pool[i] as Uint32Array
      if (candidate.length >= length && (best < 0 || candidate.length < (pool[best] as Uint32Array).length)) best = i
    }
    if (best >= 0) {
      const [buffer] = pool.splice(best, 1) as [Uint32Array]
      uncount(buffer)
      return buffer.subarray(0, length)
    }
  }
  return undefined
}

/** Hands arrays back for reuse; the caller must not touch them afterwards. */
export function giveBack(...arrays: (Uint32Array | undefined)[]): void {
  for (const array of arrays) {
    if (array === undefined || array.length < MIN_POOLED) continue
    const whole = new Uint32Array(array.buffer, 0, array.buffer.byteLength / 4)
    if (pool.some((kept) => kept.buffer === whole.buffer)) continue
    keep(whole)
    trimPool()
  }
}

function trimPool(): void {
  if (pool.length <= MAX_POOLED) return
  // Keep the largest: they serve every smaller request too.
  pool.sort((a, b) => b.length - a.length)
  for (const dropped of pool.splice(MAX_POOLED)) uncount(dropped)
}

/**
 * Lets go of arrays far longer than a file of `rowCount` rows needs (all of
 * them for a small file), when another file is opened: one of about the
 * same size reuses them.
 */
export function fitScratchPool(rowCount: number): void {
  for (const array of pool.filter((kept) => rowCount < MIN_POOLED || kept.length > 2 * rowCount)) {
    pool.splice(pool.indexOf(array), 1)
    uncount(array)
  }
}
