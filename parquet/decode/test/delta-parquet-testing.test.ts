// The delta-encoded files of parquet-testing, read through the whole reader,
// must match the CSV files their writers published next to them.

import { readFileSync } from 'node:fs'
import { describe, expect, it } from 'vitest'
import { memoryByteSource } from '../../source'
import type { ParquetValue } from '../../types'
import { readParquetData } from '../read'
import { PARQUET_TESTING_DATA } from '../../test/parquetTestingDir'

const DATA = PARQUET_TESTING_DATA

/** Rows of a CSV file with double-quoted fields and no quotes inside them. */
function csvRows(path: string): string[][] {
  return readFileSync(path, 'utf8').trim().split('\n').slice(1).map((line) => {
    const fields: string[] = []
    let field = ''
    let quoted = false
    for (const ch of line) {
      if (ch === '"') quoted = !quoted
      else if (ch === ',' && !quoted) {
        fields.push(field)
        field = ''
      } else field += ch
    }
    fields.push(field)
    return fields
  })
}

const cell = (value: ParquetValue) => (value === null || value === undefined ? '' : String(value))

describe.each([
  // 66 INT32/INT64 columns covering every bit width, wraps included
  'delta_binary_packed',
  // DELTA_BYTE_ARRAY strings with shared prefixes, v2 pages
  'delta_byte_array',
  'delta_encoding_optional_column',
  'delta_encoding_required_column',
])('%s.parquet', (name) => {
  it('decodes to the published values', async () => {
    let rows: ParquetValue[][] = []
    await readParquetData({
      file: memoryByteSource(readFileSync(`${DATA}${name}.parquet`)),
      onComplete: (result) => {
        rows = result as ParquetValue[][]
      },
    })
    const expected = csvRows(`${DATA}${name}_expect.csv`)
    expect(rows.map((row) => row.map(cell))).toEqual(expected)
  })
})
