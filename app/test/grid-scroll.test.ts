// Scrolling a 2,000,000-row file: the body is capped (scaled mode) and the
// scroll bar's position picks the first row, down to the very last one. And
// a 1,000-row file, whose rows move with the scroll position pixel by pixel.

import type { Browser, Page } from 'playwright-core'
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest'
import { ensurePageBuilt, launchChromium, screenshot, settle, type OpenedPage } from './harness'
import { fixtureWriter, type FixtureWriter } from './gridFixtures'
import { computedStyles, drawnRowIndices, gridSelector, holdCommand, rowTexts, waitForRows, openCliFile } from './gridView'

const BIG = '/data/big.parquet'
const ROWS = 2_000_000
const SMALL_ROWS = 1000

let browser: Browser
let opened: OpenedPage | undefined
let fixtures: FixtureWriter
let big: Uint8Array
let small: Uint8Array

beforeAll(async () => {
  fixtures = await fixtureWriter()
  big = await fixtures.write('big.parquet', `SELECT i AS id, 'row ' || i AS label, i % 3 = 0 AS third FROM range(${ROWS}) t(i)`)
  small = await fixtures.write('small.parquet', `SELECT i AS id, 'row ' || i AS label FROM range(${SMALL_ROWS}) t(i)`)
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

async function openBig(): Promise<Page> {
  opened = await openCliFile(browser, BIG, big)
  return opened.page
}

/** Sets the grid's scroll position; `fraction` of the way down. */
async function scrollToFraction(page: Page, fraction: number): Promise<void> {
  await page.evaluate(
    ({ selector, fraction }) => {
      const scroll = document.querySelector(selector)!.querySelector(':scope > div') as HTMLElement
      scroll.scrollTop = (scroll.scrollHeight - scroll.clientHeight) * fraction
    },
    { selector: gridSelector, fraction },
  )
}

/** Display positions (1-based) of the rows whose top lies in the rows' viewport, below the header. */
function rowsInView(page: Page): Promise<number[]> {
  return page.evaluate((selector) => {
    const scroll = document.querySelector(selector)!.querySelector(':scope > div') as HTMLElement
    const top = scroll.getBoundingClientRect().top + 36
    const bottom = scroll.getBoundingClientRect().top + scroll.clientHeight
    return [...scroll.querySelectorAll('[role="row"][aria-rowindex]')]
      .filter((row) => row.getBoundingClientRect().top >= top - 0.5 && row.getBoundingClientRect().bottom <= bottom + 0.5)
      .map((row) => Number(row.getAttribute('aria-rowindex')))
  }, gridSelector)
}

describe('a 2,000,000-row file', () => {
  it('scrolls in scaled mode to its last row, and to the middle', async () => {
    const page = await openBig()
    const body = await page.evaluate((selector) => {
      const scroll = document.querySelector(selector)!.querySelector(':scope > div') as HTMLElement
      return (scroll.children[1] as HTMLElement).getBoundingClientRect().height
    }, gridSelector)
    expect(body).toBe(1_500_000)
    // 2,000,000 has 7 digits: 7 × 9 + 24 = 87 pixels of row numbers.
    expect(await page.evaluate(() => document.querySelector('[role="row"] > div')!.getBoundingClientRect().width)).toBe(87)

    await scrollToFraction(page, 1)
    await waitForRows(page, ROWS)
    expect(await rowTexts(page, ROWS)).toEqual([String(ROWS), String(ROWS - 1), `row ${ROWS - 1}`, 'false'])
    const inView = await rowsInView(page)
    // The last row is the bottom one in view; rows advance in whole steps below the header.
    expect(inView[inView.length - 1]).toBe(ROWS)
    expect(inView).toEqual(inView.map((_, k) => inView[0]! + k))
    expect(Math.max(...(await drawnRowIndices(page)))).toBe(ROWS)
    await screenshot(page, 'grid-scrolled-to-end')

    // While the middle's rows are on their way, their cells show shimmering bars.
    const held = await holdCommand(page, 'file_read_range')
    await scrollToFraction(page, 0.5)
    await held.reached
    await settle(page)
    const middle = (await rowsInView(page))[0]!
    expect(await page.locator(`[role="row"][aria-rowindex="${middle}"] [data-skeleton]`).count()).toBe(3)
    expect(
      await computedStyles(page, '[data-skeleton]', ['height', 'border-radius', 'opacity', 'background-size', 'animation-name', 'animation-duration']),
    ).toEqual({
      height: '8px',
      'border-radius': '3px',
      opacity: '0.7',
      'background-size': '200% 100%',
      'animation-name': 'tabrix-shimmer',
      'animation-duration': '1.5s',
    })
    // Where less motion is asked for, the bars stand still and look the same.
    await page.emulateMedia({ reducedMotion: 'reduce' })
    expect(await computedStyles(page, '[data-skeleton]', ['animation-name', 'opacity', 'background-size'])).toEqual({
      'animation-name': 'none',
      opacity: '0.7',
      'background-size': '200% 100%',
    })
    await page.emulateMedia({ reducedMotion: 'no-preference' })
    // 60% of the cell's content box: its width (fitted to its column's type) less 24 of padding and 1 of border.
    const bar = await page.evaluate(() => {
      const skeleton = document.querySelector('[data-skeleton]')!
      return { bar: skeleton.getBoundingClientRect().width, cell: skeleton.closest('[role="gridcell"]')!.getBoundingClientRect().width }
    })
    expect(bar.bar).toBeCloseTo(0.6 * (bar.cell - 25), 1)
    await screenshot(page, 'grid-loading-rows')
    // The bars' elements, kept to see that the values take their place rather than new elements.
    await page.evaluate((row) => {
      const bars = document.querySelectorAll(`[role="row"][aria-rowindex="${row}"] [data-skeleton]`)
      ;(window as unknown as { bars: Element[] }).bars = [...bars]
    }, middle)
    held.release()
    // The rows viewport is 524 pixels: 16 whole rows, so the first row ranges over 0 … ROWS − 16.
    expect(middle - 1).toBe(Math.round(0.5 * (ROWS - 16)))
    await waitForRows(page, middle)
    expect((await rowTexts(page, middle))?.slice(0, 3)).toEqual([String(middle), String(middle - 1), `row ${middle - 1}`])
    expect(
      await page.evaluate((row) => {
        const cells = [...document.querySelectorAll(`[role="row"][aria-rowindex="${row}"] [role="gridcell"]`)]
        const bars = (window as unknown as { bars: Element[] }).bars
        return cells.map((cell, i) => cell.firstElementChild === bars[i] && !bars[i]!.hasAttribute('data-skeleton'))
      }, middle),
    ).toEqual([true, true, true])
  })

  it('keeps the elements of rows that stay drawn, and after a long move reuses them in place', async () => {
    const page = await openBig()
    await scrollToFraction(page, 0.5)
    await settle(page)
    // Each drawn row's element, by display position, kept in the page.
    const keep = () =>
      page.evaluate(() => {
        const w = window as unknown as { kept: Map<string, Element> }
        w.kept = new Map([...document.querySelectorAll('[role="row"][aria-rowindex]')].map((row) => [row.getAttribute('aria-rowindex')!, row]))
      })
    const compare = () =>
      page.evaluate(() => {
        const kept = (window as unknown as { kept: Map<string, Element> }).kept
        const rows = [...document.querySelectorAll('[role="row"][aria-rowindex]')]
        return {
          stayed: rows.filter((row) => kept.has(row.getAttribute('aria-rowindex')!)).length,
          sameElement: rows.filter((row) => kept.get(row.getAttribute('aria-rowindex')!) === row).length,
          reused: rows.filter((row) => [...kept.values()].includes(row)).length,
          drawn: rows.length,
        }
      })
    await keep()
    // A small move shifts the rows by its pixels: 128 are 4 rows.
    await page.evaluate((selector) => {
      ;(document.querySelector(selector)!.querySelector(':scope > div') as HTMLElement).scrollTop += 128
    }, gridSelector)
    await settle(page)
    const small = await compare()
    expect(small.stayed).toBe(small.drawn - 4)
    expect(small.stayed).toBeGreaterThan(small.drawn / 2)
    expect(small.sameElement).toBe(small.stayed)
    expect(small.reused).toBe(small.stayed)

    await keep()
    await scrollToFraction(page, 0.9)
    await settle(page)
    const long = await compare()
    expect(long.stayed).toBe(0)
    expect(long.reused).toBe(long.drawn)
  })
})

/**
 * In the page: what is wrong with the drawn rows at the scroll element's
 * position, as texts (none when right). Every row that shows in the rows'
 * viewport must be drawn, with its display position, at its place in the
 * body: 36 pixels of header, then 32 per row, moved up by the scroll position.
 */
function misplacedRows([selector, rowCount]: readonly [string, number]): string[] {
  const scroll = document.querySelector(selector)!.querySelector(':scope > div') as HTMLElement
  const viewTop = scroll.getBoundingClientRect().top + 36
  const rowsHeight = scroll.clientHeight - 36
  const wrong: string[] = []
  const drawn = new Map<number, Element>()
  for (const row of scroll.querySelectorAll('[role="row"][aria-rowindex]')) drawn.set(Number(row.getAttribute('aria-rowindex')), row)
  const first = Math.floor(scroll.scrollTop / 32) + 1
  const last = Math.min(rowCount, Math.ceil((scroll.scrollTop + rowsHeight) / 32))
  for (let index = first; index <= last; index++) {
    const row = drawn.get(index)
    const place = viewTop + (index - 1) * 32 - scroll.scrollTop
    if (row === undefined) wrong.push(`at ${scroll.scrollTop}: row ${index} is not drawn`)
    else if (Math.abs(row.getBoundingClientRect().top - place) > 0.01) wrong.push(`at ${scroll.scrollTop}: row ${index} at ${row.getBoundingClientRect().top}, not ${place}`)
  }
  return wrong
}

describe('a 1,000-row file', () => {
  it('draws the rows in view at their places after moves by parts of a row, pixel by pixel over row boundaries, and at the end', async () => {
    opened = await openCliFile(browser, '/data/small.parquet', small)
    const page = opened.page
    const maxScroll = await page.evaluate((selector) => {
      const scroll = document.querySelector(selector)!.querySelector(':scope > div') as HTMLElement
      return scroll.scrollHeight - scroll.clientHeight
    }, gridSelector)
    // Body: 1,000 rows and one empty row's height below them.
    expect(maxScroll).toBe(1001 * 32 - (await page.evaluate((selector) => (document.querySelector(selector)!.querySelector(':scope > div') as HTMLElement).clientHeight - 36, gridSelector)))
    for (const scrollTop of [16, 31, 32, 33, 3207, 16_000 + 5, maxScroll - 1, maxScroll]) {
      await page.evaluate(({ selector, scrollTop }) => {
        ;(document.querySelector(selector)!.querySelector(':scope > div') as HTMLElement).scrollTop = scrollTop
      }, { selector: gridSelector, scrollTop })
      await settle(page)
      expect(await page.evaluate(misplacedRows, [gridSelector, SMALL_ROWS] as const)).toEqual([])
      const first = Math.floor(scrollTop / 32) + 1
      await waitForRows(page, first)
      expect((await rowTexts(page, first))?.slice(0, 3)).toEqual([String(first), String(first - 1), `row ${first - 1}`])
    }
    expect(Math.max(...(await drawnRowIndices(page)))).toBe(SMALL_ROWS)

    // One pixel a frame, down over three row boundaries and back up: checked in each frame, after its scroll event.
    const wrong = await page.evaluate(
      async ([selector, rowCount, check]) => {
        const misplaced = new Function(`return ${check}`)() as typeof misplacedRows
        const scroll = document.querySelector(selector)!.querySelector(':scope > div') as HTMLElement
        scroll.scrollTop = 200
        await new Promise((r) => requestAnimationFrame(r))
        const found: string[] = []
        for (const step of [...Array(100).fill(1), ...Array(100).fill(-1)]) {
          scroll.scrollTop += step
          await new Promise((r) => requestAnimationFrame(r))
          found.push(...misplaced([selector, rowCount]))
        }
        return found
      },
      [gridSelector, SMALL_ROWS, misplacedRows.toString()] as const,
    )
    expect(wrong).toEqual([])
  })
})
