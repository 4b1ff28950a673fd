import { rmSync } from 'node:fs'
import type { Browser, Page } from 'playwright-core'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { buildTestPage, callsOf, launchChromium, openPage, standInHost, type OpenedPage, type StandInHost } from './harness'

const TEN = Uint8Array.from([0, 1, 2, 3, 4, 5, 6, 7, 8, 9])
const PATH = '/data/ten.parquet'

let browser: Browser
let pageDir: string
let opened: OpenedPage

// The page keeps no state between calls, so one page serves every test; each test brings its own host.
beforeAll(async () => {
  pageDir = await buildTestPage('bytesource.html')
  browser = await launchChromium()
  opened = await openPage(browser, standInHost(), pageDir, 'bytesource.html')
  await opened.page.waitForFunction(() => typeof window.hostFileByteSource === 'function')
})
afterAll(async () => {
  await opened?.close()
  await browser?.close()
  rmSync(pageDir, { recursive: true, force: true })
})

async function pageWith(host: StandInHost): Promise<Page> {
  opened.server.host = host
  return opened.page
}

/** Makes one source over `path` and reads the given slices of it concurrently. */
function readSlices(page: Page, path: string, ranges: [number, number?][]): Promise<number[][]> {
  return page.evaluate(async ({ path, ranges }) => {
    const source = await window.hostFileByteSource(path)
    const buffers = await Promise.all(ranges.map(([start, end]) => source.slice(start, end)))
    return buffers.map((buffer) => Array.from(new Uint8Array(buffer)))
  }, { path, ranges })
}

function readFailure(page: Page, path: string, start: number, end?: number): Promise<string> {
  return page.evaluate(async ({ path, start, end }) => {
    const source = await window.hostFileByteSource(path)
    try {
      await source.slice(start, end)
      return 'no error'
    } catch (error) {
      return (error as Error).message
    }
  }, { path, start, end })
}

describe('hostFileByteSource', () => {
  it('takes the size once from file_stat', async () => {
    const host = standInHost({ files: { [PATH]: TEN } })
    const page = await pageWith(host)
    const length = await page.evaluate(async (path) => (await window.hostFileByteSource(path)).byteLength, PATH)
    expect(length).toBe(10)
    expect(host.calls).toEqual([{ command: 'file_stat', args: { path: PATH } }])
  })

  it.each<[string, number, number | undefined, number[]]>([
    ['slice(0) reads the whole file', 0, undefined, [0, 1, 2, 3, 4, 5, 6, 7, 8, 9]],
    ['slice(4, 4) is empty', 4, 4, []],
    ['slice(8, 20) stops at the end of the file', 8, 20, [8, 9]],
    ['slice(3, 6) reads the middle', 3, 6, [3, 4, 5]],
  ])('%s, with one handle opened, seeked and closed', async (_, start, end, bytes) => {
    const host = standInHost({ files: { [PATH]: TEN } })
    const page = await pageWith(host)
    expect(await readSlices(page, PATH, [[start, end]])).toEqual([bytes])
    expect(callsOf(host, 'file_open')).toEqual([{ command: 'file_open', args: { path: PATH, options: { read: true } } }])
    const handle = callsOf(host, 'file_seek')[0]?.args.handle
    expect(handle).toEqual(expect.any(Number))
    for (const read of callsOf(host, 'file_read')) expect(read.args).toEqual({ handle, length: read.args.length })
    expect(callsOf(host, 'file_seek')).toEqual([{ command: 'file_seek', args: { handle, offset: start, whence: 0 } }])
    expect(callsOf(host, 'handle_close')).toEqual([{ command: 'handle_close', args: { handle } }])
    expect(host.openHandles.size).toBe(0)
  })

  it('asks again after a short read, for what is still wanted', async () => {
    const host = standInHost({ files: { [PATH]: TEN }, maxReadLength: 3 })
    const page = await pageWith(host)
    expect(await readSlices(page, PATH, [[0]])).toEqual([[0, 1, 2, 3, 4, 5, 6, 7, 8, 9]])
    expect(callsOf(host, 'file_read').map((call) => call.args.length)).toEqual([10, 7, 4, 1])
  })

  it('stops at a read of 0 bytes when the file is shorter than asked', async () => {
    const host = standInHost({ files: { [PATH]: TEN }, maxReadLength: 3 })
    const page = await pageWith(host)
    expect(await readSlices(page, PATH, [[6, 20]])).toEqual([[6, 7, 8, 9]])
    expect(callsOf(host, 'file_read').map((call) => call.args.length)).toEqual([14, 11, 10])
  })

  it('reads concurrent slices of one source through separate handles', async () => {
    const host = standInHost({ files: { [PATH]: TEN }, maxReadLength: 2 })
    const page = await pageWith(host)
    expect(await readSlices(page, PATH, [[0, 5], [5, 10], [2, 8]])).toEqual([
      [0, 1, 2, 3, 4],
      [5, 6, 7, 8, 9],
      [2, 3, 4, 5, 6, 7],
    ])
    expect(callsOf(host, 'file_stat')).toHaveLength(1)
    expect(new Set(callsOf(host, 'file_seek').map((call) => call.args.handle)).size).toBe(3)
    expect(callsOf(host, 'handle_close')).toHaveLength(3)
  })

  it('passes a failing read on after closing its handle', async () => {
    const host = standInHost({ files: { [PATH]: TEN } })
    host.failing.set('file_read', 'read failed: input/output error')
    const page = await pageWith(host)
    expect(await readFailure(page, PATH, 0)).toBe('read failed: input/output error')
    expect(callsOf(host, 'handle_close')).toHaveLength(1)
    expect(host.openHandles.size).toBe(0)
  })

  it('passes a failing seek on after closing its handle', async () => {
    const host = standInHost({ files: { [PATH]: TEN } })
    host.failing.set('file_seek', 'seek refused')
    const page = await pageWith(host)
    expect(await readFailure(page, PATH, 2, 4)).toBe('seek refused')
    expect(host.openHandles.size).toBe(0)
  })

  it('fails a slice whose end lies before its start, closing the handle it opened', async () => {
    const host = standInHost({ files: { [PATH]: TEN } })
    const page = await pageWith(host)
    expect(await readFailure(page, PATH, 6, 2)).toBe('host file slice end 2 lies before its start 6')
    expect(callsOf(host, 'file_open')).toHaveLength(1)
    expect(callsOf(host, 'file_read')).toHaveLength(0)
    expect(host.openHandles.size).toBe(0)
  })

  it('makes no source when file_stat fails', async () => {
    const host = standInHost()
    const page = await pageWith(host)
    const message = await page.evaluate(() =>
      window.hostFileByteSource('/missing.parquet').then(() => 'no error', (error: Error) => error.message),
    )
    expect(message).toBe('file_stat /missing.parquet: No such file or directory')
    expect(host.calls.map((call) => call.command)).toEqual(['file_stat'])
  })
})
