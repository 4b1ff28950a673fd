// The WebAssembly decoder must agree with the JavaScript one on every stream:
// the same bytes where both accept, a rejection where either rejects (the
// caller then raises the JavaScript decoder's message). Streams are Snappy
// pages written by DuckDB, whole, as prefixes, and with seeded damage.
import { DuckDBInstance } from '@duckdb/node-api'
import { mkdtempSync, readFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { beforeAll, describe, expect, it } from 'vitest'
import { readFileMetadata } from '../../metadata'
import { memoryByteSource } from '../../source'
import { decodePageHeader } from '../page'
import { rangeOf } from '../rangedPage'
import { literalPoints, snappyDecompress, snappyDecompressInScript } from '../snappy'
import { snappyDecompressWasm, snappyScanWasm } from '../wasm/snappyWasm'

interface Stream { body: Uint8Array; length: number }
let streams: Stream[] = []

beforeAll(async () => {
  const path = join(mkdtempSync(join(tmpdir(), 'snappy-wasm-')), 'pages.parquet')
  const db = await DuckDBInstance.create(':memory:')
  const con = await db.connect()
  await con.run(`COPY (SELECT i AS id, hash(i) % 1000 AS small, (hash(i) % 100000) * 0.5 AS value,
      'name-' || i || repeat('x', (i % 23)::INTEGER) AS name, repeat('ab', (i % 50)::INTEGER) AS runs
    FROM range(40000) t(i)) TO '${path}' (FORMAT parquet, COMPRESSION snappy, ROW_GROUP_SIZE 20000)`)
  con.closeSync()
  const bytes = readFileSync(path)
  const metadata = await readFileMetadata(memoryByteSource(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length) as ArrayBuffer))
  for (const group of metadata.row_groups) {
    for (const chunk of group.columns) {
      const meta = chunk.meta_data!
      let offset = Number(meta.dictionary_page_offset ?? meta.data_page_offset)
      const end = offset + Number(meta.total_compressed_size)
      while (offset < end) {
        const cursor = { view: new DataView(bytes.buffer, bytes.byteOffset + offset, end - offset), offset: 0 }
        const header = decodePageHeader(cursor)
        const start = offset + cursor.offset
        // copied: damage done to a stream must not reach the others
        streams.push({ body: new Uint8Array(bytes.subarray(start, start + header.compressed_page_size)), length: header.uncompressed_page_size })
        offset = start + header.compressed_page_size
      }
    }
  }
  streams = streams.filter(stream => stream.length >= 4096)
})

function outcome(run: () => void, output: Uint8Array): string | Uint8Array {
  try {
    run()
    return output
  } catch {
    return 'rejected'
  }
}

function compare(body: Uint8Array, length: number, prefix: boolean): void {
  const inScript = new Uint8Array(length)
  const expected = outcome(() => snappyDecompressInScript(body, inScript, prefix), inScript)
  const inWasm = new Uint8Array(length)
  const accepted = snappyDecompressWasm(body, inWasm, prefix)
  if (expected === 'rejected') expect(accepted).toBe(false)
  else {
    expect(accepted).toBe(true)
    expect(Buffer.from(inWasm).equals(Buffer.from(expected))).toBe(true)
  }
}

describe('WebAssembly Snappy decoder', () => {
  it('decodes real pages, whole and as prefixes, to the same bytes', () => {
    expect(streams.length).toBeGreaterThan(8)
    for (const { body, length } of streams) {
      compare(body, length, false)
      for (const part of [1, 17, 4096, Math.floor(length / 3), length - 1]) compare(body, part, true)
    }
  })

  it('rejects damaged streams exactly when the JavaScript decoder does', () => {
    let seed = 12345
    const random = () => ((seed = (seed * 1103515245 + 12345) >>> 0) / 2 ** 32)
    for (let n = 0; n < 600; n++) {
      const { body, length } = streams[Math.floor(random() * streams.length)]!
      const damaged = body.slice(0, random() < 0.2 ? Math.floor(random() * body.length) : body.length)
      for (let k = 0, flips = 1 + Math.floor(random() * 4); k < flips && damaged.length; k++) {
        damaged[Math.floor(random() * damaged.length)] = Math.floor(random() * 256)
      }
      const claimed = random() < 0.2 ? Math.floor(random() * length * 2) : length
      compare(damaged, claimed, random() < 0.3)
    }
  })

  it('leaves the message to the JavaScript decoder', () => {
    const { body, length } = streams[0]!
    expect(() => snappyDecompress(body, new Uint8Array(length + 10))).toThrow('premature end of input')
    const damaged = body.slice(0, body.length >> 1)
    let message = ''
    try { snappyDecompressInScript(damaged, new Uint8Array(length)) } catch (error) { message = (error as Error).message }
    expect(message).not.toBe('')
    expect(() => snappyDecompress(damaged, new Uint8Array(length))).toThrow(message)
  })
})

describe('restart points', () => {
  it('give any byte range of real pages as the whole decoding has it', () => {
    let seed = 99
    const random = () => ((seed = (seed * 1103515245 + 12345) >>> 0) / 2 ** 32)
    for (const { body, length } of streams) {
      const whole = new Uint8Array(length)
      snappyDecompressInScript(body, whole)
      const scan = snappyScanWasm(body, length, 4096, true)!
      expect(Buffer.from(scan.decoded!).equals(Buffer.from(whole))).toBe(true)
      // DuckDB's copies stay inside 64 KiB blocks, so points at multiples of 64 KiB all hold.
      const points = snappyScanWasm(body, length, 65536, false)!.points
      expect(points.length / 2).toBe(Math.ceil(length / 65536))
      // Decoding while scanning finds the same points.
      expect(Array.from(snappyScanWasm(body, length, 65536, true)!.points)).toEqual(Array.from(points))
      for (let n = 0; n < 20; n++) {
        const from = Math.floor(random() * length)
        const to = from + Math.floor(random() * Math.min(length - from, 3000))
        expect(Buffer.from(rangeOf({ points, size: body.length }, { body }, from, to)).equals(Buffer.from(whole.subarray(from, to)))).toBe(true)
      }
    }
  })

  // Length 70,004 (varint F4 A2 04), then 70,000 × "a" as one literal (tag
  // 0xF8 = 62 << 2: a 3-byte length word 69,999 follows), then a copy (tag
  // 0x0F: kind 3, length 4) with a 4-byte offset of 70,000 that reaches back
  // to byte 0, before the point at 64 KiB.
  const literal = 70_000
  const crossing = new Uint8Array([0xf4, 0xa2, 0x04, 0xf8, 0x6f, 0x11, 0x01, ...new Uint8Array(literal).fill(0x61), 0x0f, 0x70, 0x11, 0x01, 0x00])

  it('drops a point that a later copy reaches back past, and decodes from an earlier one', () => {
    const length = literal + 4
    const scan = snappyScanWasm(crossing, length, 65536, false)!
    expect(Array.from(scan.points)).toEqual([3, 0])
    const decoded = snappyScanWasm(crossing, length, 65536, true)!
    expect(Array.from(decoded.points)).toEqual([3, 0])
    expect(new TextDecoder().decode(decoded.decoded!.subarray(69_998))).toBe('aaaaaa')
    expect(new TextDecoder().decode(rangeOf({ points: scan.points, size: crossing.length }, { body: crossing }, 69_998, 70_004))).toBe('aaaaaa')
    // Two literals of 65,536 and 4,464 bytes and no copy: both points hold.
    const two = new Uint8Array([0xf0, 0xa2, 0x04, 0xf4, 0xff, 0xff, ...new Uint8Array(65536).fill(0x62), 0xf4, 0x6f, 0x11, ...new Uint8Array(4464).fill(0x63)])
    const points = snappyScanWasm(two, literal, 65536, false)!.points
    expect(Array.from(points)).toEqual([3, 0, 3 + 3 + 65536, 65536])
    expect(new TextDecoder().decode(rangeOf({ points, size: two.length }, { body: two }, 65534, 65538))).toBe('bbcc')
  })

  it('are read from the element headers alone in streams of literals, as the full scan finds them', () => {
    const two = new Uint8Array([0xf0, 0xa2, 0x04, 0xf4, 0xff, 0xff, ...new Uint8Array(65536).fill(0x62), 0xf4, 0x6f, 0x11, ...new Uint8Array(4464).fill(0x63)])
    expect(Array.from(literalPoints(two, literal, 65536)!)).toEqual(Array.from(snappyScanWasm(two, literal, 65536, false)!.points))
    expect(Array.from(literalPoints(two, literal, 1000)!)).toEqual([3, 0, 3 + 3 + 65536, 65536])
    // A copy, a length that does not add up, a literal cut short: the full scan decides.
    expect(literalPoints(crossing, literal + 4, 65536)).toBeUndefined()
    expect(literalPoints(two, literal + 1, 65536)).toBeUndefined()
    expect(literalPoints(two, literal - 1, 65536)).toBeUndefined()
    expect(literalPoints(two.subarray(0, two.length - 1), literal, 65536)).toBeUndefined()
    // Real pages: where they are literals only, the same points as the full scan.
    let literalOnly = 0
    for (const { body, length } of streams) {
      const points = literalPoints(body, length, 65536)
      if (!points) continue
      literalOnly++
      expect(Array.from(points)).toEqual(Array.from(snappyScanWasm(body, length, 65536, false)!.points))
    }
    expect(literalOnly).toBeGreaterThan(0)
  })

  it.each([
    ['a wrong decompressed length', (body: Uint8Array) => body, 1],
    ['a stream cut short', (body: Uint8Array) => body.subarray(0, body.length - 3), 0],
    ['a copy from before the start', (body: Uint8Array) => { const bad = body.slice(); bad[bad.length - 4] = 0xff; bad[bad.length - 3] = 0xff; return bad }, 0],
  ])('rejects %s', (_, damage, extra) => {
    expect(snappyScanWasm(damage(crossing), literal + 4 + extra, 65536, false)).toBeNull()
    expect(snappyScanWasm(damage(crossing), literal + 4 + extra, 65536, true)).toBeNull()
  })
})
