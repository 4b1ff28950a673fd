// byte_stream_split_extended.gzip.parquet stores each column twice, PLAIN and
// BYTE_STREAM_SPLIT: both copies, read through the whole reader, must agree,
// with its GZIP pages inflated by Node's zlib and by the standard codec table.

import { readFileSync } from 'node:fs'
import { gunzipSync } from 'node:zlib'
import { expect, it } from 'vitest'
import { memoryByteSource } from '../../source'
import type { ParquetValue } from '../../types'
import { readParquetData } from '../read'
import { PARQUET_TESTING_DATA } from '../../test/parquetTestingDir'
import { standardDecompressors } from '../../codecs'
import type { DecompressorTable } from '../page'

const FILE = PARQUET_TESTING_DATA + 'byte_stream_split_extended.gzip.parquet'

it.each<[string, DecompressorTable]>([
  ["Node's zlib", { GZIP: (input) => new Uint8Array(gunzipSync(input)) }],
  ['the standard codec table', standardDecompressors],
])('decodes every BYTE_STREAM_SPLIT column like its PLAIN twin, inflated by %s', async (_, compressors) => {
  let rows: Record<string, ParquetValue>[] = []
  await readParquetData({
    file: memoryByteSource(readFileSync(FILE)),
    rowFormat: 'object',
    utf8: false,
    compressors,
    onComplete: (result) => {
      rows = result as Record<string, ParquetValue>[]
    },
  })
  expect(rows.length).toBe(200)
  for (const type of ['float16', 'float', 'double', 'int32', 'int64', 'flba5', 'decimal']) {
    const plain = rows.map((row) => row[`${type}_plain`])
    const split = rows.map((row) => row[`${type}_byte_stream_split`])
    expect(plain.some((value) => value !== null && value !== undefined), type).toBe(true)
    expect(split, type).toEqual(plain)
  }
})
