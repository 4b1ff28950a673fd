// Chunk and row loading over a controller record: which reads are made, the
// limits of the chunk cache, the row cache and the reads in flight, and that
// failed or outdated reads leave nothing behind.

import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { memoryByteSource } from '../../parquet/source'
import * as access from '../access'
import { createCore, emptyRowCaches } from '../controller/core'
import type { ControllerCore } from '../controller/core'
import { coalesceRows, ensureIndices, ensureRange, evictOldestChunks, getReadFailure, getRow, runPool } from '../loading'
import { rangesAlone } from '../loading/loadRows'
import type { CachedChunk } from '../loading'
import { ORDERED_CHUNK_SIZE } from '../loading/types'
import { duckFiles, settle } from './controllerFixtures'
import type { DuckFiles } from './controllerFixtures'

vi.mock('../access', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../access')>()
  return { ...actual, readRowRange: vi.fn(actual.readRowRange), readRowsOf: vi.fn(actual.readRowsOf) }
})

const realReadRowRange = (await vi.importActual<typeof import('../access')>('../access')).readRowRange
const realReadRowsOf = (await vi.importActual<typeof import('../access')>('../access')).readRowsOf

interface ReadLog {
  ranges: [number, number][]
  inFlight: number
  maxInFlight: number
}

/** Row reads as (offset, limit), with the most in flight at once; `fails` picks reads to fail. */
function logReads(fails: (offset: number) => boolean = () => false): ReadLog {
  const log: ReadLog = { ranges: [], inFlight: 0, maxInFlight: 0 }
  vi.mocked(access.readRowRange).mockImplementation(async (source, options = {}) => {
    log.ranges.push([options.offset ?? 0, options.limit ?? -1])
    log.inFlight++
    log.maxInFlight = Math.max(log.maxInFlight, log.inFlight)
    try {
      await new Promise((resolve) => setTimeout(resolve, 2))
      if (fails(options.offset ?? 0)) throw new Error('read failed')
      return await realReadRowRange(source, options)
    } finally {
      log.inFlight--
    }
  })
  return log
}

/** Ordered-mode reads, one per row group: the first row and the count of rows of each. */
function logRowReads(fails: (first: number) => boolean = () => false): ReadLog {
  const log: ReadLog = { ranges: [], inFlight: 0, maxInFlight: 0 }
  vi.mocked(access.readRowsOf).mockImplementation(async (source, options) => {
    log.ranges.push([options.rows[0] ?? -1, options.rows.length])
    log.inFlight++
    log.maxInFlight = Math.max(log.maxInFlight, log.inFlight)
    try {
      await new Promise((resolve) => setTimeout(resolve, 2))
      if (fails(options.rows[0] ?? -1)) throw new Error('read failed')
      return await realReadRowsOf(source, options)
    } finally {
      log.inFlight--
    }
  })
  return log
}

let duck: DuckFiles
let file1234: Uint8Array
let file12000: Uint8Array
/** The same rows in row groups of 2,048 rows (DuckDB rounds smaller sizes up to that). */
let file12000Groups: Uint8Array

beforeAll(async () => {
  duck = await duckFiles()
  file1234 = (await duck.write('r1234', 'SELECT i AS id FROM range(1234) r(i)')).bytes
  file12000 = (await duck.write('r12000', 'SELECT i AS id, i % 7 AS m FROM range(12000) r(i)')).bytes
  file12000Groups = (await duck.write('r12000g', 'SELECT i AS id, i % 7 AS m FROM range(12000) r(i)', 2048)).bytes
})

afterAll(() => duck.close())

beforeEach(() => {
  vi.mocked(access.readRowRange).mockReset()
  vi.mocked(access.readRowsOf).mockReset()
})

/** A controller record ready to serve rows, in ordered mode when an order is given. */
async function coreOver(bytes: Uint8Array, order: Uint32Array | null = null): Promise<ControllerCore> {
  const core = createCore()
  core.alive = true
  core.source = memoryByteSource(bytes)
  core.metadata = await access.loadTableMetadata(core.source)
  core.order = order
  return core
}

/** Sizes of the caches after every notification, to check limits at every step. */
function watchSizes(core: ControllerCore): { chunks: number; rows: number } {
  const most = { chunks: 0, rows: 0 }
  core.listeners.add(() => {
    most.chunks = Math.max(most.chunks, core.chunks.size)
    most.rows = Math.max(most.rows, core.rowCache.size)
  })
  return most
}

/** Five clusters of 10 rows, 2,400 apart, per chunk of 50 positions. */
function clusteredOrder(): Uint32Array {
  const order = new Uint32Array(12000)
  for (let p = 0; p < 12000; p++) {
    const chunk = Math.floor(p / ORDERED_CHUNK_SIZE)
    const j = p % ORDERED_CHUNK_SIZE
    order[p] = (j % 5) * 2400 + chunk * 10 + Math.floor(j / 5)
  }
  return order
}

/** Rows 240 apart, none within 200 of another, per chunk of 50 positions. */
function scatteredOrder(): Uint32Array {
  const order = new Uint32Array(12000)
  for (let p = 0; p < 12000; p++) order[p] = (p % ORDERED_CHUNK_SIZE) * 240 + Math.floor(p / ORDERED_CHUNK_SIZE)
  return order
}

describe('helpers', () => {
  it.each<[string, number[], [number, number, number[]][]]>([
    ['rows 10 and 211 share a read (211 ≤ 11 + 200)', [10, 211], [[10, 212, [10, 211]]]],
    ['rows 10 and 212 do not', [10, 212], [[10, 11, [10]], [212, 213, [212]]]],
    ['a run with gaps joins up', [0, 5, 205, 406, 800], [[0, 407, [0, 5, 205, 406]], [800, 801, [800]]]],
    ['nothing to read', [], []],
  ])('%s', (_, rows, expected) => {
    expect(coalesceRows(rows).map((r) => [r.start, r.end, [...r.needed]])).toEqual(expected)
  })

  const range = (start: number, end: number, needed: number) => ({ start, end, needed: new Set(Array.from({ length: needed }, (_, k) => start + k)) })
  it.each<[string, ReturnType<typeof range>[], boolean[]]>([
    ['ranges in groups of their own are read as ranges', [range(0, 10, 10), range(3000, 3010, 10)], [true, true]],
    ['two ranges in one group are not', [range(0, 10, 10), range(500, 510, 10), range(5000, 5010, 10)], [false, false, true]],
    ['nor a range of fewer than 8 rows', [range(100, 107, 7)], [false]],
    ['nor ranges meeting in a group one of them runs into', [range(2040, 2060, 20), range(2500, 2510, 10)], [false, false]],
    ['the last row of a group and the first of the next are apart', [range(2038, 2048, 10), range(2048, 2058, 10)], [true, true]],
  ])('rangesAlone: %s', (_, ranges, expected) => {
    expect(rangesAlone(ranges, [0, 2048, 4096, 6144])).toEqual(expected)
  })

  it('evicts the chunks loaded earliest beyond ten, ties in insertion order', () => {
    const chunks = new Map<number, CachedChunk>()
    const times = [50, 10, 30, 10, 90, 60, 70, 80, 20, 40, 95, 99]
    times.forEach((loadedAt, n) => chunks.set(n, { rows: [], loadedAt }))
    evictOldestChunks(chunks)
    expect([...chunks.keys()]).toEqual([0, 2, 4, 5, 6, 7, 8, 9, 10, 11])
  })

  it('runPool runs at most the limit at once, claiming items in order', async () => {
    let running = 0
    let most = 0
    const started: number[] = []
    await runPool([1, 2, 3, 4, 5, 6, 7], 3, async (item) => {
      started.push(item)
      most = Math.max(most, ++running)
      await new Promise((resolve) => setTimeout(resolve, 8 - item))
      running--
    })
    expect(most).toBe(3)
    expect(started).toEqual([1, 2, 3, 4, 5, 6, 7])
  })
})

describe('plain mode', () => {
  it.each<[string, number, number, [number, number][]]>([
    ['ensureRange(0, 28) loads chunk 0 only', 0, 28, [[0, 500]]],
    ['ensureRange(490, 520) loads chunks 0 and 1', 490, 520, [[0, 500], [500, 500]]],
  ])('%s', async (_, start, end, reads) => {
    const log = logReads()
    const core = await coreOver(file1234)
    ensureRange(core, start, end)
    ensureRange(core, start, end) // in flight: not asked again
    await vi.waitFor(() => expect(core.chunks.size).toBe(reads.length))
    expect(log.ranges).toEqual(reads)
  })

  it('the last chunk of a 1,234-row file holds 234 rows', async () => {
    logReads()
    const core = await coreOver(file1234)
    ensureRange(core, 1200, 1234)
    await vi.waitFor(() => expect(core.chunks.get(2)?.rows.length).toBe(234))
    expect(getRow(core, 1233)).toEqual({ id: 1233n })
    expect(getRow(core, 1234)).toBeUndefined()
  })

  it('an eleventh chunk evicts the earliest loaded; the next ensure call loads it again', async () => {
    logReads()
    const core = await coreOver(file12000)
    const most = watchSizes(core)
    for (let chunk = 0; chunk < 11; chunk++) {
      ensureRange(core, chunk * 500, chunk * 500 + 1)
      await vi.waitFor(() => expect(core.chunks.has(chunk)).toBe(true))
      await new Promise((resolve) => setTimeout(resolve, 2)) // distinct loadedAt
    }
    expect(getRow(core, 0)).toBeUndefined()
    expect(getRow(core, 500)).toEqual({ id: 500n, m: 3n })
    ensureRange(core, 0, 30)
    await vi.waitFor(() => expect(getRow(core, 0)).toEqual({ id: 0n, m: 0n }))
    expect(getRow(core, 500)).toBeUndefined()
    expect(most.chunks).toBe(10)
  })

  it('a failed chunk read leaves no entry and no in-flight mark but its failure, read again only after the caches are emptied', async () => {
    let failing = true
    const log = logReads(() => failing)
    const core = await coreOver(file1234)
    const ticks = core.state.renderTick
    ensureRange(core, 0, 10)
    await vi.waitFor(() => expect(log.ranges.length).toBe(1))
    await settle(10)
    expect(core.chunks.size).toBe(0)
    expect(core.chunksInFlight.size).toBe(0)
    expect(getReadFailure(core, 9)).toEqual({ first: 0, last: 499, message: 'read failed' })
    expect(getReadFailure(core, 500)).toBeUndefined()
    expect(core.state.renderTick).toBe(ticks + 1)
    // The last chunk's failure ends at the file's last row.
    ensureRange(core, 1200, 1201)
    await vi.waitFor(() => expect(getReadFailure(core, 1233)).toEqual({ first: 1000, last: 1233, message: 'read failed' }))
    failing = false
    ensureRange(core, 0, 10)
    await settle(10)
    expect(log.ranges).toEqual([[0, 500], [1000, 500]])
    emptyRowCaches(core)
    expect(getReadFailure(core, 9)).toBeUndefined()
    ensureRange(core, 0, 10)
    await vi.waitFor(() => expect(getRow(core, 9)).toEqual({ id: 9n }))
    expect(log.ranges).toEqual([[0, 500], [1000, 500], [0, 500]])
  })

  it('does nothing while a computation runs', async () => {
    const log = logReads()
    const core = await coreOver(file1234)
    core.state = { ...core.state, computing: true }
    ensureRange(core, 0, 10)
    ensureIndices(core, [0, 700])
    await settle()
    expect(log.ranges).toEqual([])
  })
})

describe('ordered mode', () => {
  it('reads rows close together by coalesced ranges, at most 4 at once', async () => {
    const log = logReads()
    const rowLog = logRowReads()
    const core = await coreOver(file12000Groups, clusteredOrder())
    ensureIndices(core, [5, 17, 49])
    await vi.waitFor(() => expect(core.chunks.has(0)).toBe(true))
    expect(log.ranges).toEqual(Array.from({ length: 5 }, (_, c) => [c * 2400, 10]))
    expect(log.maxInFlight).toBe(4)
    expect(rowLog.ranges).toEqual([])
    expect(getRow(core, 17)).toEqual({ id: 2n * 2400n + 3n, m: (2n * 2400n + 3n) % 7n })
  })

  it('reads rows standing alone by one read per row group, at most 4 at once', async () => {
    const log = logReads()
    const rowLog = logRowReads()
    const core = await coreOver(file12000Groups, scatteredOrder())
    ensureIndices(core, [5, 17, 49])
    await vi.waitFor(() => expect(core.chunks.has(0)).toBe(true))
    // Rows 0, 240, … 11760 in groups of 2048 rows: the first row and the count of each group's.
    expect(rowLog.ranges).toEqual([[0, 9], [2160, 9], [4320, 8], [6240, 9], [8400, 8], [10320, 7]])
    expect(rowLog.maxInFlight).toBe(4)
    expect(log.ranges).toEqual([])
    expect(getRow(core, 17)).toEqual({ id: 4080n, m: 4080n % 7n })
  })

  it('reads clusters that share a row group by the group\'s read', async () => {
    const log = logReads()
    const rowLog = logRowReads()
    // Two clusters of 25 rows in the first group of 2,048 rows, 1,000 apart.
    const order = new Uint32Array(12000)
    for (let p = 0; p < 12000; p++) order[p] = p < ORDERED_CHUNK_SIZE ? (p % 2) * 1000 + Math.floor(p / 2) : p
    const core = await coreOver(file12000Groups, order)
    ensureIndices(core, [0])
    await vi.waitFor(() => expect(core.chunks.has(0)).toBe(true))
    expect(log.ranges).toEqual([])
    expect(rowLog.ranges).toEqual([[0, ORDERED_CHUNK_SIZE]])
    expect(getRow(core, 1)).toEqual({ id: 1000n, m: 1000n % 7n })
    expect(getRow(core, 2)).toEqual({ id: 1n, m: 1n })
  })

  it('keeps at most 10 chunks and 5,000 rows while loading 120 chunks at once', async () => {
    logRowReads()
    const order = scatteredOrder()
    const core = await coreOver(file12000Groups, order)
    const most = watchSizes(core)
    ensureRange(core, 0, 6000)
    await vi.waitFor(() => expect(core.chunksInFlight.size).toBe(0), { timeout: 30000 })
    expect(most.chunks).toBe(10)
    expect(most.rows).toBeLessThanOrEqual(5000)
    expect(core.rowCache.size).toBe(5000)
    // Every cached chunk holds the rows of its positions.
    for (const [chunk, { rows }] of core.chunks) {
      expect(rows.map((row) => Number(row.id))).toEqual(Array.from(order.subarray(chunk * ORDERED_CHUNK_SIZE, (chunk + 1) * ORDERED_CHUNK_SIZE)))
    }
  })

  it('a failed read stores no chunk and no rows of its own, and fails its chunk with its message', async () => {
    let failing = true
    const log = logRowReads((first) => failing && first === 2160)
    const core = await coreOver(file12000Groups, scatteredOrder())
    ensureIndices(core, [0])
    await vi.waitFor(() => expect(log.ranges.length).toBe(6))
    await vi.waitFor(() => expect(core.chunksInFlight.size).toBe(0))
    expect(core.chunks.size).toBe(0)
    expect(core.rowCache.has(2160)).toBe(false)
    expect(core.rowCache.has(4080)).toBe(false)
    expect(core.rowCache.size).toBe(41)
    expect(getReadFailure(core, 0)).toEqual({ first: 0, last: 49, message: 'read failed' })
    failing = false
    // Read again once the rows are asked for anew; the rows read before come from the row cache.
    core.chunkFailures = new Map()
    ensureIndices(core, [0])
    await vi.waitFor(() => expect(core.chunks.has(0)).toBe(true))
    expect(log.ranges.slice(6)).toEqual([[2160, 9]])
  })

  it('a load that outlives its generation stores nothing', async () => {
    logRowReads()
    const core = await coreOver(file12000Groups, scatteredOrder())
    ensureIndices(core, [0, 600])
    core.generation++
    core.order = null
    await vi.waitFor(() => expect(core.chunksInFlight.size).toBe(0))
    await settle(10)
    expect(core.chunks.size).toBe(0)
    expect(core.rowCache.size).toBe(0)
  })
})
