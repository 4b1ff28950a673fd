// Using the grid as a user does: sorting by header clicks and through the
// menu, filtering through the value list, grouping, moving and resizing
// columns, and moving the active cell with the keyboard.

import type { Browser, Page } from 'playwright-core'
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest'
import { ensurePageBuilt, launchChromium, screenshot, settle, type OpenedPage } from './harness'
import { fixtureWriter, PEOPLE_SQL, type FixtureWriter } from './gridFixtures'
import { activeCell, computedStyles, drawnRowIndices, gridSelector, headerKeys, rowTexts, waitForRows, openCliFile } from './gridView'

const PEOPLE = '/data/people.parquet'
const CITIES = ['Berlin', 'Lima', 'Oslo', 'Quito']
const ROWS = 300
/** The fixture's city of row i, as PEOPLE_SQL makes it. */
const cityOf = (i: number) => (i % 7 === 0 ? null : CITIES[i % 4]!)
const ids = [...Array(ROWS).keys()]

let browser: Browser
let opened: OpenedPage | undefined
let fixtures: FixtureWriter
let people: Uint8Array

beforeAll(async () => {
  fixtures = await fixtureWriter()
  people = await fixtures.write('people.parquet', PEOPLE_SQL)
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

async function openPeople(): Promise<Page> {
  opened = await openCliFile(browser, PEOPLE, people)
  return opened.page
}

const header = (page: Page, key: string) => page.locator(`[data-column-key="${key}"]`)
const sortMarker = (page: Page, key: string) => header(page, key).locator('[data-marker="sort"]')

/** Waits until the first drawn row shows `id` in its id cell. */
async function waitForFirstId(page: Page, id: number): Promise<void> {
  await page.waitForFunction((want) => {
    const row = document.querySelector('[role="row"][aria-rowindex="1"]')
    return row?.children[1]?.textContent === String(want)
  }, id)
}

async function openMenu(page: Page, key: string) {
  await header(page, key).click({ button: 'right' })
  const menu = page.locator(`[data-column-menu="${key}"]`)
  await menu.waitFor()
  return menu
}

describe('sorting', () => {
  it('sorts by a header click, shows priority 2 on a second column, and reverses on a second click', async () => {
    const page = await openPeople()
    await header(page, 'city').click()
    // Berlin first; row 0 has no city, so the first Berlin row is row 4.
    await waitForFirstId(page, 4)
    expect(await sortMarker(page, 'city').textContent()).toBe('↑')

    await header(page, 'score').click()
    // Within Berlin, the smallest score is the last Berlin row of the file.
    const lastBerlin = Math.max(...ids.filter((i) => cityOf(i) === 'Berlin'))
    await waitForFirstId(page, lastBerlin)
    expect(await sortMarker(page, 'score').textContent()).toBe('↑2')
    expect(await sortMarker(page, 'city').textContent()).toBe('↑')
    await screenshot(page, 'grid-sorted-two-columns')

    await header(page, 'city').click()
    // Descending puts rows without a city first; score still ascending within them.
    const lastNull = Math.max(...ids.filter((i) => cityOf(i) === null))
    await waitForFirstId(page, lastNull)
    expect(await sortMarker(page, 'city').textContent()).toBe('↓')
    // Row numbers give the place in the current order, not the file row.
    expect((await rowTexts(page, 2))?.slice(0, 2)).toEqual(['2', String(lastNull - 7)])
  })

  it('sorts through the column menu, which makes the column the last sort key', async () => {
    const page = await openPeople()
    await header(page, 'city').click()
    await waitForFirstId(page, 4)
    const menu = await openMenu(page, 'id')
    await menu.getByRole('menuitem', { name: 'Sort descending' }).click()
    expect(await menu.count()).toBe(0)
    // city ascending still decides first; id descending orders the Berlin rows.
    const lastBerlin = Math.max(...ids.filter((i) => cityOf(i) === 'Berlin'))
    await waitForFirstId(page, lastBerlin)
    expect(await sortMarker(page, 'id').textContent()).toBe('↓2')

    const again = await openMenu(page, 'city')
    await again.getByRole('menuitem', { name: /Sort descending/ }).click()
    // Now id is the primary key (descending) and city the second.
    await waitForFirstId(page, ROWS - 1)
    expect(await sortMarker(page, 'id').textContent()).toBe('↓')
    expect(await sortMarker(page, 'city').textContent()).toBe('↓2')

    const clear = await openMenu(page, 'id')
    await clear.getByRole('menuitem', { name: 'Clear sort' }).click()
    expect(await sortMarker(page, 'id').count()).toBe(0)
    // Only city descending remains: rows without a city first, in file order.
    await waitForFirstId(page, 0)
  })
})

describe('filtering through the value list', () => {
  it('keeps the checked values, and with none selected shows no rows', async () => {
    const page = await openPeople()
    let menu = await openMenu(page, 'city')
    await menu.getByRole('menuitem', { name: 'Filter by values...' }).click()
    const lines = menu.locator('[data-value-list] label')
    const names = menu.locator('[data-value-list] label > span:not([data-value-count])')
    await page.waitForFunction(() => document.querySelectorAll('[data-value-list] label').length === 5)
    expect(await names.allTextContents()).toEqual([...CITIES, '∅'])
    expect(await menu.locator('input[type="checkbox"]:checked').count()).toBe(5)

    await menu.getByPlaceholder('Search values...').fill('o')
    await page.waitForFunction(() => document.querySelectorAll('[data-value-list] label').length === 2)
    expect(await names.allTextContents()).toEqual(['Oslo', 'Quito'])
    await screenshot(page, 'grid-filter-panel')
    await menu.getByPlaceholder('Search values...').fill('')
    await menu.getByRole('button', { name: 'Select none' }).click()
    await lines.filter({ hasText: 'Lima' }).click()
    await menu.getByRole('button', { name: 'Apply filter' }).click()

    const limaRows = ids.filter((i) => cityOf(i) === 'Lima')
    await page.waitForFunction((count) => document.querySelector('[role="grid"]')?.getAttribute('aria-rowcount') === String(count), limaRows.length)
    await waitForFirstId(page, limaRows[0]!)
    expect((await rowTexts(page, 2))?.slice(0, 4)).toEqual(['2', String(limaRows[1]), `name ${String(limaRows[1]).padStart(3, '0')}`, 'Lima'])
    expect(await header(page, 'city').locator('[data-marker="filter"]').count()).toBe(1)

    menu = await openMenu(page, 'city')
    await menu.getByRole('menuitem', { name: 'Filter by values...' }).click()
    // The panel starts from the active filter: only Lima is checked.
    await page.waitForFunction(() => document.querySelectorAll('[data-value-list] input:checked').length === 1)
    await menu.getByRole('button', { name: 'Select none' }).click()
    await menu.getByRole('button', { name: 'Apply filter' }).click()
    await page.waitForFunction(() => document.querySelector('[role="grid"]')?.getAttribute('aria-rowcount') === '0')
    expect(await page.locator('[role="row"]').count()).toBe(0)
    // The header stays, so the filter can be cleared again.
    expect(await headerKeys(page)).toContain('city')
    await screenshot(page, 'grid-filtered-empty')

    menu = await openMenu(page, 'city')
    await menu.getByRole('menuitem', { name: 'Clear filter' }).click()
    await waitForFirstId(page, 0)
  })
})

describe('grouping', () => {
  it('groups by a column, expands a group and collapses it again', async () => {
    const page = await openPeople()
    const menu = await openMenu(page, 'city')
    await menu.getByRole('menuitem', { name: 'Group by this column' }).click()
    const groupRows = page.locator('[data-group-index]')
    await page.waitForFunction(() => document.querySelectorAll('[data-group-index]').length === 5)
    const count = (city: string | null) => ids.filter((i) => cityOf(i) === city).length
    // The column and the value as the grid shows it (∅ for null), then the count.
    const label = (city: string | null) => `▸city:${city ?? '∅'}— ${count(city)} rows`
    expect(await groupRows.allTextContents()).toEqual([...CITIES, null].map(label))
    expect(await page.locator('[role="row"][aria-rowindex]').count()).toBe(0)
    expect(await header(page, 'city').locator('[data-marker="group"]').textContent()).toBe('▦')

    await groupRows.filter({ hasText: 'Lima' }).click()
    const limaRows = ids.filter((i) => cityOf(i) === 'Lima')
    await page.waitForFunction(() => document.querySelector('[data-group-index="1"]')?.textContent?.startsWith('▾'))
    // Lima's rows follow its header. Their numbers are their places in the row order
    // (file order here, nothing being sorted), not their places under the header.
    await waitForRows(page, limaRows[0]! + 1)
    // 524 pixels for rows: 17 visible plus 10 overscan = 27 drawn, two of them headers.
    expect(await drawnRowIndices(page)).toEqual(limaRows.slice(0, 25).map((i) => i + 1))
    expect((await rowTexts(page, limaRows[1]! + 1))?.slice(0, 4)).toEqual(['6', '5', 'name 005', 'Lima'])
    await screenshot(page, 'grid-grouped-expanded')

    await groupRows.filter({ hasText: 'Lima' }).click()
    await page.waitForFunction(() => document.querySelector('[data-group-index="1"]')?.textContent?.startsWith('▸'))
    expect(await page.locator('[role="row"][aria-rowindex]').count()).toBe(0)
  })
})

describe('column layout', () => {
  it('moves a column dropped on the right half of another, cells included', async () => {
    const page = await openPeople()
    // Columns open at widths fitted to their content: the right half of city is at 80% of its width.
    const cityWidth = (await header(page, 'city').boundingBox())!.width
    await page.dragAndDrop('[data-column-key="id"]', '[data-column-key="city"]', { targetPosition: { x: Math.round(cityWidth * 0.8), y: 18 } })
    await page.waitForFunction(() => document.querySelector('[data-column-key]')?.getAttribute('data-column-key') === 'name')
    expect((await headerKeys(page)).slice(0, 4)).toEqual(['name', 'city', 'id', 'score'])
    expect((await rowTexts(page, 2))?.slice(0, 5)).toEqual(['2', 'name 001', 'Lima', '1', '74.75'])
    // The drag left no insert bar or end zone behind.
    expect(await page.locator('[data-insert-bar], [data-header-end-zone]').count()).toBe(0)
  })

  it('resizes a column by dragging its right edge, header and cells alike, never below 50 pixels', async () => {
    const page = await openPeople()
    const handle = header(page, 'name').locator('[role="separator"]')
    const opening = (await header(page, 'name').boundingBox())!.width
    const box = (await handle.boundingBox())!
    const x = box.x + box.width / 2
    const y = box.y + box.height / 2
    await page.mouse.move(x, y)
    await page.mouse.down()
    await page.mouse.move(x + 60, y, { steps: 4 })
    await page.mouse.up()
    await settle(page)
    const widths = () =>
      page.evaluate(() => ({
        header: document.querySelector('[data-column-key="name"]')!.getBoundingClientRect().width,
        cell: document.querySelector('[role="row"][aria-rowindex="1"] [aria-colindex="2"]')!.getBoundingClientRect().width,
      }))
    expect(await widths()).toEqual({ header: opening + 60, cell: opening + 60 })
    // The resize did not sort.
    expect(await sortMarker(page, 'name').count()).toBe(0)

    const wider = (await handle.boundingBox())!
    await page.mouse.move(wider.x + wider.width / 2, y)
    await page.mouse.down()
    await page.mouse.move(wider.x - 400, y, { steps: 4 })
    await page.mouse.up()
    await settle(page)
    expect(await widths()).toEqual({ header: 50, cell: 50 })
    // Its texts no longer fit and end in an ellipsis.
    const text = await page.evaluate(() => {
      const span = document.querySelector('[role="row"][aria-rowindex="1"] [aria-colindex="2"] span') as HTMLElement
      return { cut: span.scrollWidth > span.clientWidth, overflow: getComputedStyle(span).textOverflow }
    })
    expect(text).toEqual({ cut: true, overflow: 'ellipsis' })
    await screenshot(page, 'grid-narrow-column')
  })
})

describe('keyboard navigation', () => {
  it('moves the active cell with arrows and Tab, scrolls it into view, and keeps focus at the last cell', async () => {
    const page = await openPeople()
    await page.locator('[role="row"][aria-rowindex="2"] [aria-colindex="2"]').click()
    expect(await activeCell(page)).toEqual({ row: 2, col: 2, text: 'name 001' })
    expect(await page.evaluate(() => document.activeElement?.getAttribute('role'))).toBe('grid')
    expect(
      await computedStyles(page, '[aria-selected="true"]', ['outline-color', 'outline-style', 'outline-width', 'outline-offset', 'background-color']),
    ).toEqual({
      'outline-color': 'rgb(99, 102, 241)',
      'outline-style': 'solid',
      'outline-width': '2px',
      'outline-offset': '-2px',
      'background-color': 'rgb(238, 242, 255)',
    })
    await screenshot(page, 'grid-active-cell')

    await page.keyboard.press('ArrowDown')
    await page.keyboard.press('ArrowRight')
    expect(await activeCell(page)).toEqual({ row: 3, col: 3, text: 'Oslo' })
    await page.keyboard.press('Tab')
    expect(await activeCell(page)).toEqual({ row: 3, col: 4, text: '74.5' })
    await page.keyboard.press('PageDown')
    expect(await activeCell(page)).toMatchObject({ row: 23, col: 4 })

    // End: the last column, scrolled fully into view.
    await page.keyboard.press('End')
    const scrolled = await page.evaluate((selector) => {
      const scroll = document.querySelector(selector)!.querySelector(':scope > div') as HTMLElement
      const cell = document.querySelector('[aria-selected="true"]')!.getBoundingClientRect()
      const view = scroll.getBoundingClientRect()
      return { scrollLeft: scroll.scrollLeft, visible: cell.left >= view.left && cell.right <= view.left + scroll.clientWidth }
    }, gridSelector)
    expect(scrolled.scrollLeft).toBeGreaterThan(0)
    expect(scrolled.visible).toBe(true)

    await page.keyboard.press('Control+End')
    expect(await activeCell(page)).toMatchObject({ row: ROWS, col: 9 })
    await page.keyboard.press('Tab')
    expect(await activeCell(page)).toMatchObject({ row: ROWS, col: 9 })
    expect(await page.evaluate(() => document.activeElement?.getAttribute('role'))).toBe('grid')
    expect(await drawnRowIndices(page)).toContain(ROWS)

    await page.keyboard.press('Shift+Tab')
    expect(await activeCell(page)).toMatchObject({ row: ROWS, col: 8 })
    await page.keyboard.press('Control+Home')
    expect(await activeCell(page)).toEqual({ row: 1, col: 1, text: '0' })
    await page.keyboard.press('Escape')
    expect(await activeCell(page)).toBeNull()
  })

  it('steps over group headers, and Ctrl+End stops at the last data row above collapsed groups', async () => {
    const page = await openPeople()
    const menu = await openMenu(page, 'city')
    await menu.getByRole('menuitem', { name: 'Group by this column' }).click()
    await page.waitForFunction(() => document.querySelectorAll('[data-group-index]').length === 5)
    await page.locator('[data-group-index="0"]').click()
    const berlin = ids.filter((i) => cityOf(i) === 'Berlin')
    const berlinFirst = berlin[0]!
    const berlinLast = berlin[berlin.length - 1]!
    await waitForRows(page, berlinFirst + 1)

    // No active cell: ArrowDown lands on the first data row, past Berlin's header.
    await page.locator(gridSelector).focus()
    await page.keyboard.press('ArrowDown')
    expect(await activeCell(page)).toEqual({ row: berlinFirst + 1, col: 1, text: String(berlinFirst) })
    // The last display item is the collapsed null group: Ctrl+End takes Berlin's last row, its last column the point.
    await page.keyboard.press('Control+End')
    // Berlin's last rows are read when the key reaches them.
    await waitForRows(page, berlinLast + 1)
    expect(await activeCell(page)).toEqual({ row: berlinLast + 1, col: 9, text: `{x: ${berlinLast}, y: ${berlinLast * 10000000000}}` })
    expect(await rowTexts(page, berlinLast + 1).then((texts) => texts?.[1])).toBe(String(berlinLast))
    await page.keyboard.press('ArrowDown')
    expect(await activeCell(page)).toMatchObject({ row: berlinLast + 1, col: 9 })
    await page.keyboard.press('ArrowUp')
    expect(await activeCell(page)).toMatchObject({ row: berlin[berlin.length - 2]! + 1, col: 9 })
  })
})
