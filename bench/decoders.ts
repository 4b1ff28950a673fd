// Throughput of the encoding decoders: Snappy, RLE/bit-packed hybrid, delta.
//   node bench/run.mjs bench/decoders.ts
// Inputs are built here (a small greedy Snappy compressor, hand-packed runs and
// delta blocks) plus the Snappy pages of a DuckDB-written file. Figures are the
// best of several runs after a warm-up.

import { DuckDBInstance } from '@duckdb/node-api'
import { mkdtempSync, readFileSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { decodeThriftStruct } from '../parquet/thrift'
import type { ByteCursor } from '../parquet/types'
import { decodeDeltaBinaryPacked } from '../parquet/decode/deltaBinaryPacked'
import { decodeHybridRuns } from '../parquet/decode/hybrid'
import { snappyDecompress } from '../parquet/decode/snappy'

interface Row {
  case: string
  'input MB': string
  'output MB': string
  values: string
  ms: string
  'MB/s (out)': string
  'Mvalues/s': string
}
const rows: Row[] = []

function measure(name: string, inputBytes: number, outputBytes: number, values: number, run: () => void): void {
  for (let i = 0; i < 3; i++) run()
  let best = Infinity
  for (let i = 0; i < 10; i++) {
    const start = performance.now()
    run()
    best = Math.min(best, performance.now() - start)
  }
  rows.push({
    case: name,
    'input MB': (inputBytes / 1e6).toFixed(2),
    'output MB': (outputBytes / 1e6).toFixed(2),
    values: values ? values.toLocaleString('en') : '',
    ms: best.toFixed(2),
    'MB/s (out)': (outputBytes / 1e6 / (best / 1000)).toFixed(0),
    'Mvalues/s': values ? (values / 1e6 / (best / 1000)).toFixed(0) : '',
  })
}

const cursorOf = (bytes: Uint8Array): ByteCursor => ({
  view: new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength),
  offset: 0,
})

// ---- Snappy ----------------------------------------------------------------

/** Greedy Snappy block writer: 4-byte hash matches, 2-byte-offset copies. */
function snappyCompress(data: Uint8Array): Uint8Array {
  const out: number[] = []
  for (let n = data.length; ; n = Math.floor(n / 128)) {
    out.push((n & 0x7f) | (n >= 128 ? 0x80 : 0))
    if (n < 128) break
  }
  const table = new Int32Array(1 << 14).fill(-1)
  const hash = (i: number) =>
    (Math.imul(data[i]! | (data[i + 1]! << 8) | (data[i + 2]! << 16) | (data[i + 3]! << 24), 0x1e35a7bd) >>> 18)
  let literalStart = 0
  const flushLiteral = (end: number) => {
    for (let start = literalStart; start < end; start += 65536) {
      const length = Math.min(65536, end - start)
      if (length <= 60) out.push((length - 1) << 2)
      else if (length <= 256) out.push(60 << 2, length - 1)
      else out.push(61 << 2, (length - 1) & 0xff, (length - 1) >> 8)
      for (let i = start; i < start + length; i++) out.push(data[i]!)
    }
  }
  let i = 0
  while (i + 4 <= data.length) {
    const h = hash(i)
    const candidate = table[h]!
    table[h] = i
    if (candidate >= 0 && i - candidate < 65536 && data[candidate] === data[i] && data[candidate + 1] === data[i + 1] &&
      data[candidate + 2] === data[i + 2] && data[candidate + 3] === data[i + 3]) {
      flushLiteral(i)
      let length = 4
      while (i + length < data.length && length < 64 && data[candidate + length] === data[i + length]) length++
      const offset = i - candidate
      out.push(((length - 1) << 2) | 2, offset & 0xff, offset >> 8)
      i += length
      literalStart = i
    } else {
      i++
    }
  }
  i = data.length
  flushLiteral(i)
  return new Uint8Array(out)
}

function textLike(size: number): Uint8Array {
  const words = ['parquet', 'column', 'page', 'row', 'group', 'value', 'the', 'of', 'snappy', 'delta', '2024-05-01', 'null']
  const out = new Uint8Array(size)
  let seed = 7
  let i = 0
  while (i < size) {
    seed = (Math.imul(seed, 1103515245) + 12345) >>> 0
    const word = `${words[seed % words.length]}${seed % 5 === 0 ? seed % 1000 : ''} `
    for (let k = 0; k < word.length && i < size; k++) out[i++] = word.charCodeAt(k)
  }
  return out
}

{
  const data = textLike(4 << 20)
  const compressed = snappyCompress(data)
  const output = new Uint8Array(data.length)
  snappyDecompress(compressed, output)
  if (!output.every((b, i) => b === data[i])) throw new Error('snappy round trip differs')
  measure('snappy, text-like 4 MiB', compressed.length, data.length, 0, () => snappyDecompress(compressed, output))
}

{
  // Snappy pages of a DuckDB file: a mix of PLAIN numbers, dictionary indices and strings.
  const dir = mkdtempSync(join(tmpdir(), 'bench-decoders-'))
  const path = join(dir, 'bench.parquet')
  const instance = await DuckDBInstance.create(':memory:')
  const connection = await instance.connect()
  await connection.run(`COPY (SELECT i, i % 1000 AS small, 'name-' || (i % 5000) AS name, random() AS r,
    'https://example.com/item/' || i AS url FROM range(1000000) t(i))
    TO '${path}' (FORMAT parquet, COMPRESSION snappy)`)
  // DuckDB's nearest work: a one-thread scan that decompresses and decodes
  // every page (and sums the values; nothing is handed to JavaScript).
  await connection.run('SET threads = 1')
  const timings: number[] = []
  for (let k = 0; k < 3; k++) {
    const start = performance.now()
    await connection.run(`SELECT sum(i), sum(small), sum(length(name)), sum(r), sum(length(url)) FROM '${path}'`)
    timings.push(performance.now() - start)
  }
  connection.closeSync()
  instance.closeSync()
  const file = new Uint8Array(readFileSync(path))
  rmSync(dir, { recursive: true, force: true })
  const view = new DataView(file.buffer, file.byteOffset, file.byteLength)
  const footerStart = file.length - 8 - view.getUint32(file.length - 8, true)
  const pages: { input: Uint8Array; output: Uint8Array }[] = []
  const cursor: ByteCursor = { view, offset: 4 }
  while (cursor.offset < footerStart) {
    const header = decodeThriftStruct(cursor)
    if (typeof header.field_2 !== 'number' || typeof header.field_3 !== 'number') break
    pages.push({
      input: file.subarray(cursor.offset, cursor.offset + header.field_3),
      output: new Uint8Array(header.field_2),
    })
    cursor.offset += header.field_3
  }
  const inputBytes = pages.reduce((sum, p) => sum + p.input.length, 0)
  const outputBytes = pages.reduce((sum, p) => sum + p.output.length, 0)
  measure(`snappy, ${pages.length} DuckDB pages`, inputBytes, outputBytes, 0, () => {
    for (const page of pages) snappyDecompress(page.input, page.output)
  })
  const duckdb = Math.min(...timings)
  console.log(
    `DuckDB, one thread, scanning the same file (Snappy + decoding + sums): ${duckdb.toFixed(1)} ms, ` +
      `${(outputBytes / 1e6 / (duckdb / 1000)).toFixed(0)} MB/s of decompressed pages`,
  )
}

// ---- RLE / bit-packed hybrid -----------------------------------------------

const VALUES = 1 << 20

/** One bit-packed run of all values at `width` (LSB first). */
function bitPackedStream(values: Uint32Array, width: number): Uint8Array {
  const groups = values.length / 8
  const header: number[] = []
  for (let h = groups * 2 + 1; ; h = Math.floor(h / 128)) {
    header.push((h & 0x7f) | (h >= 128 ? 0x80 : 0))
    if (h < 128) break
  }
  const out = new Uint8Array(header.length + groups * width)
  out.set(header)
  let bit = header.length * 8
  for (const value of values) {
    for (let b = 0; b < width; b++, bit++) if ((value >>> b) & 1) out[bit >> 3]! |= 1 << (bit & 7)
  }
  return out
}

for (const width of [1, 3, 8, 12, 20, 32]) {
  const values = new Uint32Array(VALUES)
  let seed = width
  for (let i = 0; i < VALUES; i++) {
    seed = (Math.imul(seed, 1103515245) + 12345) >>> 0
    values[i] = width === 32 ? seed : seed & ((1 << width) - 1)
  }
  const stream = bitPackedStream(values, width)
  const output = new Uint32Array(VALUES)
  measure(`hybrid bit-packed, width ${width}`, stream.length, VALUES * 4, VALUES, () =>
    decodeHybridRuns(cursorOf(stream), width, output, stream.length),
  )
}

{
  // Definition levels of a mostly present column: runs of 1..200 alternating values.
  const bytes: number[] = []
  let count = 0
  let seed = 3
  while (count < VALUES) {
    seed = (Math.imul(seed, 1103515245) + 12345) >>> 0
    const run = Math.min(1 + (seed % 200), VALUES - count)
    bytes.push(((run << 1) & 0x7f) | (run << 1 >= 128 ? 0x80 : 0))
    if (run << 1 >= 128) bytes.push(run >> 6)
    bytes.push(count % 2)
    count += run
  }
  const stream = new Uint8Array(bytes)
  const output = new Uint8Array(VALUES)
  measure('hybrid RLE runs of 1..200, width 1', stream.length, VALUES, VALUES, () =>
    decodeHybridRuns(cursorOf(stream), 1, output, stream.length),
  )
}

// ---- DELTA_BINARY_PACKED ---------------------------------------------------

function pushUvarint(out: number[], value: bigint): void {
  do {
    const group = Number(value & 0x7fn)
    value >>= 7n
    out.push(value > 0n ? group | 0x80 : group)
  } while (value > 0n)
}

/** Block of 128 values, 4 miniblocks; deltas wrap at `bits`. */
function deltaStream(values: bigint[], bits: 32 | 64): Uint8Array {
  const out: number[] = []
  const zigzag = (v: bigint) => pushUvarint(out, BigInt.asUintN(64, (v << 1n) ^ (v >> 63n)))
  pushUvarint(out, 128n)
  pushUvarint(out, 4n)
  pushUvarint(out, BigInt(values.length))
  zigzag(values[0]!)
  for (let b = 1; b < values.length; b += 128) {
    const deltas: bigint[] = []
    for (let i = b; i < Math.min(b + 128, values.length); i++) deltas.push(BigInt.asIntN(bits, values[i]! - values[i - 1]!))
    const min = deltas.reduce((a, c) => (c < a ? c : a))
    zigzag(min)
    const relative = deltas.map((d) => BigInt.asUintN(bits, d - min))
    const widths = [0, 1, 2, 3].map((m) =>
      relative.slice(m * 32, m * 32 + 32).reduce((w, v) => Math.max(w, v === 0n ? 0 : v.toString(2).length), 0),
    )
    out.push(...widths)
    for (let m = 0; m < 4; m++) {
      const chunk = relative.slice(m * 32, m * 32 + 32)
      if (chunk.length === 0) break
      const bytes = new Array<number>(4 * widths[m]!).fill(0)
      chunk.forEach((v, i) => {
        for (let k = 0; k < widths[m]!; k++) {
          const bit = i * widths[m]! + k
          if ((v >> BigInt(k)) & 1n) bytes[bit >> 3]! |= 1 << (bit & 7)
        }
      })
      out.push(...bytes)
    }
  }
  return new Uint8Array(out)
}

{
  const count = 1 << 18
  let seed = 11
  const step = () => (seed = (Math.imul(seed, 1103515245) + 12345) >>> 0)
  const cases: [string, 32 | 64, bigint[]][] = [
    ['delta int32, small steps', 32, Array.from({ length: count }, (_, i) => BigInt(i * 10 + (step() % 200)))],
    ['delta int32, random', 32, Array.from({ length: count }, () => BigInt(step() | 0))],
    ['delta int64, timestamps', 64, Array.from({ length: count }, (_, i) => 1700000000000000n + BigInt(i * 1000 + (step() % 5000)))],
    ['delta int64, random 64-bit', 64, Array.from({ length: count }, () => BigInt.asIntN(64, (BigInt(step()) << 32n) | BigInt(step())))],
  ]
  for (const [name, bits, values] of cases) {
    const stream = deltaStream(values, bits)
    const output = bits === 32 ? new Int32Array(count) : new BigInt64Array(count)
    decodeDeltaBinaryPacked(cursorOf(stream), count, output)
    if (output[count - 1] !== (bits === 32 ? Number(values[count - 1]) : values[count - 1])) {
      throw new Error(`${name}: round trip differs`)
    }
    measure(name, stream.length, count * (bits / 8), count, () => decodeDeltaBinaryPacked(cursorOf(stream), count, output))
  }
}

console.table(rows)
