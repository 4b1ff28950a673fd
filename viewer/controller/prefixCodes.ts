/**
 * Denser prefix keys. A prefix key holds twelve 8-bit weights in three
 * words, but a column's texts mostly use a few characters and agree at many
 * places (identifiers such as "name-1234567-54321": sixteen characters in
 * all, five places the same in every text). Numbering the weights the column
 * uses (4 bits for sixteen) and keeping only the places where texts differ
 * packs the same order into fewer bits: one word of 32 bits instead of 56
 * bits over two, so the radix sort makes three passes instead of five and
 * carries one word instead of two. The packed keys compare as the weights do,
 * equal keys meaning equal prefixes.
 */

/** Widest radix digit; keep in step with the radix sort's. */
const DIGIT_BITS = 12

/** What the sweep over the prefixes met, gathered while the keys are made. */
export interface PrefixScan {
  /** 1 for each weight met in a prefix, 0 included when a text is shorter than the prefix. */
  seen: Uint8Array
  /** Per key word, the bits in which some key differs from the first. */
  differing: Uint32Array
  first: Uint32Array
  started: boolean
}

export function prefixScan(): PrefixScan {
  return { seen: new Uint8Array(256), differing: new Uint32Array(3), first: new Uint32Array(3), started: false }
}

/** Adds a slice's findings: its own differing bits, counted from `sliceFirst`, the slice's first keys. */
export function mergeScan(scan: PrefixScan, sliceFirst: Uint32Array, sliceDiffering: Uint32Array): void {
  if (!scan.started) {
    scan.first.set(sliceFirst)
    scan.started = true
  }
  for (let w = 0; w < 3; w++) {
    scan.differing[w] = ((scan.differing[w] as number) | (sliceDiffering[w] as number) | ((sliceFirst[w] as number) ^ (scan.first[w] as number))) >>> 0
  }
}

/**
 * How to repack into one word: per key word and byte, 256 entries giving the
 * weight's number already shifted to its bits in the packed word (0 for places
 * that are the same in every text).
 */
export interface Repacking {
  tables: Uint32Array
  /** Per key word, whether any of its places is kept. */
  used: Uint8Array
}

function passesFor(bits: number): number {
  return Math.ceil(bits / DIGIT_BITS)
}

/** Radix passes the keys as they are need: per word, the span of its differing bits. */
function passesAsIs(differing: Uint32Array): number {
  let passes = 0
  for (const bits of differing) {
    if (bits === 0) continue
    const low = 31 - Math.clz32(bits & -bits)
    const high = 32 - Math.clz32(bits)
    passes += passesFor(high - low)
  }
  return passes
}

/**
 * A repacking into one word when that saves radix passes, or null. Keys that
 * need more than one packed word are left as they are: spreading places over
 * several words costs a branch per place, which ate the saving.
 */
export function repackingFor(scan: PrefixScan): Repacking | null {
  const places: number[] = []
  for (let place = 0; place < 12; place++) {
    const shift = 24 - 8 * (place & 3)
    if ((((scan.differing[place >> 2] as number) >>> shift) & 0xff) !== 0) places.push(place)
  }
  const numbers = new Uint8Array(256)
  let kinds = 0
  for (let weight = 0; weight < 256; weight++) if (scan.seen[weight] === 1) numbers[weight] = kinds++
  const bits = Math.max(1, 32 - Math.clz32(Math.max(kinds - 1, 0)))
  if (places.length === 0 || places.length * bits > 32 || passesFor(places.length * bits) >= passesAsIs(scan.differing)) return null

  const tables = new Uint32Array(12 * 256)
  const used = new Uint8Array(3)
  for (const [q, place] of places.entries()) {
    // First place highest, so packed words compare as the places do in turn.
    const shift = (places.length - 1 - q) * bits
    used[place >> 2] = 1
    for (let weight = 0; weight < 256; weight++) tables[place * 256 + weight] = ((numbers[weight] as number) << shift) >>> 0
  }
  return { tables, used }
}

/** Repacks keys start … end−1 into the first word, in place. */
export function repack(prefix: Uint32Array[], repacking: Repacking, start: number, end: number): void {
  const [k0, k1, k2] = prefix as [Uint32Array, Uint32Array, Uint32Array]
  const { tables: t, used } = repacking
  const use0 = used[0] === 1
  const use1 = used[1] === 1
  const use2 = used[2] === 1
  for (let i = start; i < end; i++) {
    let packed = 0
    if (use0) {
      const a = k0[i] as number
      packed = (t[a >>> 24] as number) | (t[256 + ((a >>> 16) & 0xff)] as number) | (t[512 + ((a >>> 8) & 0xff)] as number) | (t[768 + (a & 0xff)] as number)
    }
    if (use1) {
      const b = k1[i] as number
      packed |= (t[1024 + (b >>> 24)] as number) | (t[1280 + ((b >>> 16) & 0xff)] as number) | (t[1536 + ((b >>> 8) & 0xff)] as number) | (t[1792 + (b & 0xff)] as number)
    }
    if (use2) {
      const c = k2[i] as number
      packed |= (t[2048 + (c >>> 24)] as number) | (t[2304 + ((c >>> 16) & 0xff)] as number) | (t[2560 + ((c >>> 8) & 0xff)] as number) | (t[2816 + (c & 0xff)] as number)
    }
    k0[i] = packed
  }
}
