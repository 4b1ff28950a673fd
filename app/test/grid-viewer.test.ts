// The table viewer on its own test page, with the inputs the shell never
// passes: no source, bytes, a column list, a URL, class names and styles,
// and the metadata reports. Also checks the grid's look against its design.

import { rmSync } from 'node:fs'
import type { Browser, Page } from 'playwright-core'
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest'
import { buildTestPage, launchChromium, openPage, screenshot, settle, standInHost, type OpenedPage } from './harness'
import { fixtureWriter, PEOPLE_SQL, type FixtureWriter } from './gridFixtures'
import { computedStyles, firstRowTexts, gridSelector, headerKeys, waitForRows } from './gridView'

let browser: Browser
let pageDir: string
let opened: OpenedPage | undefined
let fixtures: FixtureWriter
let people: number[]
let small: number[]

beforeAll(async () => {
  fixtures = await fixtureWriter()
  people = [...(await fixtures.write('people.parquet', PEOPLE_SQL))]
  small = [...(await fixtures.write('small.parquet', 'SELECT i AS n FROM range(100) t(i)'))]
  pageDir = await buildTestPage('viewer.html')
  browser = await launchChromium()
})
afterEach(async () => {
  await opened?.close()
  opened = undefined
})
afterAll(async () => {
  await browser?.close()
  fixtures?.close()
  if (pageDir) rmSync(pageDir, { recursive: true, force: true })
})

async function start(): Promise<Page> {
  opened = await openPage(browser, standInHost(), pageDir, 'viewer.html')
  await opened.page.waitForFunction(() => typeof window.renderViewer === 'function')
  return opened.page
}

type Inputs = Parameters<Window['renderViewer']>[0]

async function render(page: Page, inputs: Inputs): Promise<void> {
  await page.evaluate((inputs) => window.renderViewer(inputs), inputs)
  await settle(page)
}

const container = (page: Page) => page.locator('#root > div')

describe('TableViewer inputs', () => {
  it('asks for a source when it has none, whatever else it is given, with its class and style in every state', async () => {
    const page = await start()
    await render(page, { columns: ['a'], className: 'mine', style: { height: '300px' }, report: true })
    expect(await container(page).textContent()).toBe('No parquet source provided')
    expect(await container(page).getAttribute('class')).toBe('mine')
    expect(await computedStyles(page, '#root > div', ['height', 'min-height', 'font-size', 'color', 'outline-style', 'position'])).toEqual({
      height: '300px',
      'min-height': '200px',
      'font-size': '13px',
      color: 'rgb(10, 37, 64)',
      'outline-style': 'none',
      position: 'relative',
    })
    expect(
      await computedStyles(page, '#root > div > div', ['padding', 'color', 'text-align', 'justify-content', 'align-items', 'flex-grow']),
    ).toEqual({
      padding: '40px',
      color: 'rgb(148, 163, 184)',
      'text-align': 'center',
      'justify-content': 'center',
      'align-items': 'center',
      'flex-grow': '1',
    })
    await screenshot(page, 'grid-no-source')

    await render(page, { dataBytes: small, className: 'mine', style: { height: '300px' } })
    await waitForRows(page)
    expect(await container(page).getAttribute('class')).toBe('mine')
    expect(await container(page).getAttribute('role')).toBe('grid')
    expect((await container(page).boundingBox())?.height).toBe(300)
    expect(await page.evaluate(() => window.reports)).toEqual([])
  })

  it('reads bytes, reports each new file once to the latest callback, and shows only the listed columns', async () => {
    const page = await start()
    await render(page, { dataBytes: people, report: true })
    await waitForRows(page)
    await page.waitForFunction(() => window.reports.length === 1)
    // The same bytes with a new callback: no second report.
    await render(page, { dataBytes: people, report: true })
    await render(page, { dataBytes: people, columns: ['name', 'id'], report: true })
    await page.waitForFunction(() => document.querySelectorAll('[data-column-key]').length === 2)
    expect(await headerKeys(page)).toEqual(['name', 'id'])
    await waitForRows(page)
    expect(await firstRowTexts(page)).toEqual(['1', 'name 000', '0'])
    expect(await page.evaluate(() => window.reports.map(({ render, rowCount }) => ({ render, rowCount })))).toEqual([
      { render: 1, rowCount: 300 },
    ])

    await render(page, { dataBytes: small, report: true })
    await waitForRows(page)
    await page.waitForFunction(() => window.reports.length === 2)
    const reports = await page.evaluate(() =>
      window.reports.map(({ render, metadata }) => ({ render, rowCount: metadata.rowCount, columns: metadata.columns.map((c) => c.name) })),
    )
    expect(reports[1]).toEqual({ render: 4, rowCount: 100, columns: ['n'] })
    // 100 rows: three digits, 3 × 9 + 24 = 51 pixels of row numbers.
    expect(await page.evaluate(() => document.querySelector('[role="row"] > div')!.getBoundingClientRect().width)).toBe(51)
  })

  it('reads a URL by byte ranges, and shows the failure of one that cannot be read', async () => {
    const page = await start()
    const bytes = Buffer.from(people)
    await page.route('http://files.test/people.parquet', async (route) => {
      const range = /bytes=(\d+)-(\d*)/.exec(route.request().headers().range ?? '')
      if (route.request().method() === 'HEAD' || range === null) {
        await route.fulfill({ status: 200, headers: { 'Content-Length': String(bytes.length), 'Accept-Ranges': 'bytes' }, body: route.request().method() === 'HEAD' ? '' : bytes })
        return
      }
      const start = Number(range[1])
      const end = range[2] ? Number(range[2]) + 1 : bytes.length
      await route.fulfill({
        status: 206,
        headers: { 'Content-Range': `bytes ${start}-${end - 1}/${bytes.length}`, 'Accept-Ranges': 'bytes' },
        body: bytes.subarray(start, end),
      })
    })
    await page.route('http://files.test/missing.parquet', (route) => route.fulfill({ status: 404, body: 'not here' }))
    await render(page, { url: 'http://files.test/people.parquet' })
    await waitForRows(page)
    expect((await firstRowTexts(page))?.slice(0, 3)).toEqual(['1', '0', 'name 000'])

    await render(page, { url: 'http://files.test/missing.parquet' })
    await page.locator('[role="alert"]').waitFor()
    expect(await page.locator('[role="alert"]').textContent()).toMatch(/^fetch /)
  })
})

describe('the grid as designed', () => {
  it('draws header, rows and cells with their styles', async () => {
    const page = await start()
    await render(page, { dataBytes: people })
    await waitForRows(page)
    const scroll = `${gridSelector} > div`
    const header = `${scroll} > div:first-child`
    const rowNumberHeader = `${header} > div:first-child`
    const evenRow = '[role="row"][aria-rowindex="1"]'
    const oddRow = '[role="row"][aria-rowindex="2"]'
    const rowNumber = `${evenRow} > div:first-child`
    const cell = `${evenRow} > [role="gridcell"]`

    expect(await computedStyles(page, gridSelector, ['font-family', 'font-size', 'color', 'overflow', 'display', 'flex-direction', 'position'])).toEqual({
      'font-family':
        '"Plus Jakarta Sans", Inter, system-ui, sans-serif, "Noto Sans", "Noto Sans Arabic", "Noto Sans Hebrew", "Noto Sans Devanagari", "Noto Sans CJK SC", "Noto Color Emoji"',
      'font-size': '13px',
      color: 'rgb(10, 37, 64)',
      overflow: 'hidden',
      display: 'flex',
      'flex-direction': 'column',
      position: 'relative',
    })
    expect(await page.locator(gridSelector).getAttribute('tabindex')).toBe('0')
    expect(await page.locator(gridSelector).getAttribute('aria-rowcount')).toBe('300')
    expect(await page.locator(gridSelector).getAttribute('aria-colcount')).toBe('9')
    expect(await computedStyles(page, scroll, ['overflow-x', 'overflow-y', 'flex-grow', 'min-height', 'position'])).toEqual({
      'overflow-x': 'auto',
      'overflow-y': 'auto',
      'flex-grow': '1',
      'min-height': '0px',
      position: 'relative',
    })
    expect(await computedStyles(page, header, ['display', 'position', 'top', 'z-index', 'background-color'])).toEqual({
      display: 'flex',
      position: 'sticky',
      top: '0px',
      // Above the rows' sticky row numbers.
      'z-index': '3',
      'background-color': 'rgb(246, 249, 252)',
    })
    expect(
      await computedStyles(page, rowNumberHeader, ['width', 'height', 'background-color', 'border-bottom', 'border-right', 'justify-content', 'flex-shrink']),
    ).toEqual({
      // 300 rows: three digits, 3 × 9 + 24 = 51 pixels.
      width: '51px',
      height: '36px',
      'background-color': 'rgb(237, 242, 247)',
      'border-bottom': '2px solid rgba(0, 0, 0, 0.06)',
      'border-right': '1px solid rgba(0, 0, 0, 0.06)',
      'justify-content': 'center',
      'flex-shrink': '0',
    })
    expect(await page.evaluate((selector) => {
      const logo = document.querySelector(`${selector} svg`)!
      const bars = [...logo.querySelectorAll('g[transform]')]
      return { width: logo.getAttribute('width'), colours: bars.map((g) => getComputedStyle(g).fill) }
    }, rowNumberHeader)).toEqual({ width: '18', colours: ['rgb(148, 163, 184)'] })

    expect(await computedStyles(page, evenRow, ['height', 'background-color', 'border-bottom', 'display'])).toEqual({
      height: '32px',
      'background-color': 'rgb(255, 255, 255)',
      'border-bottom': '1px solid rgba(0, 0, 0, 0.03)',
      display: 'flex',
    })
    expect((await computedStyles(page, oddRow, ['background-color']))['background-color']).toBe('rgb(250, 251, 252)')
    expect(
      await computedStyles(page, rowNumber, ['width', 'padding', 'background-color', 'border-right', 'font-size', 'color', 'justify-content', 'user-select']),
    ).toEqual({
      width: '51px',
      padding: '0px 8px',
      'background-color': 'rgb(246, 249, 252)',
      'border-right': '1px solid rgba(0, 0, 0, 0.06)',
      'font-size': '11px',
      color: 'rgba(66, 84, 102, 0.5)',
      'justify-content': 'flex-end',
      'user-select': 'none',
    })
    // Columns open at widths fitted to their content; a cell is as wide as its header.
    const columnWidth = `${await page.locator('[data-column-key]').first().evaluate((el) => el.getBoundingClientRect().width)}px`
    expect(
      await computedStyles(page, cell, ['width', 'min-width', 'max-width', 'height', 'padding', 'border-right', 'overflow', 'white-space', 'text-overflow', 'cursor', 'color']),
    ).toEqual({
      width: columnWidth,
      'min-width': columnWidth,
      'max-width': columnWidth,
      height: '32px',
      padding: '0px 12px',
      'border-right': '1px solid rgba(0, 0, 0, 0.03)',
      overflow: 'hidden',
      'white-space': 'nowrap',
      'text-overflow': 'ellipsis',
      cursor: 'default',
      color: 'rgb(10, 37, 64)',
    })
    expect(await page.locator(`${evenRow} [role="gridcell"]`).evaluateAll((cells) =>
      cells.slice(0, 3).map((c) => [c.getAttribute('aria-colindex'), c.getAttribute('aria-selected')]),
    )).toEqual([['1', 'false'], ['2', 'false'], ['3', 'false']])
  })

  it('draws group header rows with their styles', async () => {
    const page = await start()
    await render(page, { dataBytes: people })
    await waitForRows(page)
    await page.locator('[data-column-key="active"]').click({ button: 'right' })
    await page.getByRole('menuitem', { name: 'Group by this column' }).click()
    const group = '[data-group-index="0"]'
    await page.locator(group).waitFor()
    expect(await page.locator('[data-group-index]').allTextContents()).toEqual(['▸active:false— 150 rows', '▸active:true— 150 rows'])
    expect(await page.locator(group).getAttribute('role')).toBe('row')
    const columnsWidth = await page.locator('[data-column-key]').evaluateAll((cells) => cells.reduce((sum, c) => sum + c.getBoundingClientRect().width, 0))
    expect(
      await computedStyles(page, group, ['height', 'width', 'gap', 'padding', 'background-color', 'border-bottom', 'cursor', 'user-select', 'font-size', 'font-weight', 'align-items']),
    ).toEqual({
      height: '32px',
      // The 9 columns and 51 of row numbers.
      width: `${columnsWidth + 51}px`,
      gap: '8px',
      padding: '0px 12px',
      'background-color': 'rgb(246, 249, 252)',
      'border-bottom': '1px solid rgba(0, 0, 0, 0.06)',
      cursor: 'pointer',
      'user-select': 'none',
      'font-size': '13px',
      'font-weight': '500',
      'align-items': 'center',
    })
    expect(await computedStyles(page, `${group} > span > span:nth-child(1)`, ['font-size', 'color', 'width'])).toEqual({
      'font-size': '12px',
      color: 'rgb(66, 84, 102)',
      width: '12px',
    })
    expect(await computedStyles(page, `${group} > span > span:nth-child(2)`, ['color', 'font-weight'])).toEqual({ color: 'rgb(66, 84, 102)', 'font-weight': '600' })
    expect((await computedStyles(page, `${group} > span > span:nth-child(3)`, ['color'])).color).toBe('rgb(10, 37, 64)')
    expect(await computedStyles(page, `${group} > span > span:nth-child(4)`, ['color', 'font-size'])).toEqual({
      color: 'rgba(66, 84, 102, 0.5)',
      'font-size': '12px',
    })
    await screenshot(page, 'grid-grouped-collapsed')
  })
})
