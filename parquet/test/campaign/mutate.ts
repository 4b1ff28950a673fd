// Seeded mutations of a Parquet file: bit and byte flips, truncations,
// inserted bytes, and forged Thrift numbers (varints, list sizes, binary
// lengths) where the footer and the page headers really hold them. One seed
// gives one mutation, so a failing case is reproduced from its seed alone.

/** mulberry32: small, fast and the same sequence on every run. */
export function prng(seed: number): () => number {
  let a = seed >>> 0
  return () => {
    a = (a + 0x6d2b79f5) >>> 0
    let t = a
    t = Math.imul(t ^ (t >>> 15), t | 1)
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61)
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296
  }
}

/** The seed of case `index` of a run seeded `runSeed`. */
export function caseSeed(runSeed: number, index: number): number {
  return (Math.imul(runSeed ^ 0x9e3779b9, 0x85ebca6b) + Math.imul(index + 1, 0xc2b2ae35)) >>> 0
}

/** Where a Thrift struct keeps a number the reader sizes things by. */
interface ThriftSpot {
  kind: 'varint' | 'list' | 'binary'
  /** Offset of the varint (or of the list header byte) in the file. */
  at: number
  /** Bytes it takes now (a list: its header byte and count varint). */
  length: number
}

export interface Mutation {
  bytes: Uint8Array
  /** What was done, for the failure report. */
  what: string
}

// Values a forger picks: zero, negatives, the 32-bit edges, and sizes no
// real file reaches.
const FORGED = [0, 1, -1, 0x7fffffff, -0x80000000, 0xffffffff, 0x40000000, 2 ** 40, 2 ** 53, 2 ** 62]

/** One seeded mutation of `file`. */
export function mutate(file: Uint8Array, seed: number): Mutation {
  const random = prng(seed)
  const pick = (n: number) => Math.floor(random() * n)
  const footerLength = new DataView(file.buffer, file.byteOffset, file.byteLength).getUint32(file.byteLength - 8, true)
  const footerStart = file.byteLength - 8 - footerLength
  const kinds = ['bits', 'bytes', 'truncate', 'insert', 'footer-varint', 'footer-list', 'footer-binary', 'header', 'footer-length'] as const
  const kind = kinds[pick(kinds.length)]!
  switch (kind) {
    case 'bits': {
      const bytes = file.slice()
      const flips: number[] = []
      for (let n = 1 + pick(4); n > 0; n--) {
        const at = pick(bytes.length)
        bytes[at]! ^= 1 << pick(8)
        flips.push(at)
      }
      return { bytes, what: `bit flips at ${flips.join(', ')}` }
    }
    case 'bytes': {
      const bytes = file.slice()
      // Half the time inside the footer, where one byte changes most.
      const inFooter = random() < 0.5 && footerLength > 0
      const at = inFooter ? footerStart + pick(footerLength) : pick(bytes.length)
      const values = [0xff, 0xf9, 0xfc, 0x80, 0x7f, 0x0b, 0x0a, 0x00]
      for (let n = 1 + pick(3), i = 0; n > 0; n--, i++) {
        if (at + i < bytes.length) bytes[at + i] = random() < 0.5 ? values[pick(values.length)]! : pick(256)
      }
      return { bytes, what: `bytes overwritten at ${at}` }
    }
    case 'truncate': {
      const end = pick(file.length)
      return { bytes: file.slice(0, end), what: `cut to ${end} bytes` }
    }
    case 'insert': {
      const at = random() < 0.5 && footerLength > 0 ? footerStart + pick(footerLength) : pick(file.length)
      const inserted = Uint8Array.from({ length: 1 + pick(16) }, () => pick(256))
      const bytes = splice(file, at, 0, inserted)
      // Inside the footer its length word follows half the time, so the struct is still found.
      const follow = at >= footerStart && at < file.length - 8 && random() < 0.5
      if (follow) setFooterLength(bytes, footerLength + inserted.length)
      return { bytes, what: `${inserted.length} bytes inserted at ${at}${follow ? ', footer length following' : ''}` }
    }
    case 'footer-length': {
      const bytes = file.slice()
      const length = [0xfffffff0, 0x7fffffff, 64 * 2 ** 20 + 1, file.length - 7, file.length, footerLength + 1][pick(6)]!
      setFooterLength(bytes, length)
      return { bytes, what: `footer length word set to ${length}` }
    }
    case 'header':
    case 'footer-varint':
    case 'footer-list':
    case 'footer-binary': {
      const spots = kind === 'header' ? pageHeaderSpots(file, footerStart) : thriftSpots(file, footerStart, file.length - 8)
      const wanted = kind === 'footer-list' ? 'list' : kind === 'footer-binary' ? 'binary' : undefined
      const candidates = wanted ? spots.filter((spot) => spot.kind === wanted) : spots
      if (candidates.length === 0) return { bytes: file.slice(), what: `${kind}: nothing to forge` }
      const spot = candidates[pick(candidates.length)]!
      const value = random() < 0.8 ? FORGED[pick(FORGED.length)]! : pick(1 << 16)
      const encoded = spot.kind === 'list' ? listHeader(file[spot.at]! & 0x0f, value) : varint(value)
      const bytes = splice(file, spot.at, spot.length, encoded)
      const inFooter = spot.at >= footerStart
      if (inFooter) setFooterLength(bytes, footerLength + encoded.length - spot.length)
      return { bytes, what: `${spot.kind} at ${spot.at} forged to ${value}${inFooter ? '' : ' (page header)'}` }
    }
  }
}

function splice(file: Uint8Array, at: number, removed: number, inserted: Uint8Array): Uint8Array {
  const out = new Uint8Array(file.length - removed + inserted.length)
  out.set(file.subarray(0, at))
  out.set(inserted, at)
  out.set(file.subarray(at + removed), at + inserted.length)
  return out
}

function setFooterLength(bytes: Uint8Array, length: number): void {
  new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength).setUint32(bytes.length - 8, length >>> 0, true)
}

/** Unsigned LEB128 of a number taken modulo 2^64 (negatives as two's complement). */
function varint(value: number): Uint8Array {
  let n = BigInt.asUintN(64, BigInt(value))
  const out: number[] = []
  do {
    const low = Number(n & 0x7fn)
    n >>= 7n
    out.push(n ? low | 0x80 : low)
  } while (n)
  return Uint8Array.from(out)
}

function listHeader(elementType: number, count: number): Uint8Array {
  if (count >= 0 && count < 15) return Uint8Array.of((count << 4) | elementType)
  return Uint8Array.of(0xf0 | elementType, ...varint(count))
}

// --- Where the numbers are: a walk over Thrift compact structs -------------

/** Every sized number of the struct(s) in file[start, end), in file offsets. */
export function thriftSpots(file: Uint8Array, start: number, end: number): ThriftSpot[] {
  const spots: ThriftSpot[] = []
  try {
    walkStruct({ bytes: file, at: start, end, spots, depth: 0 })
  } catch {
    // a struct cut short: the spots found so far serve
  }
  return spots
}

interface Walk { bytes: Uint8Array; at: number; end: number; spots: ThriftSpot[]; depth: number }

function byteAt(walk: Walk): number {
  if (walk.at >= walk.end) throw new Error('thrift walk past end')
  return walk.bytes[walk.at++]!
}

function skipVarint(walk: Walk): number {
  const start = walk.at
  let value = 0
  let scale = 1
  for (;;) {
    const byte = byteAt(walk)
    value += (byte & 0x7f) * scale
    scale *= 128
    if (!(byte & 0x80)) break
    if (walk.at - start > 10) throw new Error('thrift walk: varint too long')
  }
  return value
}

function walkStruct(walk: Walk): void {
  if (++walk.depth > 32) throw new Error('thrift walk too deep')
  for (;;) {
    const header = byteAt(walk)
    const type = header & 0x0f
    if (type === 0) break
    if (header >> 4 === 0) skipVarint(walk)
    walkValue(walk, type)
  }
  walk.depth--
}

function walkValue(walk: Walk, type: number): void {
  const at = walk.at
  switch (type) {
    case 1:
    case 2:
      return
    case 3:
      byteAt(walk)
      return
    case 4:
    case 5:
    case 6:
      skipVarint(walk)
      walk.spots.push({ kind: 'varint', at, length: walk.at - at })
      return
    case 7:
      walk.at += 8
      return
    case 8: {
      const length = skipVarint(walk)
      walk.spots.push({ kind: 'binary', at, length: walk.at - at })
      walk.at += length
      return
    }
    case 9: {
      const header = byteAt(walk)
      const count = header >> 4 === 15 ? skipVarint(walk) : header >> 4
      walk.spots.push({ kind: 'list', at, length: walk.at - at })
      const elementType = header & 0x0f
      for (let i = 0; i < count; i++) {
        if (elementType === 1 || elementType === 2) byteAt(walk)
        else walkValue(walk, elementType)
      }
      return
    }
    case 12:
      walkStruct(walk)
      return
    default:
      throw new Error(`thrift walk: type ${type}`)
  }
}

/**
 * The sized numbers of the page headers that follow one another from each
 * column chunk's first page, found by walking the headers and skipping the
 * bodies by their compressed sizes.
 */
function pageHeaderSpots(file: Uint8Array, footerStart: number): ThriftSpot[] {
  const spots: ThriftSpot[] = []
  let at = 4
  // Pages lie back to back from the first magic to the footer in every file
  // here; a header that does not parse ends the walk.
  for (let pages = 0; at < footerStart && pages < 10_000; pages++) {
    const found: ThriftSpot[] = []
    const walk: Walk = { bytes: file, at, end: footerStart, spots: found, depth: 0 }
    let compressed: number | undefined
    try {
      compressed = walkPageHeader(walk)
    } catch {
      break
    }
    if (compressed === undefined || compressed < 0) break
    spots.push(...found)
    at = walk.at + compressed
  }
  return spots
}

// Walks one page header and returns its compressed_page_size (field 3).
function walkPageHeader(walk: Walk): number | undefined {
  let id = 0
  let compressed: number | undefined
  for (;;) {
    const header = byteAt(walk)
    const type = header & 0x0f
    if (type === 0) return compressed
    id = header >> 4 === 0 ? zigzag(skipVarint(walk)) : id + (header >> 4)
    const at = walk.at
    walkValue(walk, type)
    if (id === 3 && type === 5) {
      const sub: Walk = { ...walk, at, spots: [] }
      compressed = zigzag(skipVarint(sub))
    }
  }
}

function zigzag(n: number): number {
  return n % 2 === 1 ? -(n + 1) / 2 : n / 2
}
