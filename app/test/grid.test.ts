// The grid in the built page, against a stand-in host serving Parquet files
// written by DuckDB: opening, the four states, toolbar statistics, cell
// texts, and how it all looks.

import type { Browser, Page } from 'playwright-core'
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest'
import {
  button,
  dropFiles,
  ensurePageBuilt,
  launchChromium,
  openPage,
  screenshot,
  standInHost,
  waitForCalls,
  DROP_ZONE,
  type OpenedPage,
  type StandInHost,
} from './harness'
import { fixtureWriter, PEOPLE_SQL, type FixtureWriter } from './gridFixtures'
import { computedStyles, firstRowTexts, gridSelector, headerKeys, holdCommand, statsTexts, waitForRows } from './gridView'

const PEOPLE = '/data/people.parquet'
const COUNTS = '/data/counts.parquet'
const EMPTY = '/data/empty.parquet'

let browser: Browser
let opened: OpenedPage | undefined
let fixtures: FixtureWriter
const files: Record<string, Uint8Array> = {}

beforeAll(async () => {
  fixtures = await fixtureWriter()
  files[PEOPLE] = await fixtures.write('people.parquet', PEOPLE_SQL)
  files[COUNTS] = await fixtures.write('counts.parquet', 'SELECT i AS id, i % 10 AS digit FROM range(1234567) t(i)')
  files[EMPTY] = await fixtures.write('empty.parquet', 'SELECT 1::INTEGER AS a, 2::INTEGER AS b, 3::INTEGER AS c LIMIT 0')
  await ensurePageBuilt()
  browser = await launchChromium()
})
afterEach(async () => {
  await opened?.close()
  opened = undefined
})
afterAll(async () => {
  await browser?.close()
  fixtures?.close()
})

/** The page with `path` given on the command line. */
async function startWith(path: string | null, host: StandInHost = standInHost({ files, cliFilePath: path })): Promise<Page> {
  opened = await openPage(browser, host)
  await waitForCalls(host, 'get_cli_file_path')
  // The host is asked before the shell is drawn: its keys work once it is.
  await opened.page.getByRole('button', { name: 'Open file' }).waitFor()
  return opened.page
}

describe('opening a file', () => {
  it('shows the header, the first rows and the toolbar counts of the command-line file', async () => {
    const page = await startWith(PEOPLE)
    await waitForRows(page)
    // One column per top-level column: lists and structs hold their whole values.
    expect(await headerKeys(page)).toEqual(['id', 'name', 'city', 'score', 'big', 'active', 'created', 'tags', 'point'])
    expect(await firstRowTexts(page)).toEqual([
      '1',
      '0',
      'name 000',
      '∅',
      '75',
      '-5',
      'true',
      '2024-01-31 12:00:00',
      '["t0", "u"]',
      '{x: 0, y: 0}',
    ])
    expect(await statsTexts(page)).toEqual(['300', 'rows', '9', 'cols'])
    await screenshot(page, 'grid-first-rows')
  })

  it('shows "Loading..." until the footer arrives, then the grid', async () => {
    const host = standInHost({ files, cliFilePath: PEOPLE })
    let held: Awaited<ReturnType<typeof holdCommand>> | undefined
    opened = await openPage(browser, host, undefined, undefined, async (page) => {
      held = await holdCommand(page, 'file_read_range')
    })
    const page = opened.page
    if (held === undefined) throw new Error('no hold')
    await held.reached
    await page.getByText('Loading...', { exact: true }).waitFor()
    expect(await page.locator(gridSelector).count()).toBe(0)
    await screenshot(page, 'grid-loading')
    held.release()
    await waitForRows(page)
    expect(await page.getByText('Loading...').count()).toBe(0)
  })

  it('shows a file with no rows as a header over an empty 32-pixel body', async () => {
    const page = await startWith(EMPTY)
    await page.locator('[data-column-key="c"]').waitFor()
    expect(await headerKeys(page)).toEqual(['a', 'b', 'c'])
    expect(await statsTexts(page)).toEqual(['0', 'rows', '3', 'cols'])
    const grid = await page.evaluate((selector) => {
      const grid = document.querySelector(selector)!
      const scroll = grid.querySelector(':scope > div')!
      const body = scroll.children[1] as HTMLElement
      return {
        rows: grid.getAttribute('aria-rowcount'),
        cols: grid.getAttribute('aria-colcount'),
        bodyHeight: body.getBoundingClientRect().height,
        drawnRows: document.querySelectorAll('[role="row"]').length,
      }
    }, gridSelector)
    expect(grid).toEqual({ rows: '0', cols: '3', bodyHeight: 32, drawnRows: 0 })
  })
})

describe('a file that fails to load', () => {
  it('shows a message naming the file in place of the grid, no statistics, and Close still works', async () => {
    const page = await startWith(null)
    await dropFiles(page, DROP_ZONE, [{ name: 'broken.parquet', bytes: [...Buffer.from('this is not a parquet file at all')] }])
    const message = page.getByText('parquet file invalid (footer != PAR1)', { exact: true })
    await message.waitFor()
    expect(await page.locator('[role="alert"]').innerText()).toBe(
      'Cannot open “broken.parquet”\nThis is not a Parquet file (it does not end with the Parquet marker “PAR1”).\nparquet file invalid (footer != PAR1)',
    )
    expect(await statsTexts(page)).toEqual([])
    expect(await page.locator(gridSelector).count()).toBe(0)
    await screenshot(page, 'grid-error')
    await button(page, 'Close file').click()
    await page.locator(DROP_ZONE).waitFor()
    expect(await message.count()).toBe(0)
  })
})

describe('toolbar statistics', () => {
  it('shows "1,234,567" rows and the column count, drops them at once for another file, then shows its counts', async () => {
    const host = standInHost({ files, cliFilePath: COUNTS, dialogReplies: [PEOPLE] })
    const page = await startWith(COUNTS, host)
    await waitForRows(page)
    expect(await statsTexts(page)).toEqual(['1,234,567', 'rows', '2', 'cols'])
    // The counts stand after the name and size, before Close.
    const order = await page.evaluate(() => {
      const stats = document.querySelector('[data-file-stats]')!
      return {
        before: stats.previousElementSibling?.textContent,
        next: stats.parentElement!.nextElementSibling?.getAttribute('aria-label'),
        dots: [...stats.children].filter((child) => child.textContent === '·').length,
      }
    })
    // A command-line file shows its size too: the badge stands just before the counts.
    expect(order).toEqual({ before: expect.stringMatching(/^\d+(\.\d)? [KMG]?B$/), next: 'Close file', dots: 2 })
    expect(await computedStyles(page, '[data-file-stats]', ['flex-shrink', 'gap', 'white-space', 'overflow'])).toEqual({
      'flex-shrink': '99999',
      gap: '6px',
      'white-space': 'nowrap',
      overflow: 'hidden',
    })
    await screenshot(page, 'grid-toolbar-statistics')

    const held = await holdCommand(page, 'file_read_range')
    await button(page, 'Open file').click()
    await held.reached
    // The new file's name shows while its footer is still on its way: the old counts are gone.
    await page.getByText('people.parquet', { exact: true }).waitFor()
    expect(await statsTexts(page)).toEqual([])
    held.release()
    await waitForRows(page)
    await page.waitForFunction(() => document.querySelector('[data-file-stats]') !== null)
    expect(await statsTexts(page)).toEqual(['300', 'rows', '9', 'cols'])
  })
})
