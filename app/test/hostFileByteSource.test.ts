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

  it.each<[string, number, number | undefined, number[], [number, number][]]>([
    ['slice(0) reads the whole file', 0, undefined, [0, 1, 2, 3, 4, 5, 6, 7, 8, 9], [[0, 10]]],
    ['slice(4, 4) is empty, and asks the host nothing', 4, 4, [], []],
    ['slice(8, 20) stops at the end of the file', 8, 20, [8, 9], [[8, 12], [10, 10]]],
    ['slice(3, 6) reads the middle', 3, 6, [3, 4, 5], [[3, 3]]],
  ])('%s, by path, one file_read_range per part', async (_, start, end, bytes, ranges) => {
    const host = standInHost({ files: { [PATH]: TEN } })
    const page = await pageWith(host)
    expect(await readSlices(page, PATH, [[start, end]])).toEqual([bytes])
    expect(host.calls.slice(1)).toEqual(ranges.map(([offset, length]) => ({ command: 'file_read_range', args: { path: PATH, offset, length } })))
    expect(host.openHandles.size).toBe(0)
  })

  it('asks again after a short read, for what is still wanted', async () => {
    const host = standInHost({ files: { [PATH]: TEN }, maxReadLength: 3 })
    const page = await pageWith(host)
    expect(await readSlices(page, PATH, [[0]])).toEqual([[0, 1, 2, 3, 4, 5, 6, 7, 8, 9]])
    expect(callsOf(host, 'file_read_range').map((call) => [call.args.offset, call.args.length])).toEqual([[0, 10], [3, 7], [6, 4], [9, 1]])
  })

  it('stops at a read of 0 bytes when the file is shorter than asked', async () => {
    const host = standInHost({ files: { [PATH]: TEN }, maxReadLength: 3 })
    const page = await pageWith(host)
    expect(await readSlices(page, PATH, [[6, 20]])).toEqual([[6, 7, 8, 9]])
    expect(callsOf(host, 'file_read_range').map((call) => [call.args.offset, call.args.length])).toEqual([[6, 14], [9, 11], [10, 10]])
  })

  it('reads concurrent slices of one source, each part at its own offset', async () => {
    const host = standInHost({ files: { [PATH]: TEN }, maxReadLength: 2 })
    const page = await pageWith(host)
    expect(await readSlices(page, PATH, [[0, 5], [5, 10], [2, 8]])).toEqual([
      [0, 1, 2, 3, 4],
      [5, 6, 7, 8, 9],
      [2, 3, 4, 5, 6, 7],
    ])
    expect(callsOf(host, 'file_stat')).toHaveLength(1)
    expect(callsOf(host, 'file_read_range').map((call) => call.args.offset).sort((a, b) => Number(a) - Number(b))).toEqual([0, 2, 2, 4, 4, 5, 6, 7, 9])
  })

  it.each([
    ['a failing read', 'file_read_range', 'read failed: input/output error'],
    ['the host\'s refusal to open the file', 'file_read_range', 'file_open /data/ten.parquet: not a regular file (a named pipe)'],
  ])('passes %s on with the host\'s text', async (_, command, text) => {
    const host = standInHost({ files: { [PATH]: TEN } })
    host.failing.set(command, text)
    const page = await pageWith(host)
    expect(await readFailure(page, PATH, 0)).toBe(text)
    expect(callsOf(host, 'file_read_range')).toHaveLength(1)
  })

  it('fails a slice whose end lies before its start, asking the host nothing', async () => {
    const host = standInHost({ files: { [PATH]: TEN } })
    const page = await pageWith(host)
    expect(await readFailure(page, PATH, 6, 2)).toBe('host file slice end 2 lies before its start 6')
    expect(host.calls.map((call) => call.command)).toEqual(['file_stat'])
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
