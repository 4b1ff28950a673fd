// Compressed pages of every codec, damaged on purpose: seeded bit flips, byte
// changes, truncations and wrong declared sizes, given to the codec table
// directly and inside whole files to the reader. Each case ends in the right
// bytes or an Error raised on purpose (naming the codec where the codec
// fails), never an engine TypeError or RangeError, a trap or a hang.
import { mkdtempSync, readFileSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { decodePageHeader } from '../../decode/page'
import { readParquetData } from '../../decode/read'
import { duckdb } from '../../decode/test/conformanceCompare'
import { decodeFileMetadata } from '../../metadata'
import { memoryByteSource } from '../../source'
import { PARQUET_TESTING_DATA } from '../../test/parquetTestingDir'
import type { CompressionCodec } from '../../types'
import { standardDecompressors } from '..'

type Codec = 'GZIP' | 'ZSTD' | 'BROTLI' | 'LZ4' | 'LZ4_RAW'

interface Page {
  /** Where the body starts in its file. */
  at: number
  body: Uint8Array
  size: number
}

interface Sample {
  codec: Codec
  file: Uint8Array
  pages: Page[]
}

const CASES = 120
const FILE_CASES = 25

/** A seeded generator, so that a failing case can be replayed. */
function random(seed: number): () => number {
  let state = seed >>> 0
  return () => {
    state = (state + 0x6d2b79f5) >>> 0
    let t = state
    t = Math.imul(t ^ (t >>> 15), t | 1)
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61)
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296
  }
}

/** The version-1 and dictionary pages of every chunk, with their bodies' places in the file. */
function pagesOf(file: Uint8Array): { codec: CompressionCodec | undefined; pages: Page[] } {
  const metadata = decodeFileMetadata(file)
  const pages: Page[] = []
  let codec: CompressionCodec | undefined
  for (const group of metadata.row_groups) {
    for (const chunk of group.columns) {
      const meta = chunk.meta_data!
      codec = meta.codec
      let at = Number(meta.dictionary_page_offset ?? meta.data_page_offset)
      const end = at + Number(meta.total_compressed_size)
      while (at < end) {
        const cursor = { view: new DataView(file.buffer, file.byteOffset, file.byteLength), offset: at }
        const header = decodePageHeader(cursor)
        if (header.type !== 'DATA_PAGE_V2') {
          pages.push({ at: cursor.offset, body: file.subarray(cursor.offset, cursor.offset + header.compressed_page_size), size: header.uncompressed_page_size })
        }
        at = cursor.offset + header.compressed_page_size
      }
    }
  }
  return { codec, pages }
}

function sampleOf(codec: Codec, file: Uint8Array): Sample {
  const found = pagesOf(file)
  if (found.codec !== codec) throw new Error(`expected ${codec} pages, found ${found.codec}`)
  return { codec, file, pages: found.pages.filter(page => page.body.length > 0) }
}

/** True for an Error thrown on purpose: not one of the engine's own kinds. */
function deliberate(error: unknown): boolean {
  return error instanceof Error && error.constructor === Error && error.message.length > 0
}

const samples: Sample[] = []
let dir: string

beforeAll(async () => {
  dir = mkdtempSync(join(tmpdir(), 'tabrix-codec-mutation-'))
  const con = await duckdb()
  for (const codec of ['GZIP', 'ZSTD', 'BROTLI', 'LZ4_RAW'] as const) {
    const path = join(dir, `${codec}.parquet`)
    await con.run(`COPY (SELECT i AS id, 'word-' || (i % 37) AS word, CASE WHEN i % 3 = 0 THEN NULL ELSE md5(i::VARCHAR) END AS text
      FROM range(3000) t(i)) TO '${path}' (FORMAT parquet, PARQUET_VERSION v1, COMPRESSION ${codec})`)
    samples.push(sampleOf(codec, new Uint8Array(readFileSync(path))))
  }
  for (const name of ['hadoop_lz4_compressed_larger.parquet', 'non_hadoop_lz4_compressed.parquet']) {
    samples.push(sampleOf('LZ4', new Uint8Array(readFileSync(PARQUET_TESTING_DATA + name))))
  }
})

afterAll(() => {
  if (dir) rmSync(dir, { recursive: true, force: true })
})

/** One damaged copy of a page body and the size it is declared to expand to. */
function damaged(page: Page, next: () => number): { body: Uint8Array; size: number; kind: string } {
  const body = page.body.slice()
  const place = Math.floor(next() * body.length)
  switch (Math.floor(next() * 5)) {
    case 0:
      body[place] = body[place]! ^ (1 << Math.floor(next() * 8))
      return { body, size: page.size, kind: `bit flip at ${place}` }
    case 1:
      for (let i = 0; i < 4; i++) body[Math.floor(next() * body.length)] = Math.floor(next() * 256)
      return { body, size: page.size, kind: 'four bytes changed' }
    case 2:
      return { body: body.subarray(0, place), size: page.size, kind: `cut to ${place} bytes` }
    case 3:
      return { body, size: page.size + (next() < 0.5 ? -1 : 1) * (1 + Math.floor(next() * 64)), kind: 'wrong declared size' }
    default:
      return { body, size: Math.floor(next() * page.size * 4), kind: 'any declared size' }
  }
}

describe.each(['GZIP', 'ZSTD', 'BROTLI', 'LZ4', 'LZ4_RAW'] as const)('%s pages', codec => {
  const decompress = standardDecompressors[codec]!

  it('decode unchanged to their declared size, into a new buffer or one given and reused', () => {
    const pages = samples.filter(s => s.codec === codec).flatMap(s => s.pages)
    expect(pages.length).toBeGreaterThan(2)
    const reused = new Uint8Array(Math.max(...pages.map(page => page.size)))
    for (const page of pages) {
      const fresh = decompress(page.body, page.size)
      expect(fresh.length).toBe(page.size)
      const given = decompress(page.body, page.size, length => reused.subarray(0, length))
      expect(given.buffer).toBe(reused.buffer)
      expect(Buffer.from(given).equals(Buffer.from(fresh))).toBe(true)
    }
  })

  it(`end damaged in the right bytes or an Error naming ${codec}`, () => {
    const pages = samples.filter(s => s.codec === codec).flatMap(s => s.pages)
    const next = random(codec.length * 7919)
    const outcomes = { decoded: 0, failed: 0 }
    for (let n = 0; n < CASES; n++) {
      const page = pages[Math.floor(next() * pages.length)]!
      const { body, size, kind } = damaged(page, next)
      try {
        expect(decompress(body, size).length, kind).toBe(size)
        outcomes.decoded++
      } catch (error) {
        expect(deliberate(error), `${kind}: ${String(error)}`).toBe(true)
        expect((error as Error).message, kind).toContain(codec)
        outcomes.failed++
      }
    }
    expect(outcomes.failed).toBeGreaterThan(CASES / 4)
  })

  it('read in whole files with damaged page bodies, end in rows or a deliberate Error', async () => {
    const next = random(codec.length * 104729)
    const mine = samples.filter(s => s.codec === codec)
    for (let n = 0; n < FILE_CASES; n++) {
      const sample = mine[n % mine.length]!
      const file = sample.file.slice()
      const page = sample.pages[Math.floor(next() * sample.pages.length)]!
      for (let i = 0; i < 1 + Math.floor(next() * 3); i++) {
        const place = page.at + Math.floor(next() * page.body.length)
        file[place] = file[place]! ^ (1 << Math.floor(next() * 8))
      }
      const failure = await readParquetData({ file: memoryByteSource(file), compressors: standardDecompressors }).then(() => undefined, (e: unknown) => e)
      if (failure !== undefined) expect(deliberate(failure), String(failure)).toBe(true)
    }
  })
})

describe('declared sizes beyond a codec', () => {
  it.each<[Codec, number, number, string]>([
    ['GZIP', 100, 200000, 'parquet GZIP page of 100 bytes cannot expand to 200000 bytes'],
    ['ZSTD', 10, 400000, 'parquet ZSTD page of 10 bytes cannot expand to 400000 bytes'],
    ['LZ4', 10, 3000, 'parquet LZ4 page of 10 bytes cannot expand to 3000 bytes'],
    ['LZ4_RAW', 10, 3000, 'parquet LZ4_RAW page of 10 bytes cannot expand to 3000 bytes'],
    ['BROTLI', 4000, 2 ** 31, "parquet BROTLI page of 2147483648 bytes exceeds the decoder's memory of 1040187392 bytes"],
  ])('%s: %i bytes declared as %i fail before any buffer is taken', (codec, length, size, message) => {
    expect(() => standardDecompressors[codec]!(new Uint8Array(length), size)).toThrow(new Error(message))
    const asked: number[] = []
    const into = (n: number) => (asked.push(n), new Uint8Array(n))
    expect(() => standardDecompressors[codec]!(new Uint8Array(length), size, into)).toThrow(new Error(message))
    expect(asked).toEqual([])
  })

  it('leaves LZO to the reader, which names it', async () => {
    expect(standardDecompressors.LZO).toBeUndefined()
    const { decompressPageBytes } = await import('../../decode/page')
    expect(() => decompressPageBytes(new Uint8Array(4), 4, 'LZO', standardDecompressors)).toThrow(new Error('parquet unsupported compression codec: LZO'))
  })
})
