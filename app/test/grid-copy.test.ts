// Selecting cells and taking their values, as a user does in the page:
// Shift+arrows, Shift+click, drag, row numbers, Ctrl+click on a header and
// Ctrl+A; Ctrl+C and the cell menu's copy forms (the text is read where it
// reaches the host); the value inspector and the row view; column fitting.

import { createHash } from 'node:crypto'
import type { Browser, Page } from 'playwright-core'
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest'
import { callsOf, ensurePageBuilt, launchChromium, screenshot, settle, waitForCalls, type OpenedPage } from './harness'
import { fixtureWriter, type FixtureWriter } from './gridFixtures'
import { activeCell, holdCommand, openCliFile, waitForRows } from './gridView'

/** Four rows of mixed kinds, with a null row, texts holding a tab, a line break and quotes, and nested values. */
const TYPED_SQL = `
  SELECT * FROM (VALUES
    (1::INTEGER, 'plain', 12.50::DECIMAL(38,2), 9007199254740993::BIGINT, DATE '2024-02-29',
     {'seen': [DATE '2024-01-01', DATE '2024-01-02'], 'ok': true}),
    (2, 'tab' || chr(9) || 'and' || chr(10) || 'line', -0.05, -1, DATE '1970-01-01', {'seen': [], 'ok': false}),
    (3, NULL, NULL, NULL, NULL, NULL),
    (4, 'say "hi"', 0.00, 0, DATE '2000-12-31', {'seen': [NULL], 'ok': NULL})
  ) t(id, txt, dec, big, day, visit)`

const TYPED = '/data/typed.parquet'
const MANY = '/data/many.parquet'
const KINDS = '/data/kinds.parquet'
const WIDE = '/data/wide.parquet'
const MANY_ROWS = 20000

const md5 = (text: string) => createHash('md5').update(text).digest('hex')

let browser: Browser
let opened: OpenedPage | undefined
let fixtures: FixtureWriter
let typed: Uint8Array
let many: Uint8Array
let kinds: Uint8Array

beforeAll(async () => {
  fixtures = await fixtureWriter()
  typed = await fixtures.write('typed.parquet', TYPED_SQL)
  // Hashes make the file too large to be read whole when it opens: the copy has rows left to read.
  many = await fixtures.write('many.parquet', `SELECT i::INTEGER AS id, md5(i::VARCHAR) || md5((i + 1)::VARCHAR) AS hash FROM range(${MANY_ROWS}) t(i)`)
  kinds = await fixtures.write(
    'kinds.parquet',
    `SELECT * FROM (VALUES
      ('\\x68\\x69'::BLOB, MAP {'k 1': 1, 'k2': 2}, [1, NULL, 3], TIMESTAMP_NS '2024-02-29 13:45:30.123456789'),
      ('\\x00\\xFF'::BLOB, MAP {'a': 0}, [], NULL)
    ) t(bin, tags, nums, seen_at)`,
  )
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

async function open(path: string, bytes: Uint8Array): Promise<Page> {
  opened = await openCliFile(browser, path, bytes)
  return opened.page
}

const cell = (page: Page, row: number, col: number) =>
  page.locator(`[role="row"][aria-rowindex="${row}"] [role="gridcell"][aria-colindex="${col}"]`)
const header = (page: Page, key: string) => page.locator(`[data-column-key="${key}"]`)

/** The text of the `n`th copy that reached the host (1-based). */
async function copied(n: number): Promise<string> {
  const host = opened!.host
  await waitForCalls(host, 'clipboard_set_text', n)
  return String(callsOf(host, 'clipboard_set_text')[n - 1]!.args.text)
}

describe('selecting and copying', () => {
  it('extends with Shift+arrows and copies the range as tab-separated text', async () => {
    const page = await open(TYPED, typed)
    await cell(page, 1, 2).click()
    await page.keyboard.press('Shift+ArrowDown')
    await page.keyboard.press('Shift+ArrowDown')
    await page.keyboard.press('Shift+ArrowRight')
    await page.keyboard.press('Control+c')
    expect(await copied(1)).toBe('plain\t12.50\n"tab\tand\nline"\t-0.05\n∅\t∅')
    // The active cell stays where the selection started.
    expect(await activeCell(page)).toMatchObject({ row: 1, col: 2 })
    await screenshot(page, 'grid-selection-keys')
    // A plain move drops the selection: one cell is copied again.
    await page.keyboard.press('ArrowDown')
    await page.keyboard.press('Control+c')
    expect(await copied(2)).toBe('"tab\tand\nline"')
  })

  it('selects by Shift+click and copies with the header row (Ctrl+Shift+C)', async () => {
    const page = await open(TYPED, typed)
    await cell(page, 2, 1).click()
    await cell(page, 4, 3).click({ modifiers: ['Shift'] })
    expect(await activeCell(page)).toMatchObject({ row: 2, col: 1 })
    await page.keyboard.press('Control+Shift+C')
    expect(await copied(1)).toBe('id\ttxt\tdec\n2\t"tab\tand\nline"\t-0.05\n3\t∅\t∅\n4\t"say ""hi"""\t0.00')
  })

  it('selects by dragging over cells and draws the range', async () => {
    const page = await open(TYPED, typed)
    const from = await cell(page, 1, 4).boundingBox()
    const to = await cell(page, 3, 5).boundingBox()
    await page.mouse.move(from!.x + 10, from!.y + 10)
    await page.mouse.down()
    await page.mouse.move(to!.x + 10, to!.y + 10, { steps: 5 })
    await page.mouse.up()
    const overlay = await page.locator('[data-selection]').boundingBox()
    expect(overlay).not.toBeNull()
    expect(Math.round(overlay!.height)).toBe(3 * 32)
    await page.keyboard.press('Control+c')
    expect(await copied(1)).toBe('9007199254740993\t2024-02-29\n-1\t1970-01-01\n∅\t∅')
  })

  it('selects a row by its number and a column by Ctrl+click on its header; a plain header click still sorts', async () => {
    const page = await open(TYPED, typed)
    await page.locator('[role="row"][aria-rowindex="4"] .tabrix-row-number').click()
    await page.keyboard.press('Control+c')
    expect(await copied(1)).toBe('4\t"say ""hi"""\t0.00\t0\t2000-12-31\t{seen: [null], ok: null}')

    await header(page, 'dec').click({ modifiers: ['Control'] })
    expect(await page.locator('[data-column-key="dec"] [data-marker="sort"]').count()).toBe(0)
    await page.keyboard.press('Control+c')
    expect(await copied(2)).toBe('12.50\n-0.05\n∅\n0.00')

    await header(page, 'id').click()
    await page.locator('[data-column-key="id"] [data-marker="sort"]').waitFor()
  })

  it('selects everything with Ctrl+A', async () => {
    const page = await open(TYPED, typed)
    await cell(page, 1, 1).click()
    await page.keyboard.press('Control+a')
    await page.keyboard.press('Control+c')
    expect((await copied(1)).split('\n')).toEqual([
      '1\tplain\t12.50\t9007199254740993\t2024-02-29\t{seen: [2024-01-01, 2024-01-02], ok: true}',
      '2\t"tab\tand',
      'line"\t-0.05\t-1\t1970-01-01\t{seen: [], ok: false}',
      '3\t∅\t∅\t∅\t∅\t∅',
      '4\t"say ""hi"""\t0.00\t0\t2000-12-31\t{seen: [null], ok: null}',
    ])
  })

  it('offers CSV, JSON and the column name in the cell menu', async () => {
    const page = await open(TYPED, typed)
    await cell(page, 1, 2).click()
    await cell(page, 3, 3).click({ modifiers: ['Shift'] })
    const menuItem = async (name: string) => {
      await cell(page, 2, 2).click({ button: 'right' })
      await page.locator('[data-cell-menu]').getByRole('menuitem', { name }).click()
    }
    await menuItem('Copy as CSV')
    expect(await copied(1)).toBe('txt,dec\r\nplain,12.50\r\n"tab\tand\nline",-0.05\r\n,\r\n')
    await menuItem('Copy as JSON')
    expect(JSON.parse(await copied(2))).toEqual([
      { txt: 'plain', dec: '12.50' },
      { txt: 'tab\tand\nline', dec: '-0.05' },
      { txt: null, dec: null },
    ])
    await menuItem('Copy column name')
    expect(await copied(3)).toBe('txt')
    await screenshot(page, 'grid-cell-menu-after')
    // A right-click outside the selection moves the active cell there and copies that cell.
    await cell(page, 1, 6).click({ button: 'right' })
    await page.locator('[data-cell-menu]').getByRole('menuitem', { name: 'Copy', exact: true }).click()
    expect(await copied(4)).toBe('{seen: [2024-01-01, 2024-01-02], ok: true}')
  })

  it('copies JSON typed: numbers, exact decimals and 64-bit integers as text, dates as text, structs as objects', async () => {
    const page = await open(TYPED, typed)
    await cell(page, 1, 1).click()
    await cell(page, 1, 6).click({ modifiers: ['Shift'] })
    await cell(page, 1, 1).click({ button: 'right' })
    await page.locator('[data-cell-menu]').getByRole('menuitem', { name: 'Copy as JSON' }).click()
    expect(JSON.parse(await copied(1))).toEqual([
      { id: 1, txt: 'plain', dec: '12.50', big: '9007199254740993', day: '2024-02-29', visit: { seen: ['2024-01-01', '2024-01-02'], ok: true } },
    ])
  })

  it('reads rows not loaded yet, showing progress, and copies them all', async () => {
    const page = await open(MANY, many)
    await cell(page, 1, 1).click()
    await page.keyboard.press('Control+a')
    const held = await holdCommand(page, 'file_read_range')
    await page.keyboard.press('Control+c')
    await held.reached
    await page.locator('[data-copy-status="reading"]').waitFor()
    await screenshot(page, 'grid-copy-progress')
    // Escape cancels a copy under way; Ctrl+C starts it again.
    await page.keyboard.press('Escape')
    await page.locator('[data-copy-status]').waitFor({ state: 'detached' })
    await page.keyboard.press('Control+c')
    await page.locator('[data-copy-status="reading"]').waitFor()
    held.release()
    const lines = (await copied(1)).split('\n')
    expect(lines.length).toBe(MANY_ROWS)
    expect(lines.every((line, i) => line === `${i}\t${md5(String(i))}${md5(String(i + 1))}`)).toBe(true)
    // The cancelled copy wrote nothing.
    expect(callsOf(opened!.host, 'clipboard_set_text')).toHaveLength(1)
  })

  it('keeps a selection drawn while scrolling far from where it started', async () => {
    const page = await open(MANY, many)
    await cell(page, 2, 1).click()
    await cell(page, 3, 2).click({ modifiers: ['Shift'] })
    await page.keyboard.press('Control+a')
    // Held in display positions: far down, the drawn rows are still covered, with no top edge.
    await page.locator('[role="grid"] [role="row"]').first().evaluate((row) => {
      let el: HTMLElement | null = row.parentElement
      while (el !== null && el.scrollHeight <= el.clientHeight) el = el.parentElement
      if (el !== null) el.scrollTop = 320_000
    })
    await waitForRows(page, 10_001)
    const overlay = page.locator('[data-selection]')
    expect((await overlay.boundingBox())!.height).toBeGreaterThan(10 * 32)
    expect(await overlay.evaluate((el) => getComputedStyle(el).borderTopStyle)).toBe('none')
    await screenshot(page, 'grid-selection-scrolled')
  })

  it('tells the user instead of copying past 1,000,000 cells', async () => {
    const wide = await fixtures.write('wide.parquet', 'SELECT i AS a, i AS b, i AS c, i AS d, i AS e FROM range(200001) t(i)')
    const page = await open(WIDE, wide)
    await cell(page, 1, 1).click()
    await page.keyboard.press('Control+a')
    await page.keyboard.press('Control+c')
    const alert = page.locator('[data-copy-status="error"]')
    await alert.waitFor()
    expect(await alert.textContent()).toContain('1,000,005 cells')
    expect(callsOf(opened!.host, 'clipboard_set_text')).toHaveLength(0)
    await screenshot(page, 'grid-copy-limit')
  })
})

const panel = (page: Page) => page.locator('[aria-label="Value inspector"]')

describe('the value inspector', () => {
  it('opens with Enter on a nested value as a tree, copies a path, follows the active cell and closes with Escape', async () => {
    const page = await open(TYPED, typed)
    await cell(page, 1, 6).click()
    await page.keyboard.press('Enter')
    await panel(page).waitFor()
    expect(await panel(page).locator('[data-inspector-type]').textContent()).toBe('STRUCT<seen: LIST<DATE>, ok: BOOLEAN>')
    const paths = await panel(page).locator('[role="treeitem"]').evaluateAll((items) => items.map((item) => item.getAttribute('data-path')))
    expect(paths).toEqual(['visit', 'visit.seen', 'visit.seen[0]', 'visit.seen[1]', 'visit.ok'])
    await panel(page).locator('[data-path="visit.seen[0]"] > div').click()
    await panel(page).getByRole('button', { name: 'Copy path' }).click()
    expect(await copied(1)).toBe('visit.seen[0]')
    await panel(page).getByRole('button', { name: 'Copy value' }).click()
    expect(await copied(2)).toBe('2024-01-01')
    // The panel sits beside the grid, never over the active cell.
    const panelBox = await panel(page).boundingBox()
    const cellBox = await cell(page, 1, 6).boundingBox()
    expect(cellBox!.x + cellBox!.width).toBeLessThanOrEqual(panelBox!.x + 1)
    await screenshot(page, 'inspector-tree')

    await page.locator('[role="grid"]').focus()
    await page.keyboard.press('ArrowLeft')
    await expect.poll(() => panel(page).locator('[data-inspector-type]').textContent()).toBe('DATE')
    expect(await panel(page).locator('[data-inspector-text]').textContent()).toBe('2024-02-29')
    await page.keyboard.press('Escape')
    await panel(page).waitFor({ state: 'detached' })
  })

  it.each([
    ['long text with tabs and line breaks, wrapped, with its length', 2, 2, 'text', 'tab\tand\nline', '12 characters'],
    ['an exact decimal with its type', 1, 3, 'scalar', '12.50', null],
    ['a 64-bit integer past a double', 1, 4, 'scalar', '9007199254740993', null],
  ])('shows %s', async (_, row, col, kind, text, meta) => {
    const page = await open(TYPED, typed)
    await cell(page, row, col).dblclick()
    await panel(page).waitFor()
    expect(await panel(page).locator('[data-inspector-body]').getAttribute('data-inspector-body')).toBe(kind)
    expect(await panel(page).locator('[data-inspector-text]').textContent()).toBe(text)
    if (meta !== null) expect(await panel(page).locator('[data-inspector-meta]').textContent()).toBe(meta)
  })

  it.each([
    // Byte strings that are valid UTF-8 arrive as text (the reader tells them apart by value).
    ['byte-string text as text', 1, 'text', null, 'hi'],
    ['bytes that are not text as hex only', 2, 'bytes', '0x00FF', null],
  ])('shows %s', async (_, row, kind, hex, text) => {
    const page = await open(KINDS, kinds)
    await cell(page, row, 1).dblclick()
    await panel(page).waitFor()
    expect(await panel(page).locator('[data-inspector-body]').getAttribute('data-inspector-body')).toBe(kind)
    if (hex !== null) expect(await panel(page).locator('[data-inspector-hex]').textContent()).toBe(hex)
    expect(await panel(page).locator('[data-inspector-text]').count()).toBe(text === null ? 0 : 1)
    if (text !== null) expect(await panel(page).locator('[data-inspector-text]').textContent()).toBe(text)
  })

  it('shows maps and lists as trees keyed by their keys and places, and timestamps to their unit with their type', async () => {
    const page = await open(KINDS, kinds)
    const nodes = () =>
      panel(page)
        .locator('[role="treeitem"]')
        .evaluateAll((items) => items.map((item) => `${item.getAttribute('data-path')} ${item.querySelector('[data-node-value]')?.textContent}`))
    await cell(page, 1, 2).dblclick()
    await panel(page).waitFor()
    await expect.poll(nodes).toEqual(['tags {2}', 'tags["k 1"] 1', 'tags["k2"] 2'])
    await page.keyboard.press('ArrowRight')
    await expect.poll(nodes).toEqual(['nums [3]', 'nums[0] 1', 'nums[1] null', 'nums[2] 3'])
    await page.keyboard.press('ArrowRight')
    await expect.poll(() => panel(page).locator('[data-inspector-text]').textContent()).toBe('2024-02-29 13:45:30.123456789')
    expect(await panel(page).locator('[data-inspector-type]').textContent()).toBe('TIMESTAMP(ns)')
    await screenshot(page, 'inspector-timestamp')
  })

  it('shows the active row as column name → value in the row view', async () => {
    const page = await open(TYPED, typed)
    await cell(page, 4, 2).click()
    await page.keyboard.press('Enter')
    await panel(page).getByRole('button', { name: 'Row' }).click()
    const items = await panel(page)
      .locator('[data-row-view-column]')
      .evaluateAll((rows) => rows.map((row) => [...row.children].map((c) => c.textContent).join(' = ')))
    expect(items).toEqual(['id = 4', 'txt = say "hi"', 'dec = 0.00', 'big = 0', 'day = 2000-12-31', 'visit = {seen: [null], ok: null}'])
    await screenshot(page, 'inspector-row-view')
    await panel(page).locator('[data-row-view-column="day"]').click()
    expect(await activeCell(page)).toMatchObject({ row: 4, col: 5 })
  })
})

describe('column widths', () => {
  it('opens columns at widths from their content, shows types under names, and fits a column on a double-click of its edge', async () => {
    const long = await fixtures.write('long.parquet', `SELECT i::INTEGER AS n, repeat('word ', 5 + i) AS words FROM range(40) t(i)`)
    const page = await open('/data/long.parquet', long)
    await waitForRows(page)
    const widthOf = (key: string) => header(page, key).evaluate((el) => el.getBoundingClientRect().width)
    expect(await header(page, 'words').locator('[data-column-type]').textContent()).toBe('STRING')
    expect(await header(page, 'n').locator('[data-column-type]').textContent()).toBe('INT32')
    expect(await widthOf('n')).toBeLessThan(120)
    const opening = await widthOf('words')
    expect(opening).toBeGreaterThan(150)
    // Narrowed by hand, then fitted back to the widest drawn value, at most 600 px.
    const handle = header(page, 'words').locator('[data-resize-handle]')
    expect((await handle.boundingBox())!.width).toBeGreaterThanOrEqual(8)
    const box = (await handle.boundingBox())!
    await page.mouse.move(box.x + 4, box.y + 10)
    await page.mouse.down()
    await page.mouse.move(box.x - 200, box.y + 10, { steps: 4 })
    await page.mouse.up()
    expect(await widthOf('words')).toBeLessThan(opening)
    await handle.dblclick()
    await settle(page)
    const fitted = await widthOf('words')
    expect(fitted).toBeGreaterThan(opening)
    expect(fitted).toBeLessThanOrEqual(600)
    await screenshot(page, 'columns-fitted')
  })
})
