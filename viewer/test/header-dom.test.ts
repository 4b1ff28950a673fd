// Header cells, column layout and column menu in Chromium, on a header row
// wired as the grid view wires it (header-harness.tsx).

import { mkdirSync } from 'node:fs'
import { dirname, join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'
import { chromium, type Browser, type Page } from 'playwright-core'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { bundleHarness, settle as settleHarness } from './bundleHarness'

const here = dirname(fileURLToPath(import.meta.url))
const root = resolve(here, '../..')
const screenshots = join(root, 'build/screenshots')

let browser: Browser
let page: Page
let bundle: string

/** Pending tasks and two frames: events handled and renders landed. */
const settle = () => settleHarness(page)

async function freshPage(): Promise<void> {
  await page?.context().close()
  const context = await browser.newContext({ viewport: { width: 900, height: 600 } })
  page = await context.newPage()
  await page.setContent('<body style="margin:0"><div id="root"></div></body>')
  await page.addScriptTag({ content: bundle })
  await page.waitForFunction(() => window.headerHarness !== undefined)
}

const cell = (key: string) => page.locator(`[data-column-key="${key}"]`)
const order = () => page.evaluate(() => window.headerHarness.columns.map((c) => c.key))
const pipeline = () => page.evaluate(() => window.headerHarness.pipeline)
const widthOf = (key: string) => page.evaluate((k) => window.headerHarness.columns.find((c) => c.key === k)?.width, key)
const markers = (key: string) => cell(key).evaluate((el) => el.querySelector('span:nth-child(2)')?.textContent ?? '')
const insertBars = () =>
  page.evaluate(() =>
    [...document.querySelectorAll('[data-insert-bar]')].map((bar) => {
      const owner = bar.parentElement as HTMLElement
      return `${owner.dataset.columnKey ?? 'end'}:${(bar as HTMLElement).dataset.insertBar}`
    }),
  )
const menu = () => page.locator('[data-column-menu]')

async function box(key: string) {
  const b = await cell(key).boundingBox()
  if (b === null) throw new Error(`no box for ${key}`)
  return b
}

/** A native drag of `from`'s cell, held over (x, y); the caller moves on or releases. */
async function dragTo(from: string, x: number, y: number): Promise<void> {
  const start = await box(from)
  await page.mouse.move(start.x + 20, start.y + 18)
  await page.mouse.down()
  await page.mouse.move(start.x + 30, start.y + 18, { steps: 2 })
  await page.mouse.move(x, y, { steps: 4 })
  await settle()
  // A browser repeats dragover while the pointer rests; the first one over
  // the end zone can come before it is laid out.
  await page.mouse.move(x, y)
  await settle()
}

async function openMenu(key: string): Promise<void> {
  const b = await box(key)
  await page.mouse.click(b.x + 20, b.y + 18, { button: 'right' })
  await settle()
}

async function clickItem(label: string): Promise<void> {
  await menu().getByRole('menuitem', { name: label }).click()
  await settle()
}

beforeAll(async () => {
  bundle = await bundleHarness(join(here, 'header-harness.tsx'), 'headerHarness', 'production')
  browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  })
  mkdirSync(screenshots, { recursive: true })
})

afterAll(async () => {
  await browser?.close()
})

describe('header cells in a browser', () => {
  beforeAll(() => freshPage())

  it('sorts on clicks: arrow, second column numbered 2, then descending', async () => {
    await cell('alpha').click()
    await settle()
    expect(await markers('alpha')).toBe('↑')
    await cell('beta').click()
    await settle()
    expect(await markers('beta')).toBe('↑2')
    await cell('alpha').click()
    await settle()
    expect(await markers('alpha')).toBe('↓')
    expect((await pipeline()).sorts).toEqual([
      { column: 'alpha', direction: 'desc' },
      { column: 'beta', direction: 'asc' },
    ])
  })

  it('resizes by dragging the handle, down to 50 pixels, without sorting', async () => {
    const before = await pipeline()
    const b = await box('gamma')
    const edge = b.x + b.width - 3
    await page.mouse.move(edge, b.y + 18)
    await page.mouse.down()
    await page.mouse.move(edge + 60, b.y + 18, { steps: 3 })
    await settle()
    expect(await widthOf('gamma')).toBe(210)
    expect((await box('gamma')).width).toBe(210)
    await page.mouse.move(edge - 400, b.y + 18, { steps: 3 })
    await settle()
    expect(await widthOf('gamma')).toBe(50)
    await page.mouse.move(edge - 20, b.y + 18, { steps: 3 })
    await page.mouse.up()
    await settle()
    expect(await widthOf('gamma')).toBe(130)
    // Released: further movement no longer resizes.
    await page.mouse.move(edge + 100, b.y + 18)
    await settle()
    expect(await widthOf('gamma')).toBe(130)
    expect(await pipeline()).toEqual(before)
  })

  it('does not sort when a resize stopped at the floor is released inside the cell', async () => {
    const before = await pipeline()
    const resize = async (key: string, dx: number) => {
      const b = await box(key)
      const edge = b.x + b.width - 3
      await page.mouse.move(edge, b.y + 18)
      await page.mouse.down()
      await page.mouse.move(edge + dx, b.y + 18, { steps: 3 })
      await page.mouse.up()
      await settle()
      return b
    }
    const b = await resize('alpha', -127) // ends 20 pixels into a 50-pixel cell, off the handle
    expect(await widthOf('alpha')).toBe(50)
    expect((await page.evaluate(([x, y]) => document.elementFromPoint(x!, y!)?.closest('[data-column-key]')?.getAttribute('data-column-key'), [b.x + 20, b.y + 18]))).toBe('alpha')
    expect(await pipeline()).toEqual(before)
    await resize('alpha', 100)
    expect(await widthOf('alpha')).toBe(150)
  })

  it('moves a column dropped on the right half of another, showing both insert bars', async () => {
    const beta = await box('beta')
    await dragTo('alpha', beta.x + beta.width * 0.75, beta.y + 18)
    expect(await insertBars()).toEqual(['beta:right', 'gamma:left'])
    expect(await cell('alpha').evaluate((el) => getComputedStyle(el).opacity)).toBe('0.4')
    await page.locator('#header').screenshot({ path: join(screenshots, 'header-row-drag.png') })
    await page.mouse.up()
    await settle()
    expect(await order()).toEqual(['beta', 'alpha', 'gamma', 'a rather long column name'])
    expect(await insertBars()).toEqual([])
    expect(await page.locator('[data-header-end-zone]').count()).toBe(0)
  })

  it('removes the bars over the dragged column itself and changes nothing there', async () => {
    const alpha = await box('alpha')
    await dragTo('alpha', alpha.x + alpha.width - 10, alpha.y + 18)
    expect(await insertBars()).toEqual([])
    await page.mouse.up()
    await settle()
    expect(await order()).toEqual(['beta', 'alpha', 'gamma', 'a rather long column name'])
  })

  it('moves a column dropped on the end zone to the end', async () => {
    const last = await box('a rather long column name')
    await dragTo('beta', last.x + last.width + 16, last.y + 18)
    expect(await insertBars()).toEqual(['a rather long column name:right', 'end:left'])
    await page.mouse.up()
    await settle()
    expect(await order()).toEqual(['alpha', 'gamma', 'a rather long column name', 'beta'])
  })

  it('looks as styled with every marker', async () => {
    await page.evaluate(() =>
      window.headerHarness.setPipeline({
        sorts: [
          { column: 'gamma', direction: 'asc' },
          { column: 'alpha', direction: 'desc' },
        ],
        filters: [{ column: 'alpha', operator: 'in', value: ['x'] }],
        groups: [{ column: 'a rather long column name' }],
      }),
    )
    await settle()
    expect(await markers('alpha')).toBe('↓2')
    expect(await markers('gamma')).toBe('↑')
    await page.locator('#header').screenshot({ path: join(screenshots, 'header-row-markers.png') })
  })

  it('keeps the layout for an equal key list and starts over for another', async () => {
    const before = await page.evaluate(() => window.headerHarness.columns)
    expect(before.map((c) => c.width)).toContain(130)
    await page.evaluate(() => window.headerHarness.setKeys(['alpha', 'beta', 'gamma', 'a rather long column name']))
    await settle()
    expect(await page.evaluate(() => window.headerHarness.columns)).toEqual(before)
    await page.evaluate(() => window.headerHarness.setKeys(['alpha', 'beta', 'gamma']))
    await settle()
    expect(await page.evaluate(() => window.headerHarness.columns)).toEqual([
      { key: 'alpha', width: 150 },
      { key: 'beta', width: 150 },
      { key: 'gamma', width: 150 },
    ])
  })
})

describe('column menu in a browser', () => {
  beforeAll(() => freshPage())

  it('sorts from the menu, placing the column last, and closes', async () => {
    await cell('alpha').click()
    await cell('beta').click()
    await openMenu('alpha')
    await clickItem('Sort descending')
    expect(await menu().count()).toBe(0)
    expect((await pipeline()).sorts).toEqual([
      { column: 'beta', direction: 'asc' },
      { column: 'alpha', direction: 'desc' },
    ])
  })

  it('groups and ungroups from the menu', async () => {
    await openMenu('gamma')
    await clickItem('Group by this column')
    expect((await pipeline()).groups).toEqual([{ column: 'gamma' }])
    expect(await markers('gamma')).toBe('▦')
    await openMenu('gamma')
    await clickItem('Remove grouping')
    expect((await pipeline()).groups).toEqual([])
  })

  it('opens at the pointer, keeps 260 pixels at the right edge, and closes on Escape', async () => {
    await page.setViewportSize({ width: 700, height: 600 })
    await page.mouse.click(600, 18, { button: 'right' })
    await settle()
    expect(await menu().boundingBox()).toMatchObject({ x: 700 - 260, y: 18 })
    await page.keyboard.press('Escape')
    await settle()
    expect(await menu().count()).toBe(0)
    await page.setViewportSize({ width: 900, height: 600 })
  })

  it('closes on a press outside but not on one inside', async () => {
    await openMenu('beta')
    await menu().getByText('Sort', { exact: true }).click()
    await settle()
    expect(await menu().count()).toBe(1)
    await page.mouse.click(450, 500)
    await settle()
    expect(await menu().count()).toBe(0)
  })

  it('loads the values once, searches them, and applies "Select none" as an empty "one_of" list', async () => {
    await openMenu('gamma')
    await clickItem('Filter by values...')
    const list = menu().locator('[data-value-list]')
    expect(await list.innerText()).toBe('Loading values...')
    expect(await page.evaluate(() => document.activeElement?.getAttribute('placeholder'))).toBe('Search values...')
    await page.evaluate(() => window.headerHarness.deliverValues())
    await settle()
    const names = () => list.locator('label > span:not([data-value-count])').allInnerTexts()
    expect(await names()).toEqual(['7', '42', 'apple', 'banana', 'cherry', 'null', '∅'])
    expect(await list.locator('[data-value-count]').allInnerTexts()).toEqual(['1', '2', '30', '4', '1,200', '3', '5'])
    expect(await list.locator('input:checked').count()).toBe(7)
    expect(await menu().locator('[data-value-summary]').innerText()).toBe('7 values')

    await page.keyboard.type('AN')
    await settle()
    expect(await names()).toEqual(['banana'])
    expect(await menu().locator('[data-value-summary]').innerText()).toBe('1 of 7 values match')
    await clickItem('Filter by values...') // closing and reopening keeps values and search
    await clickItem('Filter by values...')
    expect(await names()).toEqual(['banana'])
    expect(await page.evaluate(() => window.headerHarness.loads)).toBe(1)

    // While searching, "Select none" unchecks only the values found.
    await menu().getByRole('button', { name: 'Select none' }).click()
    await menu().locator('input[type="text"]').fill('')
    await settle()
    expect(await names()).toHaveLength(7)
    expect(await list.locator('label:has(input:not(:checked)) > span:not([data-value-count])').allInnerTexts()).toEqual(['banana'])

    await menu().getByRole('button', { name: 'Select none' }).click()
    await menu().getByRole('button', { name: 'Apply filter' }).click()
    await settle()
    expect(await menu().count()).toBe(0)
    expect((await pipeline()).filters).toEqual([{ column: 'gamma', operator: 'one_of', value: [] }])
    expect(await cell('gamma').locator('[data-marker="filter"]').count()).toBe(1)
  })

  it('pre-checks a value filter\'s keys, applies a toggled line, and looks as styled', async () => {
    await page.evaluate(() => window.headerHarness.setPipeline({ sorts: [{ column: 'alpha', direction: 'asc' }], filters: [{ column: 'alpha', operator: 'one_of', value: ['apple', null] }], groups: [] }))
    await settle()
    await openMenu('alpha')
    await clickItem('Filter by values...')
    await page.evaluate(() => window.headerHarness.deliverValues())
    await settle()
    const list = menu().locator('[data-value-list]')
    expect(await list.locator('label:has(input:checked) > span:not([data-value-count])').allInnerTexts()).toEqual(['apple', '∅'])
    await list.locator('label', { hasText: 'cherry' }).click()
    await settle()
    const b = await menu().boundingBox()
    if (b === null) throw new Error('no menu')
    // Room around the menu for its shadow.
    await page.screenshot({ path: join(screenshots, 'column-menu-filter.png'), clip: { x: b.x - 16, y: b.y - 16, width: b.width + 32, height: b.height + 32 } })
    await menu().getByRole('button', { name: 'Apply filter' }).click()
    await settle()
    expect((await pipeline()).filters).toEqual([{ column: 'alpha', operator: 'one_of', value: ['apple', 'cherry', null] }])
  })

  it('clears the filter when everything is checked', async () => {
    await openMenu('alpha')
    await clickItem('Filter by values...')
    await page.evaluate(() => window.headerHarness.deliverValues())
    await settle()
    await menu().getByRole('button', { name: 'Select all' }).click()
    await menu().getByRole('button', { name: 'Apply filter' }).click()
    await settle()
    expect((await pipeline()).filters).toEqual([])
  })
})
