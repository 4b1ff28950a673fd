// The memory budget of an open file: one least-recently-used order across the
// byte ranges, decompressed pages and whole columns, with columns in use
// held and bytes that can be read again let go first; and closing the file empties every cache of it, lets its source and
// columns be collected and keeps nothing from reads still under way.

import { listedValueCounts } from '../pipeline'
import { setFlagsFromString } from 'node:v8'
import { runInNewContext } from 'node:vm'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { keepDecoded, keptDecoded, pageCacheFor } from '../../parquet/decode/pageCache'
import { attachBudget, charge, createBudget, touch } from '../../parquet/memoryBudget'
import { cachedSourceFor, memoryByteSource } from '../../parquet/source'
import { packedColumn } from '../access/paged'
import type { ColumnArray } from '../access'
import { createCore } from '../controller/core'
import { scratchPoolBytes, takeScratch } from '../controller/scratch'
import { largeUint32Array, largeUint8Array } from '../memory/largeArrays'
import { createScratch, scratchBytes } from '../../parquet/decode/scratch'
import { storeOver } from '../controller/store'
import { columnArrayBytes, CountedMap } from '../memory'
import { computed, countingSource, duckFiles } from './controllerFixtures'
import type { DuckFiles } from './controllerFixtures'
import { waitForState } from './controllerFixtures'

let duck: DuckFiles
let rowsFile: Uint8Array<ArrayBuffer>

beforeAll(async () => {
  duck = await duckFiles()
  // Larger than the 512 KiB a caching source reads whole (its ranges are kept
  // one by one), and long enough for a sort's scratch arrays to be pooled.
  rowsFile = (await duck.write('rows', `SELECT i AS id, 'c' || (i % 7) AS cat, md5(i::VARCHAR) AS pad
    FROM range(70000) r(i)`, 20000)).bytes
})

afterAll(() => duck.close())

describe('one budget across caches', () => {
  it('lets the least recently used entry go, whichever cache holds it, and never a held one', async () => {
    const source = countingSource(rowsFile)
    const budget = createBudget(1000)
    attachBudget(source, budget)
    const bytes = cachedSourceFor(source)
    const pages = pageCacheFor(bytes)
    const columns = new CountedMap<string, ColumnArray>(budget, columnArrayBytes)

    await bytes.slice(0, 400) // a range: 400
    keepDecoded(pages, 'indices', 1, 'page form', 300) // 700
    columns.setHeld('a', packedColumn(new Float64Array(40))) // 320, held: 1020, the range goes
    expect(budget.used).toBe(620)
    await bytes.slice(0, 400)
    expect(source.slices).toBe(2) // read again: it was let go
    // That read came back as the newest entry; the page form is now the oldest not held.
    expect(budget.used).toBe(1020 - 300)
    expect(keptDecoded(pages, 'indices', 1)).toBeUndefined()

    columns.set('b', packedColumn(new Float64Array(40))) // 1040: the oldest not held goes, the range read again
    expect([columns.has('a'), columns.has('b'), budget.used]).toEqual([true, true, 640])

    // No longer held and not used since, 'a' is the first to go for the next range.
    columns.unhold('a')
    columns.get('b')
    await bytes.slice(400, 800) // 1040
    expect([columns.has('a'), columns.has('b'), budget.used]).toEqual([false, true, 720])
  })

  it('lets bytes that can be read again go before worked-out forms, even ones used longer ago', async () => {
    const source = countingSource(rowsFile)
    const budget = createBudget(1000)
    attachBudget(source, budget)
    const bytes = cachedSourceFor(source)
    const pages = pageCacheFor(bytes)

    keepDecoded(pages, 'picked', 1, 'decoded page', 300) // 300
    keepDecoded(pages, 'body', 2, new Uint8Array(1), 200) // 500: page bytes
    await bytes.slice(0, 400) // 900
    keepDecoded(pages, 'layout', 3, 'page headers', 250) // 1150: the page bytes go, though newer than the decoded page
    expect(budget.used).toBe(950)
    expect([keptDecoded(pages, 'picked', 1), keptDecoded(pages, 'body', 2)]).toEqual(['decoded page', undefined])
    await bytes.slice(400, 800) // 1350: the older range goes, not the worked forms
    expect(budget.used).toBe(950)
    expect([keptDecoded(pages, 'layout', 3), keptDecoded(pages, 'picked', 1)]).toEqual(['page headers', 'decoded page'])
    await bytes.slice(0, 400) // read again; 1350: the other range goes
    expect(source.slices).toBe(3)
    expect(budget.used).toBe(950)
    // With no bytes left to let go, the least recently used worked form goes.
    keepDecoded(pages, 'dictionary', 4, 'values', 400) // 1350: the range goes, 950
    keepDecoded(pages, 'indices', 5, 'page form', 100) // 1050: the layout goes, the oldest worked form
    expect(keptDecoded(pages, 'layout', 3)).toBeUndefined()
    expect(budget.used).toBe(800)
  })

  it('lets spare memory go first, then bytes that can be read again, then the least recently used of the rest', () => {
    const budget = createBudget(1000)
    const gone: string[] = []
    const keep = (name: string, bytes: number, refetchable: boolean, spare: boolean) =>
      charge(budget, bytes, () => gone.push(name), false, refetchable, spare)
    keep('worked', 300, false, false)
    const spare = keep('spare', 300, false, true)
    keep('range', 300, true, false)
    touch(budget, spare!) // used last, yet the first to go
    keep('newer worked', 300, false, false) // 1200
    expect(gone).toEqual(['spare'])
    keep('another', 300, false, false) // 1200
    expect(gone).toEqual(['spare', 'range'])
    keep('last', 300, false, false) // 1200: no spare or refetchable left, the oldest goes
    expect(gone).toEqual(['spare', 'range', 'worked'])
    expect(budget.used).toBe(900)
  })
})

// A full collection on demand; undefined where the engine does not allow it.
function collector(): (() => void) | undefined {
  try {
    setFlagsFromString('--expose-gc')
    return runInNewContext('gc') as () => void
  } catch {
    return undefined
  }
}

describe('closing a file', () => {
  it('empties every cache of it now and lets its source and whole columns be collected, the store still held', async () => {
    const core = createCore()
    const store = storeOver(core)
    const collected = new Set<string>()
    const registry = new FinalizationRegistry<string>((name) => collected.add(name))
    await (async () => {
      const source = memoryByteSource(rowsFile)
      registry.register(source, 'source')
      store.setInputs({ source })
      await waitForState(store, computed)
      store.setSort([{ column: 'pad', direction: 'asc' }])
      await waitForState(store, (state) => computed(state) && state.displayOrder !== null)
      await store.getUniqueValues('cat')
      store.ensureRange(0, 100)
      await waitForState(store, () => core.rowCache.size > 0)
      const column = core.columnCache.get('pad')
      expect(column).toBeDefined()
      registry.register(column as object, 'column')
      const budget = core.budget!
      // Ranges, pages, columns, value lists and rows all count against the one budget.
      expect(core.distinctCache.size).toBe(1)
      expect(budget.used).toBeGreaterThan(columnArrayBytes(column!))
      expect(scratchPoolBytes()).toBeGreaterThan(0)
      const pageScratch = createScratch()
      scratchBytes(pageScratch, 1000)
      const wrapper = cachedSourceFor(source)
      const listsBefore = core.distinctCache

      store.dispose()
      expect([budget.closed, budget.used, budget.entries.size]).toEqual([true, 0, 0])
      expect([core.columnCache.size, core.distinctCache.size, core.rowCache.size, core.chunks.size]).toEqual([0, 0, 0, 0])
      expect(scratchPoolBytes()).toBe(0)
      expect(pageScratch.buffer.byteLength).toBe(0)
      // The shared caching wrapper and its page cache are forgotten: later reads keep nothing.
      expect(cachedSourceFor(source)).toBe(source)
      expect(pageCacheFor(wrapper)).not.toBe(pageCacheFor(wrapper))
      // A value list still under way when the file closed finds nowhere to go.
      listsBefore.set('late', listedValueCounts({ values: [], keys: [], counts: [] }))
      expect(listsBefore.size).toBe(0)
    })()

    const gc = collector()
    if (gc === undefined) return
    for (let i = 0; i < 10 && collected.size < 2; i++) {
      gc()
      await new Promise((resolve) => setTimeout(resolve, 10))
    }
    expect([...collected].sort()).toEqual(['column', 'source'])
    expect(store.getState().source).toBeNull()
  })
})

describe('large arrays on fresh memory', () => {
  it('are zeroed, exactly their length, and each on its own memory', () => {
    for (const length of [1000, 3_000_001]) {
      const [a, b] = [largeUint32Array(length), largeUint32Array(length)] as [Uint32Array, Uint32Array]
      const bytes = largeUint8Array(length)
      expect([a.length, b.length, bytes.length]).toEqual([length, length, length])
      expect(a.some((item) => item !== 0) || bytes.some((item) => item !== 0)).toBe(false)
      a.fill(7)
      expect(b[length - 1]).toBe(0)
      expect(a[length - 1]).toBe(7)
    }
    expect(takeScratch(2_000_000).length).toBe(2_000_000)
  })
})
