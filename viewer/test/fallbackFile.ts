// A Parquet file whose column chunks fall back from dictionary to plain
// pages part way, as writers do once a chunk's dictionary grows too large:
// a dictionary page, dictionary-encoded data pages, then plain ones. DuckDB
// decides per chunk and never writes such a chunk, so this writes one (version-1
// pages, uncompressed, optional columns of texts and of 32-bit integers); the
// tests read it back through DuckDB as the reference.

type Value = string | number | null

/** One row group's column: the dictionary's entries, then pages of rows, each dictionary-encoded or plain. */
export interface FallbackChunk {
  dictionary: Value[]
  pages: { rows: Value[]; plain: boolean }[]
}

export interface FallbackColumn {
  name: string
  type: 'text' | 'int32'
  /** One chunk per row group, all of a column's chunks of the same row counts as the other column's. */
  chunks: FallbackChunk[]
}

export function fallbackFile(columns: FallbackColumn[]): Uint8Array<ArrayBuffer> {
  const out: number[] = [...ascii('PAR1')]
  const groups = (columns[0] as FallbackColumn).chunks.map((_, g) => ({ rows: 0, chunks: [] as number[][] }))
  for (const [g, group] of groups.entries()) {
    for (const column of columns) {
      const chunk = column.chunks[g] as FallbackChunk
      const start = out.length
      const dictionaryPage = column.type === 'text' ? chunk.dictionary.flatMap((v) => plainText(v as string)) : chunk.dictionary.flatMap((v) => int32(v as number))
      out.push(...pageHeader(2, dictionaryPage.length, { 7: [[1, 'i32', chunk.dictionary.length], [2, 'i32', 0]] }), ...dictionaryPage)
      const dataStart = out.length
      let rows = 0
      for (const page of chunk.pages) {
        const present = page.rows.filter((v): v is string | number => v !== null)
        const levels = hybridPacked(page.rows.map((v) => (v === null ? 0 : 1)), 1)
        const values = page.plain
          ? present.flatMap((v) => (column.type === 'text' ? plainText(v as string) : int32(v as number)))
          : indices(present.map((v) => chunk.dictionary.indexOf(v)), chunk.dictionary.length)
        const body = [...int32(levels.length), ...levels, ...values]
        out.push(...pageHeader(0, body.length, { 5: [[1, 'i32', page.rows.length], [2, 'i32', page.plain ? 0 : 8], [3, 'i32', 3], [4, 'i32', 3]] }), ...body)
        rows += page.rows.length
      }
      group.rows = rows
      const size = out.length - start
      const meta: Field[] = [
        [1, 'i32', column.type === 'text' ? 6 : 1],
        [2, 'list-i32', [0, 3, 8]],
        [3, 'list-string', [column.name]],
        [4, 'i32', 0],
        [5, 'i64', rows],
        [6, 'i64', size],
        [7, 'i64', size],
        [9, 'i64', dataStart],
        [11, 'i64', start],
      ]
      group.chunks.push(struct([[2, 'i64', start], [3, 'struct', struct(meta)]]))
    }
  }
  const schema: number[][] = [struct([[4, 'string', 'schema'], [5, 'i32', columns.length]])]
  for (const column of columns) {
    const fields: Field[] = [[1, 'i32', column.type === 'text' ? 6 : 1], [3, 'i32', 1], [4, 'string', column.name]]
    if (column.type === 'text') fields.push([6, 'i32', 0])
    schema.push(struct(fields))
  }
  const footer = struct([
    [1, 'i32', 1],
    [2, 'list-struct', schema],
    [3, 'i64', groups.reduce((sum, group) => sum + group.rows, 0)],
    [4, 'list-struct', groups.map((group) => struct([[1, 'list-struct', group.chunks], [2, 'i64', 0], [3, 'i64', group.rows]]))],
  ])
  out.push(...footer, ...int32(footer.length), ...ascii('PAR1'))
  return new Uint8Array(out)
}

type Field =
  | [number, 'i32' | 'i64', number]
  | [number, 'string', string]
  | [number, 'list-i32', number[]]
  | [number, 'list-string', string[]]
  | [number, 'list-struct' | 'struct', number[][] | number[]]

// Thrift compact protocol: a field header of (id delta << 4 | type), zigzag varints, length-prefixed strings, lists of (size << 4 | type).
const I32 = 5
const I64 = 6
const BINARY = 8
const LIST = 9
const STRUCT = 12

function struct(fields: Field[]): number[] {
  const bytes: number[] = []
  let last = 0
  for (const [id, kind, value] of fields) {
    const type = kind === 'i32' ? I32 : kind === 'i64' ? I64 : kind === 'string' ? BINARY : kind === 'struct' ? STRUCT : LIST
    bytes.push(((id - last) << 4) | type)
    last = id
    if (kind === 'i32' || kind === 'i64') bytes.push(...varint(zigzag(value as number)))
    else if (kind === 'string') bytes.push(...varint((value as string).length), ...ascii(value as string))
    else if (kind === 'struct') bytes.push(...(value as number[]))
    else if (kind === 'list-i32') bytes.push(listHeader((value as number[]).length, I32), ...(value as number[]).flatMap((v) => varint(zigzag(v))))
    else if (kind === 'list-string') bytes.push(listHeader((value as string[]).length, BINARY), ...(value as string[]).flatMap((v) => [...varint(v.length), ...ascii(v)]))
    else bytes.push(listHeader((value as number[][]).length, STRUCT), ...(value as number[][]).flat())
  }
  bytes.push(0)
  return bytes
}

function listHeader(size: number, type: number): number {
  if (size >= 15) throw new Error('short lists only')
  return (size << 4) | type
}

function pageHeader(type: number, size: number, sub: Record<number, Field[]>): number[] {
  const fields: Field[] = [[1, 'i32', type], [2, 'i32', size], [3, 'i32', size]]
  for (const [id, inner] of Object.entries(sub)) fields.push([Number(id), 'struct', struct(inner)])
  return struct(fields)
}

const zigzag = (n: number): number => (n >= 0 ? n * 2 : -n * 2 - 1)

function varint(n: number): number[] {
  const bytes: number[] = []
  while (n >= 0x80) {
    bytes.push((n % 0x80) | 0x80)
    n = Math.floor(n / 0x80)
  }
  bytes.push(n)
  return bytes
}

const ascii = (text: string): number[] => Array.from(new TextEncoder().encode(text))
const int32 = (n: number): number[] => Array.from(new Uint8Array(Int32Array.of(n).buffer))
const plainText = (text: string): number[] => {
  const bytes = ascii(text)
  return [...int32(bytes.length), ...bytes]
}

/** Values of `width` bits as one bit-packed run (header (groups << 1) | 1), least significant bit first. */
function hybridPacked(values: number[], width: number): number[] {
  const groups = Math.ceil(values.length / 8)
  const bytes = new Array<number>(groups * width).fill(0)
  values.forEach((value, i) => {
    for (let b = 0; b < width; b++) if ((value >> b) & 1) bytes[(i * width + b) >> 3]! |= 1 << ((i * width + b) & 7)
  })
  return [...varint((groups << 1) | 1), ...bytes]
}

/** Dictionary indices: their bit width, then one bit-packed run. */
function indices(values: number[], size: number): number[] {
  const width = Math.max(1, 32 - Math.clz32(size - 1))
  return [width, ...hybridPacked(values, width)]
}
