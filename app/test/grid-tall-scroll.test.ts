// Scrolling a 10,000,000-row file, far too tall for the body: small moves of
// the scroll position shift the rows by pixels, as in a small table, while a
// drag of the scroll bar reaches any place at once, the wheel and the arrow
// keys move by rows, and moving the position back to its place (when it has
// strayed) skips no row.

import type { Browser, Page } from 'playwright-core'
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest'
import { ensurePageBuilt, launchChromium, screenshot, settle, type OpenedPage } from './harness'
import { fixtureWriter, type FixtureWriter } from './gridFixtures'
import { activeCell, gridSelector, openCliFile, waitForRows } from './gridView'

const TALL = '/data/tall.parquet'
const ROWS = 10_000_000

let browser: Browser
let opened: OpenedPage | undefined
let fixtures: FixtureWriter
let tall: Uint8Array

beforeAll(async () => {
  fixtures = await fixtureWriter()
  // One narrow column in runs of a thousand: a small file, and no sideways scroll bar.
  tall = await fixtures.write('tall.parquet', `SELECT (i // 1000)::INTEGER AS k FROM range(${ROWS}) t(i)`)
  await ensurePageBuilt()
  browser = await launchChromium({ scrollbars: true })
})
afterEach(async () => {
  await opened?.close()
  opened = undefined
})
afterAll(async () => {
  await browser?.close()
  fixtures?.close()
})

async function openTall(): Promise<Page> {
  opened = await openCliFile(browser, TALL, tall)
  return opened.page
}

interface View {
  scrollTop: number
  maxScroll: number
  clientHeight: number
  /** Rows showing in the rows' viewport (any part), top to bottom: 1-based position and top edge below the header. */
  rows: { index: number; top: number }[]
}

/** What the grid shows now, read from the DOM. */
function view(page: Page): Promise<View> {
  return page.evaluate((selector) => {
    const scroll = document.querySelector(selector)!.querySelector(':scope > div') as HTMLElement
    const viewTop = scroll.getBoundingClientRect().top + 36
    const viewBottom = scroll.getBoundingClientRect().top + scroll.clientHeight
    const rows = [...scroll.querySelectorAll('[role="row"][aria-rowindex]')]
      .map((row) => ({ index: Number(row.getAttribute('aria-rowindex')), top: row.getBoundingClientRect().top - viewTop }))
      .filter((row) => row.top + 32 > 0 && row.top + viewTop < viewBottom)
      .sort((a, b) => a.index - b.index)
    return { scrollTop: scroll.scrollTop, maxScroll: scroll.scrollHeight - scroll.clientHeight, clientHeight: scroll.clientHeight, rows }
  }, gridSelector)
}

/** The rows' own pixel at the viewport's top: (first row − 1) × 32 plus the part of it above the viewport. */
function pixelOf(v: View): number {
  const first = v.rows[0]!
  return (first.index - 1) * 32 - first.top
}

/** The rows in view follow one another with nothing missing, 32 pixels apart. */
function contiguous(v: View): boolean {
  return v.rows.every((row, i) => i === 0 || (row.index === v.rows[i - 1]!.index + 1 && row.top === v.rows[i - 1]!.top + 32))
}

/** Sets the scroll position: `fraction` of the range, then `by` pixels more. */
async function scrollTo(page: Page, { fraction, by = 0 }: { fraction?: number; by?: number }): Promise<void> {
  await page.evaluate(
    ({ selector, fraction, by }) => {
      const scroll = document.querySelector(selector)!.querySelector(':scope > div') as HTMLElement
      const from = fraction === undefined ? scroll.scrollTop : (scroll.scrollHeight - scroll.clientHeight) * fraction
      scroll.scrollTop = from + by
    },
    { selector: gridSelector, fraction, by },
  )
  await settle(page)
}

/** The first row a scroll position stands for after a jump: its share of the range, in whole rows. */
function proportionalFirst(v: View): number {
  const maxFirst = ROWS - Math.floor((v.clientHeight - 36) / 32)
  return Math.round((v.scrollTop / v.maxScroll) * maxFirst) + 1
}

describe('a 10,000,000-row file', () => {
  it('shifts the rows by the pixels of a small move, as a small table does', async () => {
    const page = await openTall()
    await scrollTo(page, { fraction: 0.5 })
    const start = await view(page)
    // A jump: the nearest whole row to the position's share of the range is first.
    expect(start.rows[0]).toEqual({ index: proportionalFirst(start), top: 0 })
    let before = start
    for (const by of [1, 5, 26, 40, 300, -100]) {
      await scrollTo(page, { by })
      const after = await view(page)
      expect(after.scrollTop - before.scrollTop).toBe(by)
      expect(pixelOf(after) - pixelOf(before)).toBe(by)
      expect(contiguous(after)).toBe(true)
      // Rows in view before and after moved up by exactly the move.
      const moved = after.rows.filter((row) => before.rows.some((b) => b.index === row.index))
      expect(moved.length).toBeGreaterThan(0)
      for (const row of moved) expect(row.top).toBe(before.rows.find((b) => b.index === row.index)!.top - by)
      before = after
    }
    await waitForRows(page, before.rows[1]!.index)
    await screenshot(page, 'grid-tall-small-moves')
  })

  it('moves by rows on the wheel and the arrow keys', async () => {
    const page = await openTall()
    await scrollTo(page, { fraction: 0.25 })
    const start = await view(page)
    await page.locator(gridSelector).hover()
    // A notch of 100 pixels is 3⅛ rows; the eighths add up: 10 notches are 31 rows.
    for (let notch = 0; notch < 10; notch++) await page.mouse.wheel(0, 100)
    await settle(page)
    const wheeled = await view(page)
    expect(pixelOf(wheeled) - pixelOf(start)).toBe(31 * 32)
    expect(contiguous(wheeled)).toBe(true)

    // The last whole row in view active, each ArrowDown brings the next row in whole at the bottom: one row's move after the first.
    const rowsHeight = wheeled.clientHeight - 36
    const lastWhole = wheeled.rows.filter((row) => row.top + 32 <= rowsHeight).at(-1)!
    await page.locator(`[role="row"][aria-rowindex="${lastWhole.index}"] [role="gridcell"]`).first().click()
    let previous = wheeled
    for (let press = 1; press <= 5; press++) {
      await page.keyboard.press('ArrowDown')
      await settle(page)
      const now = await view(page)
      expect((await activeCell(page))?.row).toBe(lastWhole.index + press)
      expect(pixelOf(now)).toBe((lastWhole.index + press) * 32 - rowsHeight)
      if (press > 1) expect(pixelOf(now) - pixelOf(previous)).toBe(32)
      expect(contiguous(now)).toBe(true)
      previous = now
    }
    // Up to the first whole row in view, which moves nothing, and one beyond it, which comes in whole at the top.
    const keyed = await view(page)
    const firstWhole = keyed.rows.find((row) => row.top >= 0)!.index
    for (let row = lastWhole.index + 5; row > firstWhole; row--) await page.keyboard.press('ArrowUp')
    await settle(page)
    expect(pixelOf(await view(page))).toBe(pixelOf(keyed))
    await page.keyboard.press('ArrowUp')
    await settle(page)
    expect((await activeCell(page))?.row).toBe(firstWhole - 1)
    expect(pixelOf(await view(page))).toBe((firstWhole - 2) * 32)
  })

  it('reaches the end and the middle at once when the scroll bar is dragged', async () => {
    const page = await openTall()
    const box = await page.evaluate((selector) => {
      const scroll = document.querySelector(selector)!.querySelector(':scope > div') as HTMLElement
      const r = scroll.getBoundingClientRect()
      return { right: r.right, top: r.top, bottom: r.bottom, bar: scroll.offsetWidth - scroll.clientWidth }
    }, gridSelector)
    expect(box.bar).toBeGreaterThan(0)
    const x = box.right - box.bar / 2
    // The thumb is at the top of the track; the track may begin with an arrow button as wide as the bar.
    await page.mouse.move(x, box.top + box.bar + 4)
    await page.mouse.down()
    await page.mouse.move(x, box.bottom + 40, { steps: 12 })
    await page.mouse.up()
    await settle(page)
    const end = await view(page)
    expect(end.scrollTop).toBe(end.maxScroll)
    expect(end.rows.at(-1)!.index).toBe(ROWS)
    expect(contiguous(end)).toBe(true)
    // Every row down to the last one whole in view.
    expect(end.rows.at(-1)!.top + 32).toBeLessThanOrEqual(end.clientHeight - 36)
    await waitForRows(page, ROWS)
    await screenshot(page, 'grid-tall-dragged-to-end')

    // From the bottom of the track to its middle.
    await page.mouse.move(x, box.bottom - box.bar - 4)
    await page.mouse.down()
    await page.mouse.move(x, (box.top + box.bottom) / 2, { steps: 12 })
    await page.mouse.up()
    await settle(page)
    const middle = await view(page)
    expect(Math.abs(middle.scrollTop / middle.maxScroll - 0.5)).toBeLessThan(0.02)
    expect(middle.rows[0]).toEqual({ index: proportionalFirst(middle), top: 0 })
    expect(Math.abs(middle.rows[0]!.index - ROWS / 2)).toBeLessThan(ROWS * 0.02)
    expect(contiguous(middle)).toBe(true)
  })

  it('skips no row while scrolling pixel by pixel past the moves back of the position', async () => {
    const page = await openTall()
    await scrollTo(page, { fraction: 0.3 })
    // 8 pixels a frame for 250 frames: 2,000 pixels, more than the position may stray (half a pixel of the track).
    const frames = await page.evaluate(async (selector) => {
      const scroll = document.querySelector(selector)!.querySelector(':scope > div') as HTMLElement
      const viewTop = () => scroll.getBoundingClientRect().top + 36
      const read = () => {
        const rows = [...scroll.querySelectorAll('[role="row"][aria-rowindex]')]
          .map((row) => ({ index: Number(row.getAttribute('aria-rowindex')), top: row.getBoundingClientRect().top - viewTop() }))
          .filter((row) => row.top + 32 > 0 && row.top < scroll.clientHeight - 36)
          .sort((a, b) => a.index - b.index)
        const gaps = rows.filter((row, i) => i > 0 && (row.index !== rows[i - 1]!.index + 1 || row.top !== rows[i - 1]!.top + 32)).length
        return { scrollTop: scroll.scrollTop, pixel: (rows[0]!.index - 1) * 32 - rows[0]!.top, gaps, bottom: rows.at(-1)!.top + 32 }
      }
      const found = [read()]
      for (let frame = 0; frame < 250; frame++) {
        scroll.scrollTop += 8
        await new Promise((r) => requestAnimationFrame(r))
        found.push(read())
      }
      return found
    }, gridSelector)
    const rowsHeight = (await view(page)).clientHeight - 36
    const steps = frames.slice(1).map((frame, i) => ({ pixel: frame.pixel - frames[i]!.pixel, top: frame.scrollTop - frames[i]!.scrollTop }))
    // Every frame the rows moved by the 8 pixels, and filled the viewport with no row missing.
    expect(steps.filter((step) => step.pixel !== 8)).toEqual([])
    expect(frames.filter((frame) => frame.gaps > 0 || frame.bottom < rowsHeight)).toEqual([])
    // The position was moved back to its place at least once meanwhile, the rows staying.
    expect(steps.filter((step) => step.top !== 8).length).toBeGreaterThan(0)
  })
})
