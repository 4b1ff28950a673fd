// Small writers of page bytes for tests: Thrift compact page headers, hybrid
// runs and PLAIN values, so each test can state its page in a few lines.

const I32 = 5
const I64 = 6
const BINARY = 8
const LIST = 9
const STRUCT = 12
const TRUE = 1
const FALSE = 2

/** A field value: i32, bool, struct, or tagged i64, binary and list values. */
type Value = number | boolean | Field[] | { i64: number } | { binary: string } | { list: Value[] }
type Field = [id: number, value: Value]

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

/** Zigzag varint of a 64-bit value held in a safe integer. */
function zigzag64(n: number): number[] {
  let v = BigInt(n) >= 0n ? BigInt(n) * 2n : -BigInt(n) * 2n - 1n
  const out: number[] = []
  while (v >= 0x80n) {
    out.push(Number(v & 0x7fn) | 0x80)
    v >>= 7n
  }
  out.push(Number(v))
  return out
}

function typeOf(value: Value): number {
  if (typeof value === 'number') return I32
  if (typeof value === 'boolean') return value ? TRUE : FALSE
  if (Array.isArray(value)) return STRUCT
  return 'i64' in value ? I64 : 'binary' in value ? BINARY : LIST
}

function encodeValue(value: Value): number[] {
  if (typeof value === 'number') return zigzag(value)
  if (typeof value === 'boolean') return []
  if (Array.isArray(value)) return thriftStruct(value)
  if ('i64' in value) return zigzag64(value.i64)
  if ('binary' in value) {
    const bytes = new TextEncoder().encode(value.binary)
    return [...varint(bytes.length), ...bytes]
  }
  const items = value.list
  const type = items.length ? typeOf(items[0]!) : I32
  const header = items.length < 15 ? [(items.length << 4) | type] : [0xf0 | type, ...varint(items.length)]
  return [...header, ...items.flatMap(encodeValue)]
}

/** A Thrift compact struct, field ids ascending. */
export function thriftStruct(fields: Field[]): number[] {
  const out: number[] = []
  let last = 0
  for (const [id, value] of fields) {
    out.push(((id - last) << 4) | typeOf(value))
    last = id
    out.push(...encodeValue(value))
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

export interface FileColumn {
  /** Schema path from the root's child to the leaf. */
  path: string[]
  type: number // physical type id
  numValues: number
  pages: number[]
  /** Codec id, default 0 (UNCOMPRESSED). */
  codec?: number
}

/**
 * A whole Parquet file of one row group: the columns' pages back to back,
 * then the footer (schema elements given as Thrift fields).
 */
export function parquetFile(schema: Field[][], numRows: number, columns: FileColumn[]): Uint8Array {
  const magic = [0x50, 0x41, 0x52, 0x31]
  const body: number[] = [...magic]
  const chunks: Field[][] = columns.map(column => {
    const offset = body.length
    body.push(...column.pages)
    const meta: Field[] = [
      [1, column.type], [2, { list: [0] }], [3, { list: column.path.map(binary => ({ binary })) }], [4, column.codec ?? 0],
      [5, { i64: column.numValues }], [6, { i64: column.pages.length }], [7, { i64: column.pages.length }], [9, { i64: offset }],
    ]
    return [[2, { i64: offset }], [3, meta]]
  })
  const footer = thriftStruct([
    [1, 1],
    [2, { list: schema }],
    [3, { i64: numRows }],
    [4, { list: [[[1, { list: chunks }], [2, { i64: body.length }], [3, { i64: numRows }]]] }],
  ])
  return new Uint8Array([...body, ...footer, ...int32s(footer.length), ...magic])
}
