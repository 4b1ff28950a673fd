// The whole file, honestly: a value filter over every distinct value of a
// column (checked against DuckDB), true counts in the toolbar, the wheel by
// rows, long work shown and cancelled, the file named, and the grid keeping
// its bearings. One file of 100,002 rows: column v holds 100,000 distinct
// texts, a null and the text "null". One of 1,000,000 rows for a group of
// two thirds of them.

import type { Browser, Page } from 'playwright-core'
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest'
import { formatFileSize } from '../format'
import { button, ensurePageBuilt, launchChromium, openPage, screenshot, settle, shellView, standInHost, type OpenedPage, type StandInHost } from './harness'
import { fixtureWriter, type FixtureWriter } from './gridFixtures'
import { activeCell, drawnRowIndices, gridSelector, holdCommand, rowTexts, statsTexts, waitForRows } from './gridView'

const PATH = '/data/values.parquet'
const OTHER = '/data/other.parquet'
const FLAGS = '/data/flags.parquet'
const ROWS = 100_002
const VALUES_SQL = `
  SELECT
    i AS id,
    CASE WHEN i = 0 THEN NULL WHEN i = 1 THEN 'null' ELSE 'v' || (i * 7919 % 100000) END AS v,
    ['Berlin', 'Lima', 'Oslo', 'Quito'][(i % 4) + 1] AS city,
    (i * 37) % 1000 AS n
  FROM range(${ROWS}) t(i)`

let browser: Browser
let opened: OpenedPage | undefined
let fixtures: FixtureWriter
let values: Uint8Array
let other: Uint8Array
let flags: Uint8Array

beforeAll(async () => {
  fixtures = await fixtureWriter()
  // Row groups of 10,000 rows: the first rows shown need only the first, so a sort must read the others.
  values = await fixtures.write('values.parquet', VALUES_SQL, 'ROW_GROUP_SIZE 10000')
  other = await fixtures.write('other.parquet', 'SELECT i AS k FROM range(10) t(i)')
  flags = await fixtures.write('flags.parquet', 'SELECT i AS id, i % 3 = 0 AS flag FROM range(1000000) t(i)')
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

async function openValues(host: StandInHost = standInHost({ files: { [PATH]: values, [OTHER]: other }, cliFilePath: PATH })): Promise<Page> {
  opened = await openPage(browser, host)
  await waitForRows(opened.page)
  return opened.page
}

const menu = (page: Page) => page.locator('[role="menu"]')
const list = (page: Page) => menu(page).locator('[data-value-list]')
const lineNames = (page: Page) => list(page).locator('label > span:not([data-value-count])').allInnerTexts()

async function openValueList(page: Page, column: string): Promise<void> {
  await page.locator(`[data-column-key="${column}"]`).click({ button: 'right' })
  await menu(page).getByText('Filter by values...').click()
  await menu(page).locator('[data-value-summary]').waitFor()
}

async function search(page: Page, text: string): Promise<void> {
  await menu(page).locator('input[type="text"]').fill(text)
  await page.waitForFunction(() => !document.querySelector('[data-value-summary]')?.textContent?.includes('searched'))
  await settle(page)
}

/** The toolbar's row figure once no computation is under way. */
async function rowsFigure(page: Page): Promise<string> {
  await page.waitForFunction(() => document.querySelector('[data-work-progress]') === null)
  await settle(page)
  return (await statsTexts(page))[0] ?? ''
}

async function duckCount(where: string): Promise<number> {
  const rows = await fixtures.rows(`SELECT count(*)::INTEGER AS n FROM (${VALUES_SQL}) WHERE ${where}`)
  return rows[0]?.n as number
}

describe('value filters over the whole column', () => {
  it('lists all 100,002 values with counts, finds one far past the first 500, and unchecking it leaves every other row', async () => {
    const page = await openValues()
    await openValueList(page, 'v')
    expect(await menu(page).locator('[data-value-summary]').innerText()).toBe('100,002 values')
    // Only the lines on screen exist.
    expect(await list(page).locator('label').count()).toBeLessThan(20)

    // v77 is met far past the first 500 rows; v77, v770 … v779, v7700 … v7799 and v77000 … v77999 match.
    const met = await fixtures.rows(`SELECT min(id)::INTEGER AS at FROM (${VALUES_SQL}) WHERE v = 'v77'`)
    expect(met[0]?.at).toBeGreaterThan(500)
    await search(page, 'v77')
    expect(await menu(page).locator('[data-value-summary]').innerText()).toBe('1,111 of 100,002 values match')
    expect((await lineNames(page))[0]).toBe('v77')
    await list(page).locator('label').first().locator('input').uncheck()
    await search(page, '')
    await screenshot(page, 'value-filter-whole-column')
    await menu(page).getByRole('button', { name: 'Apply filter' }).click()
    const kept = await duckCount(`v IS DISTINCT FROM 'v77'`)
    expect(kept).toBe(ROWS - 1)
    expect(await rowsFigure(page)).toBe(`${kept.toLocaleString('en-US')} of 100,002`)
  })

  it('unchecks every value a search found, and reopened on that filter, checks one back: DuckDB\'s count each time', async () => {
    const page = await openValues()
    await openValueList(page, 'v')
    await search(page, 'v7')
    expect(await menu(page).locator('[data-value-summary]').innerText()).toBe('11,111 of 100,002 values match')
    await menu(page).getByRole('button', { name: 'Select none' }).click()
    expect(await list(page).locator('input:checked').count()).toBe(0)
    await menu(page).getByRole('button', { name: 'Apply filter' }).click()
    const without = await duckCount(`v IS NULL OR v NOT LIKE 'v7%'`)
    expect(await rowsFigure(page)).toBe(`${without.toLocaleString('en-US')} of 100,002`)

    // The filter's 11,111 keys start unchecked; v77 checked again.
    await openValueList(page, 'v')
    await search(page, 'v77')
    expect(await list(page).locator('input:checked').count()).toBe(0)
    await list(page).locator('label').first().locator('input').check()
    expect(await lineNames(page).then((names) => names.slice(0, 2))).toEqual(['v77', 'v770'])
    expect(await list(page).locator('input').evaluateAll((boxes) => boxes.slice(0, 2).map((box) => (box as HTMLInputElement).checked))).toEqual([true, false])
    await menu(page).getByRole('button', { name: 'Apply filter' }).click()
    const withOne = await duckCount(`v IS NULL OR v NOT LIKE 'v7%' OR v = 'v77'`)
    expect(await rowsFigure(page)).toBe(`${withOne.toLocaleString('en-US')} of 100,002`)
  })

  it('keeps a text "null" and a real null apart: unchecking the null keeps the text', async () => {
    const page = await openValues()
    await openValueList(page, 'v')
    // Only the text holds "null"; the real null reads ∅, last in the list.
    await search(page, 'null')
    expect(await lineNames(page)).toEqual(['null'])
    await search(page, '∅')
    expect(await lineNames(page)).toEqual(['∅'])
    await list(page).locator('label').first().locator('input').uncheck()
    await menu(page).getByRole('button', { name: 'Apply filter' }).click()
    const kept = await duckCount('v IS NOT NULL')
    expect(await rowsFigure(page)).toBe(`${kept.toLocaleString('en-US')} of 100,002`)
    await screenshot(page, 'toolbar-filtered-count')
  })

  it('orders numbers as numbers, with their counts, and scrolls the long list by lines', async () => {
    const page = await openValues()
    const errors: string[] = []
    page.on('pageerror', (error) => errors.push(error.message))
    await openValueList(page, 'n')
    expect(await menu(page).locator('[data-value-summary]').innerText()).toBe('1,000 values')
    expect((await lineNames(page)).slice(0, 3)).toEqual(['0', '1', '2'])
    const counts = await fixtures.rows(`SELECT count(*)::INTEGER AS c FROM (${VALUES_SQL}) WHERE n = 0`)
    expect((await list(page).locator('[data-value-count]').allInnerTexts())[0]).toBe(String(counts[0]?.c))
    await list(page).hover()
    // Ten lines' height of wheel: the list may scroll smoothly, so the test waits for it to arrive.
    await page.mouse.wheel(0, 24 * 10)
    await page.waitForFunction(() => {
      const list = document.querySelector('[data-value-list] > div') as HTMLElement
      return list.scrollTop === 240
    })
    await settle(page)
    expect((await lineNames(page))[0]).toBe('10')
    // 64-bit integers among the values: nothing in the page fails on them.
    expect(errors).toEqual([])
  })
})

describe('the grid over 100,002 rows', () => {
  it('moves a few rows per wheel notch though the scroll range is scaled', async () => {
    const page = await openValues()
    await page.locator(gridSelector).hover()
    const first = () => page.$eval('[role="row"][aria-rowindex]', () => {
      const rows = [...document.querySelectorAll('[role="row"][aria-rowindex]')]
      const scroll = document.querySelector('[role="grid"] > div') as HTMLElement
      const top = scroll.getBoundingClientRect().top + 36
      return Number(rows.find((row) => row.getBoundingClientRect().top >= top - 0.5)?.getAttribute('aria-rowindex'))
    })
    expect(await first()).toBe(1)
    for (let notch = 0; notch < 10; notch++) await page.mouse.wheel(0, 100)
    await settle(page)
    expect(await first()).toBe(32)
  })

  it('shows a sort that takes long, and Escape cancels it back to the rows as they were', async () => {
    const page = await openValues()
    const held = await holdCommand(page, 'file_read_range')
    await page.locator('[data-column-key="n"]').click()
    await held.reached
    const progress = page.locator('[data-work-progress]')
    await progress.waitFor()
    expect(await progress.innerText()).toMatch(/^Reading “n”…\s+0%\s+Cancel$/)
    await screenshot(page, 'work-progress')
    await page.keyboard.press('Escape')
    await settle(page)
    expect(await progress.count()).toBe(0)
    expect(await page.locator('[data-column-key="n"] [data-marker="sort"]').count()).toBe(0)
    held.release()
    await waitForRows(page)
    expect(await page.locator('[role="row"][aria-rowindex="1"] [role="gridcell"]').first().innerText()).toBe('0')
  })

  it('keeps the row numbers in place sideways, and Home brings the first column back', async () => {
    const page = await openValues()
    await page.setViewportSize({ width: 420, height: 600 })
    await settle(page)
    const scroll = page.locator(`${gridSelector} > div`).first()
    await scroll.evaluate((el) => (el.scrollLeft = 300))
    await settle(page)
    const lefts = await page.evaluate(() => ({
      grid: document.querySelector('[role="grid"]')!.getBoundingClientRect().left,
      number: document.querySelector('[role="row"][aria-rowindex] > div')!.getBoundingClientRect().left,
      header: document.querySelector('[role="grid"] > div > div > div')!.getBoundingClientRect().left,
    }))
    expect(lefts.number).toBe(lefts.grid)
    expect(lefts.header).toBe(lefts.grid)
    // Scrolled down too, the rows' numbers pass under the header, not over it.
    await scroll.evaluate((el) => (el.scrollTop = 200))
    await settle(page)
    expect(await page.evaluate(() => document.elementFromPoint(10, 40 + 18)?.closest('[role="row"]'))).toBeNull()
    await screenshot(page, 'sticky-row-numbers')
    // The grid has the keys from the start: no click needed.
    expect(await page.evaluate(() => document.activeElement?.getAttribute('role'))).toBe('grid')
    await page.keyboard.press('Control+Home')
    await settle(page)
    expect(await scroll.evaluate((el) => el.scrollLeft)).toBe(0)
    expect(await activeCell(page)).toMatchObject({ row: 1, col: 1 })
  })

  it('names the grouping column and shows counts with separators', async () => {
    const page = await openValues()
    await page.locator('[data-column-key="city"]').click({ button: 'right' })
    await menu(page).getByText('Group by this column').click()
    await page.locator('[data-group-index="0"]').waitFor()
    expect(await page.locator('[data-group-index]').allInnerTexts()).toEqual([
      '▸\ncity:\nBerlin\n— 25,001 rows',
      '▸\ncity:\nLima\n— 25,001 rows',
      '▸\ncity:\nOslo\n— 25,000 rows',
      '▸\ncity:\nQuito\n— 25,000 rows',
    ])
    await screenshot(page, 'group-headers')
  })
})

describe('a group of 666,666 rows', () => {
  it('expands at once, its first row under its header and its last row reached by Ctrl+End, numbered by file order', async () => {
    const page = await openValues(standInHost({ files: { [FLAGS]: flags }, cliFilePath: FLAGS }))
    await page.locator('[data-column-key="flag"]').click({ button: 'right' })
    await menu(page).getByText('Group by this column').click()
    await page.locator('[data-group-index="1"]').waitFor()
    expect(await page.locator('[data-group-index]').allInnerTexts()).toEqual(['▸\nflag:\nfalse\n— 666,666 rows', '▸\nflag:\ntrue\n— 333,334 rows'])
    await page.locator('[data-group-index="0"]').click()
    // File rows 1, 2, 4, 5 … under the header, numbered by their places in file order.
    await waitForRows(page, 2)
    expect(await drawnRowIndices(page).then((rows) => rows.slice(0, 4))).toEqual([2, 3, 5, 6])
    expect(await rowTexts(page, 2)).toEqual(['2', '1', 'false'])
    await page.locator('[role="row"][aria-rowindex="2"] [role="gridcell"]').first().click()
    // The last line is the collapsed group's header: the active cell stops on the row above it.
    await page.keyboard.press('Control+End')
    await waitForRows(page, 999_999)
    expect(await activeCell(page)).toMatchObject({ row: 999_999, col: 2, text: 'false' })
    expect(await rowTexts(page, 999_999)).toEqual(['999999', '999998', 'false'])
    expect(await page.locator('[data-group-index="1"]').innerText()).toBe('▸\nflag:\ntrue\n— 333,334 rows')
    await screenshot(page, 'large-group-end')
  })
})

describe('the file named, the keys and the active cell following it', () => {
  it('names a command-line file with its size in the toolbar and the title, and opens the next one focused and fresh', async () => {
    const host = standInHost({ files: { [PATH]: values, [OTHER]: other }, cliFilePath: PATH, dialogReplies: [OTHER] })
    const page = await openValues(host)
    expect(await shellView(page)).toEqual({ dropZone: false, closeButton: true, name: 'values.parquet', size: formatFileSize(values.length) })
    expect(await page.title()).toBe('values.parquet — Tabrix')
    expect(await rowsFigure(page)).toBe('100,002')
    await page.keyboard.press('ArrowDown')
    await page.keyboard.press('ArrowDown')
    expect(await activeCell(page)).toMatchObject({ row: 2, col: 1 })

    await page.keyboard.press('Control+o')
    await page.waitForFunction(() => document.title === 'other.parquet — Tabrix')
    await waitForRows(page)
    expect(await shellView(page)).toEqual({ dropZone: false, closeButton: true, name: 'other.parquet', size: formatFileSize(other.length) })
    expect(await activeCell(page)).toBeNull()
    expect(await page.evaluate(() => document.activeElement?.getAttribute('role'))).toBe('grid')
    await page.keyboard.press('ArrowDown')
    expect(await activeCell(page)).toMatchObject({ row: 1, col: 1, text: '0' })

    await button(page, 'Close file').click()
    expect(await page.title()).toBe('Tabrix')
  })

  it('closes the About box on Escape', async () => {
    const page = await openValues()
    await button(page, 'About Tabrix').click()
    expect(await page.locator('[data-about-popover]').count()).toBe(1)
    await page.keyboard.press('Escape')
    expect(await page.locator('[data-about-popover]').count()).toBe(0)
  })
})
