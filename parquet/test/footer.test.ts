import { describe, expect, it } from 'vitest'
import { decodeFileMetadata, readFileMetadata } from '../metadata'
import { MAX_FOOTER_BYTES } from '../metadata/footer'
import { memoryByteSource } from '../source'
import type { AsyncBuffer } from '../types'
import { bin, encodeStruct, i32, i64, list, map, minimalFooter, parquetFile, struct } from './metadata-thrift-writer'

// Records every slice asked of a source over `bytes`.
function recordingSource(bytes: Uint8Array) {
  const reads: [number, number | undefined][] = []
  const inner = memoryByteSource(bytes)
  const source: AsyncBuffer = {
    byteLength: bytes.length,
    slice(start, end) {
      reads.push([start, end])
      return Promise.resolve(inner.slice(start, end))
    },
  }
  return { source, reads }
}

// A valid footer padded with a key/value entry so that it is exactly `size` bytes.
function footerOfSize(size: number): Uint8Array {
  const base = encodeStruct(minimalFooter({ 5: list([struct({ 1: bin('pad'), 2: bin('') })]) })).length
  // the padding value's length varint grows by 2 bytes for values of 128 to 16383 bytes,
  // by 2 more up to 2 MiB
  for (const extra of [0, 1, 2]) {
    const value = 'x'.repeat(size - base - extra)
    const footer = encodeStruct(minimalFooter({ 5: list([struct({ 1: bin('pad'), 2: bin(value) })]) }))
    if (footer.length === size) return footer
  }
  throw new Error(`cannot pad a footer to ${size} bytes`)
}

describe('readFileMetadata reads', () => {
  it('a small file with one read covering the whole file', async () => {
    const file = parquetFile(minimalFooter(), 100)
    const { source, reads } = recordingSource(file)
    const metadata = await readFileMetadata(source)
    expect(metadata.num_rows).toBe(3n)
    expect(reads).toEqual([[0, file.length]])
  })

  it('a large file whose footer fits with one read of the last 524288 bytes', async () => {
    const file = parquetFile(minimalFooter(), 2_000_000)
    const { source, reads } = recordingSource(file)
    await readFileMetadata(source)
    expect(reads).toEqual([[file.length - 524288, file.length]])
  })

  it('a footer of 600000 bytes with exactly two reads, the second only its missing front', async () => {
    const footer = footerOfSize(600000)
    const file = parquetFile(footer, 1_000_000)
    const { source, reads } = recordingSource(file)
    const metadata = await readFileMetadata(source)
    expect(metadata.metadata_length).toBe(600000)
    const end = file.length
    expect(reads).toEqual([
      [end - 524288, end],
      [end - 600008, end - 524288],
    ])
    expect(metadata).toEqual(decodeFileMetadata(file))
  })

  it('a footer exactly as long as initialFetchSize with one read', async () => {
    const footer = encodeStruct(minimalFooter())
    const file = parquetFile(footer, 500)
    const { source, reads } = recordingSource(file)
    await readFileMetadata(source, { initialFetchSize: footer.length + 8 })
    expect(reads).toEqual([[file.length - footer.length - 8, file.length]])
    const again = recordingSource(file)
    await readFileMetadata(again.source, { initialFetchSize: footer.length + 7 })
    expect(again.reads).toEqual([
      [file.length - footer.length - 7, file.length],
      [file.length - footer.length - 8, file.length - footer.length - 7],
    ])
  })

  it('passes parsers and geoparquet on', async () => {
    const file = parquetFile(minimalFooter({ 6: bin('me') }))
    const metadata = await readFileMetadata(memoryByteSource(file), { geoparquet: false })
    expect(metadata.created_by).toBe('me')
  })

  it('fails when the second read comes back short', async () => {
    const file = parquetFile(footerOfSize(600000), 1000)
    const inner = memoryByteSource(file)
    const source: AsyncBuffer = {
      byteLength: file.length,
      slice: (start, end) => (inner.slice(start, end) as ArrayBuffer).slice(start === file.length - 524288 ? 0 : 1),
    }
    await expect(readFileMetadata(source)).rejects.toThrow(
      'parquet footer reads returned 75719 + 524288 bytes, expected 600008',
    )
  })

  it('passes errors of the source through unchanged', async () => {
    const failure = new Error('permission denied')
    await expect(readFileMetadata({ byteLength: 100, slice: () => Promise.reject(failure) })).rejects.toBe(failure)
  })
})

describe('malformed footers', () => {
  const good = parquetFile(minimalFooter())

  function withLength(bytes: Uint8Array, length: number): Uint8Array {
    const copy = bytes.slice()
    new DataView(copy.buffer).setUint32(copy.length - 8, length, true)
    return copy
  }

  it.each([
    ['seven bytes', new Uint8Array([0x50, 0x41, 0x52, 0x31, 0, 0, 0]), 'parquet file is too short'],
    // length word 0, "PAR1": an empty struct, then the required lists are missing
    ['eight bytes with a zero length', new Uint8Array([0, 0, 0, 0, 0x50, 0x41, 0x52, 0x31]), 'parquet FileMetaData.schema missing'],
    ['a different magic', good.slice(0, -1), 'parquet file invalid (footer != PAR1)'],
    ['an encrypted footer ("PARE")', Uint8Array.of(...good.slice(0, -1), 0x45), 'parquet file invalid (footer != PAR1)'],
    ['a length word beyond the file', withLength(good, 1_000_000), `parquet metadata length 1000000 exceeds available buffer ${good.length - 8}`],
    ['a length word of 2^32 - 1', withLength(good, 0xffffffff), `parquet metadata length 4294967295 exceeds available buffer ${good.length - 8}`],
    ['an unsupported Thrift type in the footer', parquetFile(minimalFooter({ 20: map() })), 'thrift unhandled type: 11'],
  ])('%s', (_, bytes, message) => {
    expect(() => decodeFileMetadata(bytes)).toThrow(new Error(message))
  })

  it.each([
    ['seven bytes', new Uint8Array(7), 'parquet file is too short'],
    ['a length word beyond the file', withLength(good, 5000), `parquet metadata length 5000 exceeds available buffer ${good.length - 8}`],
    ['a different magic', good.slice(0, -4), 'parquet file invalid (footer != PAR1)'],
  ])('readFileMetadata: %s', async (_, bytes, message) => {
    await expect(readFileMetadata(memoryByteSource(bytes))).rejects.toThrow(new Error(message))
  })

  // A sparse 20 GB file ending in F0 FF FF FF "PAR1" drove the page to gigabytes.
  it.each([
    ['a forged 4 GiB length', 0xfffffff0],
    ['one byte over the limit', MAX_FOOTER_BYTES + 1],
  ])('refuses %s in a huge file before reading it, giving both sizes', async (_, length) => {
    const byteLength = 20e9
    let bytesRead = 0
    const source: AsyncBuffer = {
      byteLength,
      slice(start, end = byteLength) {
        bytesRead += end - start
        const bytes = new Uint8Array(end - start)
        if (end === byteLength) new DataView(bytes.buffer).setUint32(bytes.length - 8, length, true)
        bytes.set([0x50, 0x41, 0x52, 0x31], bytes.length - 4)
        return Promise.resolve(bytes.buffer)
      },
    }
    await expect(readFileMetadata(source)).rejects.toThrow(
      new Error(`parquet metadata length ${length} exceeds the limit of ${MAX_FOOTER_BYTES} bytes`),
    )
    expect(bytesRead).toBeLessThanOrEqual(524288)
  })

  it.each([
    ['nothing', undefined],
    ['a negative length', { byteLength: -1, slice: () => new ArrayBuffer(0) }],
    ['no length', { slice: () => new ArrayBuffer(0) }],
  ])('readFileMetadata of %s fails', async (_, source) => {
    await expect(readFileMetadata(source as unknown as AsyncBuffer)).rejects.toThrow(
      new Error('parquet expected AsyncBuffer'),
    )
  })

  it.each([['text', 'PAR1'], ['a number', 8], ['a plain array', [0x50, 0x41, 0x52, 0x31]]])(
    'decodeFileMetadata of %s fails',
    (_, input) => {
      expect(() => decodeFileMetadata(input as unknown as ArrayBuffer)).toThrow(new Error('parquet expected ArrayBuffer'))
    },
  )

  it('a length word too short for the footer ends the struct early and fails for missing lists', () => {
    // The struct is read from only its last 3 bytes: whatever they hold, the lists are gone.
    expect(() => decodeFileMetadata(withLength(good, 3))).toThrow(Error)
  })

  it('a binary length running past the footer fails before reading it', () => {
    const footer = encodeStruct(minimalFooter({ 6: bin('abc') }))
    // created_by is the last field: header, length 3, "abc", stop; raise its length to 127
    const at = footer.lastIndexOf(3)
    footer[at] = 0x7f
    expect(() => decodeFileMetadata(parquetFile(footer))).toThrow(/thrift binary length 127 at offset \d+ exceeds the 4 bytes left/)
  })

  it('a list count running past the footer fails before allocating', () => {
    // schema list header 0x2c (2 structs) becomes 0xfc + varint 2^31 - 1
    const footer = encodeStruct(minimalFooter())
    const at = footer.indexOf(0x2c)
    const forged = Uint8Array.of(...footer.slice(0, at), 0xfc, 0xff, 0xff, 0xff, 0xff, 0x07, ...footer.slice(at + 1))
    expect(() => decodeFileMetadata(parquetFile(forged))).toThrow(/thrift list of 2147483647 elements/)
  })

  it('a truncated footer fails', () => {
    const footer = encodeStruct(minimalFooter())
    expect(() => decodeFileMetadata(parquetFile(footer.slice(0, footer.length - 20)))).toThrow(Error)
  })
})

// The viewer sizes a column by the rows a footer claims: a claim beyond the
// values of the group's columns (or negative) is refused before that.
describe('row counts', () => {
  const withCounts = (rows: bigint, values: bigint) => parquetFile(minimalFooter({
    4: list([struct({
      1: list([struct({ 2: i64(4), 3: struct({ 1: i32(1), 2: list([i32(0)]), 3: list([bin('a')]), 4: i32(0), 5: i64(values), 9: i64(4) }) })]),
      2: i64(12),
      3: i64(rows),
    })]),
  }))

  it.each([
    ['more rows than values', 9_000_000_000n, 3n, 'parquet row group 0 has 9000000000 rows, but column a holds only 3 values'],
    ['a negative count', -2n, 3n, 'parquet row group 0 has an invalid row count -2'],
    ['a count past 2^53', 2n ** 62n, 2n ** 62n, `parquet row group 0 has an invalid row count ${2n ** 62n}`],
  ])('refuses %s', (_, rows, values, message) => {
    expect(() => decodeFileMetadata(withCounts(rows, values))).toThrow(new Error(message))
  })

  it('takes fewer rows than values, as repeated columns have', () => {
    expect(decodeFileMetadata(withCounts(2n, 7n)).row_groups[0]!.num_rows).toBe(2n)
  })
})
