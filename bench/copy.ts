// Copy text building at the limit: 1,000,000 cells (200,000 rows × 5 typed
// columns: integer, text, decimal, timestamp, struct) written as TSV, CSV and
// JSON; the best of a few runs and the text's length are printed.
//   node bench/run.mjs bench/copy.ts [rows]
import type { RowRecord } from '../viewer/access'
import { copyText, type CopyColumn, type CopyForm } from '../viewer/copy'

const ROWS = Number(process.argv[3] ?? 200_000)
const REPEATS = 3

const columns: CopyColumn[] = [
  { name: 'id', type: { kind: 'integer', label: 'INT64' } },
  { name: 'name', type: { kind: 'text', label: 'STRING' } },
  { name: 'amount', type: { kind: 'decimal', precision: 18, scale: 2 } },
  { name: 'at', type: { kind: 'timestamp', unit: 'MICROS', utc: true } },
  {
    name: 'visit',
    type: { kind: 'struct', fields: [{ name: 'city', type: { kind: 'text', label: 'STRING' } }, { name: 'n', type: { kind: 'integer', label: 'INT32' } }] },
  },
]
const rows: RowRecord[] = Array.from({ length: ROWS }, (_, i) => ({
  id: BigInt(i),
  name: i % 11 === 0 ? null : `name ${i}${i % 7 ? '' : '\twith a tab'}`,
  amount: BigInt(i * 37 - 1000),
  at: 1706702400000000n + BigInt(i) * 1_000_003n,
  visit: { city: ['Oslo', 'Lima', 'Quito'][i % 3]!, n: i % 100 },
}))

console.log(`${ROWS.toLocaleString('en-US')} rows × ${columns.length} columns = ${(ROWS * columns.length).toLocaleString('en-US')} cells`)
console.log('form   best ms   characters')
for (const form of ['tsv', 'tsv-headers', 'csv', 'json'] as CopyForm[]) {
  let best = Infinity
  let length = 0
  for (let r = 0; r < REPEATS; r++) {
    const start = performance.now()
    length = copyText(form, columns, rows).length
    best = Math.min(best, performance.now() - start)
  }
  console.log(`${form.padEnd(12)} ${best.toFixed(0).padStart(7)}   ${length.toLocaleString('en-US')}`)
}
