/**
 * Reused index buffers. A sort over ten million rows needs several 40 MB
 * arrays; a fresh one costs its first write to every memory page, which on
 * some systems takes longer than the sort pass itself. Buffers handed back
 * here are given out again (not zeroed) to the next computation.
 */

/** Smaller arrays are cheap to make and not kept. */
const MIN_POOLED = 1 << 16
const MAX_POOLED = 8

const pool: Uint32Array[] = []

/** An array of `length` items with arbitrary contents. */
export function takeScratch(length: number): Uint32Array {
  if (length >= MIN_POOLED) {
    let best = -1
    for (let i = 0; i < pool.length; i++) {
      const candidate = pool[i] as Uint32Array
      if (candidate.length >= length && (best < 0 || candidate.length < (pool[best] as Uint32Array).length)) best = i
    }
    if (best >= 0) {
      const [buffer] = pool.splice(best, 1)
      return (buffer as Uint32Array).subarray(0, length)
    }
  }
  return new Uint32Array(length)
}

/** Hands arrays back for reuse; the caller must not touch them afterwards. */
export function giveBack(...arrays: (Uint32Array | undefined)[]): void {
  for (const array of arrays) {
    if (array === undefined || array.length < MIN_POOLED) continue
    const whole = new Uint32Array(array.buffer, 0, array.buffer.byteLength / 4)
    if (pool.some((kept) => kept.buffer === whole.buffer)) continue
    pool.push(whole)
    if (pool.length > MAX_POOLED) {
      // Keep the largest: they serve every smaller request too.
      pool.sort((a, b) => b.length - a.length)
      pool.length = MAX_POOLED
    }
  }
}

/** Lets the memory go, for instance when the file changes. */
export function emptyScratchPool(): void {
  pool.length = 0
}
