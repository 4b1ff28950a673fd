// Small writers of page bytes for tests: Thrift compact page headers, hybrid
// runs and PLAIN values, so each test can state its page in a few lines.

const I32 = 5
const STRUCT = 12
const TRUE = 1
const FALSE = 2

type Field = [id: number, value: number | boolean | Field[]]

function varint(n: number): number[] {
  const out: number[] = []
  let v = n >>> 0
  while (v >= 0x80) {
    out.push((v & 0x7f) | 0x80)
    v >>>= 7
  }
  out.push(v)
  return out
}

function zigzag(n: number): number[] {
  return varint((n << 1) ^ (n >> 31))
}

/** A Thrift compact struct of i32, bool and struct fields, ids ascending. */
export function thriftStruct(fields: Field[]): number[] {
  const out: number[] = []
  let last = 0
  for (const [id, value] of fields) {
    const type = typeof value === 'number' ? I32 : typeof value === 'boolean' ? (value ? TRUE : FALSE) : STRUCT
    out.push(((id - last) << 4) | type)
    last = id
    if (typeof value === 'number') out.push(...zigzag(value))
    else if (typeof value !== 'boolean') out.push(...thriftStruct(value))
  }
  out.push(0)
  return out
}

const ENCODINGS = { PLAIN: 0, PLAIN_DICTIONARY: 2, RLE: 3, DELTA_BINARY_PACKED: 5, DELTA_LENGTH_BYTE_ARRAY: 6, DELTA_BYTE_ARRAY: 7, RLE_DICTIONARY: 8, BYTE_STREAM_SPLIT: 9 }
export type EncodingName = keyof typeof ENCODINGS

export interface V1Page { numValues: number; encoding?: EncodingName; body: number[]; uncompressed?: number; compressed?: number[] }
export interface V2Page {
  numValues: number; numNulls?: number; numRows: number; encoding?: EncodingName
  repetition?: number[]; definition?: number[]; values: number[]; isCompressed?: boolean
  /** Stored value section, when it differs from `values` (compressed). */
  storedValues?: number[]
}

/** A version-1 data page: header and body. */
export function dataPageV1(page: V1Page): number[] {
  const stored = page.compressed ?? page.body
  return [...thriftStruct([
    [1, 0],
    [2, page.uncompressed ?? page.body.length],
    [3, stored.length],
    [5, [[1, page.numValues], [2, ENCODINGS[page.encoding ?? 'PLAIN']], [3, 3], [4, 3]]],
  ]), ...stored]
}

/** A version-2 data page: levels stored plain, then the value section. */
export function dataPageV2(page: V2Page): number[] {
  const repetition = page.repetition ?? []
  const definition = page.definition ?? []
  const stored = page.storedValues ?? page.values
  const v2: Field[] = [
    [1, page.numValues], [2, page.numNulls ?? 0], [3, page.numRows], [4, ENCODINGS[page.encoding ?? 'PLAIN']],
    [5, definition.length], [6, repetition.length],
  ]
  if (page.isCompressed !== undefined) v2.push([7, page.isCompressed])
  return [...thriftStruct([
    [1, 3],
    [2, repetition.length + definition.length + page.values.length],
    [3, repetition.length + definition.length + stored.length],
    [8, v2],
  ]), ...repetition, ...definition, ...stored]
}

/** A dictionary page of PLAIN values. */
export function dictionaryPage(numValues: number, body: number[]): number[] {
  return [...thriftStruct([[1, 2], [2, body.length], [3, body.length], [7, [[1, numValues], [2, 0]]]]), ...body]
}

/** Little-endian 32-bit integers, PLAIN. */
export function int32s(...values: number[]): number[] {
  return values.flatMap(v => [v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff, (v >>> 24) & 0xff])
}

/** One RLE run of `count` copies of `value` (one byte wide: bit widths up to 8). */
export function rleRun(count: number, value: number): number[] {
  return [...varint(count << 1), value]
}

/** Hybrid runs behind their 4-byte little-endian length, as version-1 levels. */
export function withLength(runs: number[]): number[] {
  return [...int32s(runs.length), ...runs]
}

export function chunkCursor(bytes: number[]) {
  return { view: new DataView(new Uint8Array(bytes).buffer), offset: 0 }
}
