// Value conversion throughput: one page-sized batch per rule, timed over a few
// repetitions; the best run is printed per million values.
//   node bench/run.mjs bench/convert.ts [values]
import { type ConvertContext, convertPageValues, convertValues } from '../parquet/convert'
import { standardParsers } from '../parquet/parsers'
import type { DecodedArray, SchemaElement } from '../parquet/types'

const COUNT = Number(process.argv[3] ?? 1_000_000)
const REPEATS = 5

function context(element: Omit<SchemaElement, 'name'>): ConvertContext {
  const leaf: SchemaElement = { name: 'v', repetition_type: 'REQUIRED', ...element }
  const root = { element: { name: 'root' }, children: [], count: 1, path: [] }
  return { element: leaf, parsers: standardParsers, schemaPath: [root, { element: leaf, children: [], count: 1, path: ['v'] }] }
}

function bestOf(run: () => DecodedArray): number {
  let best = Infinity
  for (let r = 0; r < REPEATS; r++) {
    const start = performance.now()
    run()
    best = Math.min(best, performance.now() - start)
  }
  return best
}

const encoder = new TextEncoder()
const texts = Array.from({ length: COUNT }, (_, i) => encoder.encode(`value ${i % 5000}${i % 7 ? '' : ' with a longer tail'}`))
const days = Int32Array.from({ length: COUNT }, (_, i) => i % 40000)
const micros = BigInt64Array.from({ length: COUNT }, (_, i) => BigInt(i) * 1_000_003n)
const int96 = Array.from({ length: COUNT }, (_, i) => (BigInt(2440588 + (i % 3000)) << 64n) | BigInt(i * 1000))
const decimal16 = Array.from({ length: COUNT }, (_, i) => {
  const bytes = new Uint8Array(16)
  new DataView(bytes.buffer).setInt32(12, i * 37 - 1000)
  if (i * 37 - 1000 < 0) bytes.fill(0xff, 0, 12)
  return bytes
})
const decimal4 = Int32Array.from({ length: COUNT }, (_, i) => i * 37 - 1000)
const int64 = BigInt64Array.from({ length: COUNT }, (_, i) => BigInt(i) - 5n)
const indices = Uint32Array.from({ length: COUNT }, (_, i) => (i * 7919) % 1000)
const dictionaryTexts = Array.from({ length: 1000 }, (_, i) => `entry ${i}`)
const dictionaryDoubles = Float64Array.from({ length: 1000 }, (_, i) => i / 3)
const point = new Uint8Array(21)
const pointView = new DataView(point.buffer)
pointView.setUint8(0, 1)
pointView.setUint32(1, 1, true)
const points = Array.from({ length: COUNT / 10 }, () => point)

const cases: [string, number, () => DecodedArray][] = [
  ['texts (BYTE_ARRAY, utf8)', COUNT, () => convertValues(texts, context({ type: 'BYTE_ARRAY' }))],
  ['DATE', COUNT, () => convertValues(days, context({ type: 'INT32', converted_type: 'DATE' }))],
  ['TIMESTAMP_MICROS', COUNT, () => convertValues(micros, context({ type: 'INT64', converted_type: 'TIMESTAMP_MICROS' }))],
  ['INT96', COUNT, () => convertValues(int96, context({ type: 'INT96' }))],
  ['DECIMAL INT32 scale 2', COUNT, () => convertValues(decimal4, context({ type: 'INT32', converted_type: 'DECIMAL', scale: 2 }))],
  ['DECIMAL 16 bytes scale 2', COUNT, () =>
    convertValues(decimal16, context({ type: 'FIXED_LEN_BYTE_ARRAY', type_length: 16, converted_type: 'DECIMAL', scale: 2 }))],
  ['UINT_64 (view)', COUNT, () => convertValues(int64, context({ type: 'INT64', converted_type: 'UINT_64' }))],
  ['dictionary texts', COUNT, () => convertPageValues(indices, dictionaryTexts, 'RLE_DICTIONARY', context({ type: 'BYTE_ARRAY' }))],
  ['dictionary doubles (packed)', COUNT, () => convertPageValues(indices, dictionaryDoubles, 'RLE_DICTIONARY', context({ type: 'DOUBLE' }))],
  ['WKB points', COUNT / 10, () => convertValues(points, context({ type: 'BYTE_ARRAY', logical_type: { type: 'GEOMETRY' } }))],
]

console.log(`values per case: ${COUNT} (WKB: ${COUNT / 10}); best of ${REPEATS}`)
for (const [name, n, run] of cases) {
  const ms = bestOf(run)
  console.log(`${name.padEnd(28)} ${ms.toFixed(1).padStart(8)} ms  ${((ms * 1e6) / n).toFixed(1).padStart(7)} ns/value`)
}
