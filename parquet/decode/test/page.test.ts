import { describe, expect, it } from 'vitest'
import { decodePageHeader, decompressPageBytes } from '../page'
import type { DecompressorTable } from '../page'
import type { CompressionCodec } from '../../types'
import { thriftStruct } from './pageWriter'

const cursorOf = (bytes: number[]) => ({ view: new DataView(new Uint8Array(bytes).buffer), offset: 0 })

describe('decodePageHeader', () => {
  it('reads a version-1 data page header and stops at the body', () => {
    const bytes = [
      0x15, 0x00, // field 1 i32: type 0 (DATA_PAGE)
      0x15, 0x14, // field 2 i32: uncompressed_page_size 10
      0x15, 0x10, // field 3 i32: compressed_page_size 8
      0x2c, // field 5 struct: data_page_header
      0x15, 0x06, //   field 1 i32: num_values 3
      0x15, 0x10, //   field 2 i32: encoding 8 (RLE_DICTIONARY)
      0x15, 0x06, //   field 3 i32: definition_level_encoding 3 (RLE)
      0x15, 0x06, //   field 4 i32: repetition_level_encoding 3
      0x00, //   stop
      0x00, // stop
      0xaa, // first body byte
    ]
    const cursor = cursorOf(bytes)
    expect(decodePageHeader(cursor)).toEqual({
      type: 'DATA_PAGE',
      uncompressed_page_size: 10,
      compressed_page_size: 8,
      data_page_header: { num_values: 3, encoding: 'RLE_DICTIONARY', definition_level_encoding: 'RLE', repetition_level_encoding: 'RLE' },
    })
    expect(cursor.offset).toBe(bytes.length - 1)
  })

  it('reads version-2 and dictionary headers; is_compressed defaults to true', () => {
    const v2 = decodePageHeader(cursorOf(thriftStruct([[1, 3], [2, 9], [3, 7], [8, [[1, 5], [2, 1], [3, 4], [4, 0], [5, 2], [6, 0]]]])))
    expect(v2.data_page_header_v2).toEqual({
      num_values: 5, num_nulls: 1, num_rows: 4, encoding: 'PLAIN',
      definition_levels_byte_length: 2, repetition_levels_byte_length: 0, is_compressed: true,
    })
    const notCompressed = decodePageHeader(cursorOf(thriftStruct([[1, 3], [2, 0], [3, 0], [8, [[1, 0], [2, 0], [3, 0], [4, 0], [5, 0], [6, 0], [7, false]]]])))
    expect(notCompressed.data_page_header_v2!.is_compressed).toBe(false)
    const dictionary = decodePageHeader(cursorOf(thriftStruct([[1, 2], [2, 4], [3, 4], [7, [[1, 1], [2, 0], [3, true]]]])))
    expect(dictionary).toEqual({
      type: 'DICTIONARY_PAGE', uncompressed_page_size: 4, compressed_page_size: 4,
      dictionary_page_header: { num_values: 1, encoding: 'PLAIN', is_sorted: true },
    })
  })

  it('leaves a type id outside the table without a name', () => {
    expect(decodePageHeader(cursorOf(thriftStruct([[1, 7], [2, 0], [3, 0]]))).type).toBeUndefined()
  })

  it.each([
    ['a header cut short', [0x15, 0x00, 0x15], /varint runs past end|has no uncompressed_page_size/],
    ['no compressed size', thriftStruct([[1, 0], [2, 4]]), 'parquet page header at offset 0 has no compressed_page_size'],
    ['a negative size', thriftStruct([[1, 0], [2, 4], [3, -4]]), 'parquet page header at offset 0 has negative compressed_page_size -4'],
    ['a data page header without its value count', thriftStruct([[1, 0], [2, 4], [3, 4], [5, [[2, 0]]]]), 'parquet page header at offset 0 has no num_values'],
    ['a size of the wrong kind', [0x15, 0x00, 0x18, 0x01, 0x41], 'parquet page header at offset 0 has no uncompressed_page_size'],
  ])('fails on %s', (_, bytes, message) => {
    expect(() => decodePageHeader(cursorOf(bytes as number[]))).toThrow(message)
  })
})

describe('decompressPageBytes', () => {
  const bytes = new Uint8Array([1, 2, 3, 4, 5])
  // Snappy: preamble 5, literal tag (5 - 1) << 2, then the five bytes
  const snappy = new Uint8Array([5, 4 << 2, 1, 2, 3, 4, 5])

  it.each<[string, Uint8Array, number, CompressionCodec, DecompressorTable | undefined, number[]]>([
    ['uncompressed bytes as they are', bytes, 5, 'UNCOMPRESSED', undefined, [1, 2, 3, 4, 5]],
    ['built-in Snappy', snappy, 5, 'SNAPPY', undefined, [1, 2, 3, 4, 5]],
    ['a caller decompressor', bytes, 2, 'GZIP', { GZIP: (input, n) => input.subarray(0, n) }, [1, 2]],
    ['a caller Snappy in place of the built-in one', snappy, 1, 'SNAPPY', { SNAPPY: () => new Uint8Array([9]) }, [9]],
    ['never an UNCOMPRESSED entry', bytes, 5, 'UNCOMPRESSED', { UNCOMPRESSED: () => new Uint8Array(5) }, [1, 2, 3, 4, 5]],
  ])('%s', (_, input, length, codec, compressors, expected) => {
    expect(Array.from(decompressPageBytes(input, length, codec, compressors))).toEqual(expected)
  })

  it.each<[string, Uint8Array, number, CompressionCodec | undefined, DecompressorTable | undefined, string]>([
    ['an unsupported codec', bytes, 5, 'GZIP', undefined, 'parquet unsupported compression codec: GZIP'],
    ['a codec the file doesn\'t name', bytes, 5, undefined, undefined, 'parquet unsupported compression codec: undefined'],
    ['stored and uncompressed sizes that differ', bytes, 6, 'UNCOMPRESSED', undefined, 'parquet decompressed page length 5 does not match header 6'],
    ['a decompressor that returns nothing', bytes, 5, 'ZSTD', { ZSTD: () => undefined as unknown as Uint8Array }, 'parquet decompressed page length undefined does not match header 5'],
    ['a decompressor of the wrong length', bytes, 5, 'ZSTD', { ZSTD: () => new Uint8Array(4) }, 'parquet decompressed page length 4 does not match header 5'],
    ['Snappy garbage', new Uint8Array([5, 0xff, 0xff]), 5, 'SNAPPY', undefined, 'snappy error'],
    ['a Snappy stream shorter than its header says', snappy, 8, 'SNAPPY', undefined, 'premature end of input'],
    // 7 bytes of Snappy cannot expand to 2 GiB: refused before allocating
    ['an impossible Snappy size', snappy, 2 ** 31 - 1, 'SNAPPY', undefined, 'parquet snappy page of 7 bytes cannot expand to 2147483647 bytes'],
  ])('fails on %s', (_, input, length, codec, compressors, message) => {
    expect(() => decompressPageBytes(input, length, codec, compressors)).toThrow(message)
  })

  it('writes Snappy into the buffer it is given, asked for only once the size is possible', () => {
    const reused = new Uint8Array(16).fill(7)
    const asked: number[] = []
    const into = (length: number) => (asked.push(length), reused.subarray(0, length))
    const page = decompressPageBytes(snappy, 5, 'SNAPPY', undefined, into)
    expect(page.buffer).toBe(reused.buffer)
    expect(Array.from(page)).toEqual([1, 2, 3, 4, 5])
    expect(() => decompressPageBytes(snappy, 2 ** 31 - 1, 'SNAPPY', undefined, into)).toThrow('cannot expand')
    expect(asked).toEqual([5])
  })
})
