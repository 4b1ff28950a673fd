// A small Thrift compact writer for building footers in tests.

export type Thrift =
  | { t: 'bool'; v: boolean }
  | { t: 'i8'; v: number }
  | { t: 'i16'; v: number }
  | { t: 'i32'; v: number }
  | { t: 'i64'; v: bigint }
  | { t: 'double'; v: number }
  | { t: 'binary'; v: Uint8Array | string }
  | { t: 'list'; v: Thrift[]; element?: number }
  | { t: 'map' }
  | { t: 'struct'; v: Fields }

export type Fields = Record<number, Thrift | undefined>

export const bool = (v: boolean): Thrift => ({ t: 'bool', v })
export const i8 = (v: number): Thrift => ({ t: 'i8', v })
export const i16 = (v: number): Thrift => ({ t: 'i16', v })
export const i32 = (v: number): Thrift => ({ t: 'i32', v })
export const i64 = (v: bigint | number): Thrift => ({ t: 'i64', v: BigInt(v) })
export const double = (v: number): Thrift => ({ t: 'double', v })
export const bin = (v: Uint8Array | string | number[]): Thrift => ({
  t: 'binary',
  v: Array.isArray(v) ? new Uint8Array(v) : v,
})
export const list = (v: Thrift[], element?: number): Thrift => ({ t: 'list', v, element })
export const struct = (v: Fields): Thrift => ({ t: 'struct', v })
/** An empty map: the decoder refuses maps. */
export const map = (): Thrift => ({ t: 'map' })

const codes = { bool: 1, i8: 3, i16: 4, i32: 5, i64: 6, double: 7, binary: 8, list: 9, map: 11, struct: 12 }

function varint(out: number[], value: bigint): void {
  let v = BigInt.asUintN(64, value)
  while (v >= 0x80n) {
    out.push(Number(v & 0x7fn) | 0x80)
    v >>= 7n
  }
  out.push(Number(v))
}

const zigzag = (value: bigint): bigint => BigInt.asUintN(64, (value << 1n) ^ (value >> 63n))

function typeCode(value: Thrift): number {
  return value.t === 'bool' ? (value.v ? 1 : 2) : codes[value.t]
}

function writeValue(out: number[], value: Thrift): void {
  switch (value.t) {
    case 'bool':
      return
    case 'i8':
      out.push(value.v & 0xff)
      return
    case 'i16':
    case 'i32':
    case 'i64':
      varint(out, zigzag(BigInt(value.v)))
      return
    case 'double': {
      const bytes = new Uint8Array(8)
      new DataView(bytes.buffer).setFloat64(0, value.v, true)
      out.push(...bytes)
      return
    }
    case 'binary': {
      const bytes = typeof value.v === 'string' ? new TextEncoder().encode(value.v) : value.v
      varint(out, BigInt(bytes.length))
      for (const byte of bytes) out.push(byte)
      return
    }
    case 'list': {
      const element = value.element ?? (value.v[0] ? codes[value.v[0].t] : codes.i32)
      const n = value.v.length
      if (n < 15) out.push((n << 4) | element)
      else {
        out.push(0xf0 | element)
        varint(out, BigInt(n))
      }
      for (const item of value.v) {
        if (item.t === 'bool') out.push(item.v ? 1 : 0)
        else writeValue(out, item)
      }
      return
    }
    case 'map':
      out.push(0)
      return
    case 'struct':
      writeFields(out, value.v)
  }
}

function writeFields(out: number[], fields: Fields): void {
  let last = 0
  const ids = Object.keys(fields)
    .map(Number)
    .sort((a, b) => a - b)
  for (const id of ids) {
    const value = fields[id]
    if (value === undefined) continue
    const delta = id - last
    if (delta > 0 && delta <= 15) out.push((delta << 4) | typeCode(value))
    else {
      out.push(typeCode(value))
      varint(out, zigzag(BigInt(id)))
    }
    writeValue(out, value)
    last = id
  }
  out.push(0)
}

/** The compact encoding of one struct. */
export function encodeStruct(fields: Fields): Uint8Array {
  const out: number[] = []
  writeFields(out, fields)
  return new Uint8Array(out)
}

/** A whole file: "PAR1", `body` bytes of padding, the footer struct, its length and "PAR1". */
export function parquetFile(fileMetaData: Fields | Uint8Array, body = 0): Uint8Array {
  const footer = fileMetaData instanceof Uint8Array ? fileMetaData : encodeStruct(fileMetaData)
  const file = new Uint8Array(4 + body + footer.length + 8)
  file.set([0x50, 0x41, 0x52, 0x31], 0)
  file.set(footer, 4 + body)
  const view = new DataView(file.buffer)
  view.setUint32(file.length - 8, footer.length, true)
  file.set([0x50, 0x41, 0x52, 0x31], file.length - 4)
  return file
}

/** A minimal valid FileMetaData: one INT32 column "a", one row group of `rows` rows. */
export function minimalFooter(extra: Fields = {}, rows = 3): Fields {
  return {
    1: i32(2),
    2: list([struct({ 4: bin('schema'), 5: i32(1) }), struct({ 1: i32(1), 3: i32(0), 4: bin('a') })]),
    3: i64(rows),
    4: list([
      struct({
        1: list([
          struct({
            2: i64(4),
            3: struct({ 1: i32(1), 2: list([i32(0)]), 3: list([bin('a')]), 4: i32(0), 5: i64(rows), 9: i64(4) }),
          }),
        ]),
        2: i64(12),
        3: i64(rows),
      }),
    ]),
    ...extra,
  }
}
