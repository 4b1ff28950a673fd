// The scroller and navigation hooks in Chromium, driving a bare grid that
// wires them as the grid view does (scroller-harness.tsx).

import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { chromium, type Browser, type Page } from 'playwright-core'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { bundleHarness, settle as settleHarness } from './bundleHarness'

const here = dirname(fileURLToPath(import.meta.url))

let browser: Browser
let page: Page
let bundle: string

async function freshPage(width = 960, height = 600): Promise<void> {
  await page?.context().close()
  const context = await browser.newContext({ viewport: { width, height } })
  page = await context.newPage()
  await page.setContent('<body style="margin:0"><div id="root" style="height:100vh"></div></body>')
  await page.addScriptTag({ content: bundle })
  await page.waitForFunction(() => window.harness !== undefined)
}

const settle = () => settleHarness(page)

async function scrollTo(top: number): Promise<void> {
  await page.evaluate((t) => {
    ;(document.getElementById('scroll') as HTMLElement).scrollTop = t
  }, top)
  await settle()
}

const visibleRows = () => page.evaluate(() => window.harness.visibleRows())
const snapshot = () => page.evaluate(() => window.harness.snapshot)
const element = () =>
  page.evaluate(() => {
    const el = document.getElementById('scroll') as HTMLElement
    return { scrollTop: el.scrollTop, scrollLeft: el.scrollLeft, clientHeight: el.clientHeight, clientWidth: el.clientWidth, scrollHeight: el.scrollHeight }
  })

async function setHarness(state: { rowCount?: number; resetKey?: number; groupedHeaders?: number[] | null }) {
  await page.evaluate((s) => window.harness.set(s), state)
  await settle()
}

async function scrollToRow(row: number) {
  await page.evaluate((r) => window.harness.scrollToRow(r), row)
  await settle()
}

beforeAll(async () => {
  bundle = await bundleHarness(join(here, 'scroller-harness.tsx'), 'scrollerHarness', 'development')
  browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: ['--no-sandbox', '--disable-gpu'] })
})

afterAll(async () => {
  await browser?.close()
})

describe('virtual scroller in a browser', () => {
  beforeAll(() => freshPage())

  it('draws the window for a linear scroll position', async () => {
    await scrollTo(3200)
    expect(await snapshot()).toMatchObject({ scrollTop: 3200, startIndex: 90, offsetY: 2880, totalHeight: 32_032 })
    expect((await visibleRows())[0]).toBe(100)
  })

  it('reveals rows below and above in linear mode', async () => {
    await scrollToRow(500)
    expect((await visibleRows()).at(-1)).toBe(500)
    await scrollToRow(3)
    expect((await visibleRows())[0]).toBe(3)
  })

  it('reaches the last of 1,000,000 rows in scaled mode', async () => {
    await setHarness({ rowCount: 1_000_000 })
    const { scrollHeight } = await element()
    expect(scrollHeight).toBe(1_500_000 + 36)
    await scrollTo(scrollHeight)
    expect(await snapshot()).toMatchObject({ endIndex: 1_000_000, totalHeight: 1_500_000 })
    expect((await visibleRows()).at(-1)).toBe(999_999)
  })

  it.each([123_456, 0, 999_999, 500_000])('reveals row %i in scaled mode', async (row) => {
    await scrollToRow(row)
    expect(await visibleRows()).toContain(row)
  })

  it('keeps the first row when the window grows in scaled mode', async () => {
    await scrollToRow(400_000)
    const before = (await visibleRows())[0]
    await page.setViewportSize({ width: 960, height: 900 })
    await settle()
    expect((await element()).clientHeight).toBeGreaterThan(800)
    expect((await visibleRows())[0]).toBe(before)
    await page.setViewportSize({ width: 960, height: 600 })
    await settle()
  })

  it('moves by rows, not by scaled pixels, on the wheel over 10,000,000 rows', async () => {
    await setHarness({ rowCount: 10_000_000 })
    await scrollToRow(5_000_000)
    await page.mouse.move(400, 300)
    const first = async () => (await visibleRows())[0] as number
    const start = await first()
    // A notch of 100 pixels is 3⅛ rows; the eighths add up: 10 notches are 31 rows.
    for (let notch = 0; notch < 10; notch++) await page.mouse.wheel(0, 100)
    await settle()
    expect((await first()) - start).toBe(31)
    for (let notch = 0; notch < 10; notch++) await page.mouse.wheel(0, -100)
    await settle()
    expect(await first()).toBe(start)
    // A trackpad's small deltas add up to rows too.
    for (let step = 0; step < 64; step++) await page.mouse.wheel(0, 4)
    await settle()
    expect((await first()) - start).toBe(8)
  })

  it.each([
    ['a linear scroll position', 1000, async () => scrollTo(20_000)],
    ['a scaled scroll position', 10_000_000, async () => scrollTo(700_000)],
    ['a wheel notch in scaled mode', 10_000_000, async () => {
      await page.mouse.move(400, 300)
      await page.mouse.wheel(0, 400)
      await settle()
    }],
  ] as const)('tells the window of %s before drawing it', async (_, rowCount, move) => {
    await setHarness({ rowCount })
    await scrollToRow(Math.floor(rowCount / 4))
    const before = await snapshot()
    await page.evaluate(() => window.harness.told.splice(0))
    await move()
    const after = await snapshot()
    expect(after.startIndex).not.toBe(before.startIndex)
    const told = await page.evaluate(() => window.harness.told)
    // The first telling of the new window came while the old rows were still drawn.
    const first = told.find((t) => t.startIndex === after.startIndex && t.endIndex === after.endIndex)
    expect(first).toBeDefined()
    expect(first!.drawnFirst).toBe(before.startIndex)
  })

  it('reaches every row of 10,000,000 by single steps in scaled mode', async () => {
    await setHarness({ rowCount: 10_000_000 })
    await scrollToRow(7_654_321)
    const rows = await visibleRows()
    const top = rows[0] as number
    // 17 whole rows fit: revealing the one below them moves the view by exactly
    // one row, though a pixel of scroll position is about 7 rows here.
    await scrollToRow(top + 17)
    expect(await visibleRows()).toEqual(rows.map((row) => row + 1))
    await scrollToRow(top)
    expect(await visibleRows()).toEqual(rows)
    await scrollToRow(top - 1)
    expect((await visibleRows())[0]).toBe(top - 1)
  })

  it('goes back to the proportional mapping when the scroll bar is dragged', async () => {
    await setHarness({ rowCount: 10_000_000 })
    await scrollTo(750_000)
    // Viewport 600: rows viewport 564, 17 whole rows, so the mapping is over 1,499,436 pixels and 9,999,983 first rows.
    expect((await visibleRows())[0]).toBe(Math.round((750_000 / 1_499_436) * 9_999_983))
  })

  it('returns to the top when the reset key changes', async () => {
    await scrollTo(50_000)
    await setHarness({ resetKey: 1, rowCount: 1000 })
    expect((await element()).scrollTop).toBe(0)
    expect(await snapshot()).toMatchObject({ scrollTop: 0, startIndex: 0 })
  })
})

describe('keyboard navigation in a browser', () => {
  beforeAll(() => freshPage())

  const press = async (key: string) => {
    await page.keyboard.press(key)
    await settle()
  }
  const active = () => page.evaluate(() => window.harness.active)

  it('starts at the top left on an arrow key', async () => {
    await page.focus('#grid')
    await press('ArrowDown')
    expect(await active()).toEqual({ row: 0, col: 0 })
  })

  it('scrolls a cell reached by keyboard into view both ways', async () => {
    await press('End')
    expect(await active()).toEqual({ row: 0, col: 7 })
    const { scrollLeft, clientWidth } = await element()
    expect(scrollLeft).toBe(80 + 8 * 150 - clientWidth)
    await press('Control+End')
    expect(await active()).toEqual({ row: 999, col: 7 })
    expect((await visibleRows()).at(-1)).toBe(999)
    // The row numbers are sticky: Home scrolls back to the very start, bringing them into view.
    await press('Home')
    expect((await element()).scrollLeft).toBe(0)
  })

  it('keeps the focus in the grid on Tab at the last cell', async () => {
    await press('End')
    await press('Tab')
    expect(await active()).toEqual({ row: 999, col: 7 })
    expect(await page.evaluate(() => document.activeElement?.id)).toBe('grid')
  })

  it('does not scroll on a click', async () => {
    await scrollTo(0)
    await page.click('[data-row="5"] > div:nth-child(3)')
    await settle()
    expect(await active()).toEqual({ row: 5, col: 1 })
    expect((await element()).scrollTop).toBe(0)
  })

  it('steps over group header rows', async () => {
    // 0 header, 1 row, 2 row, 3 header, 4 header, 5 row, 6 header
    await setHarness({ rowCount: 7, groupedHeaders: [0, 3, 4, 6] })
    await press('Escape')
    expect(await active()).toBeNull()
    await press('ArrowDown')
    expect(await active()).toEqual({ row: 1, col: 0 })
    await press('ArrowDown')
    await press('ArrowDown')
    expect(await active()).toEqual({ row: 5, col: 0 })
    await press('Control+End')
    expect(await active()).toEqual({ row: 5, col: 7 })
  })
})
