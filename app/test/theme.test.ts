// The built page in light and dark: the palette follows prefers-color-scheme,
// restyles the shell, the grid and the column menu, and does so without
// touching the page's elements (no component draws again).

import type { Browser, Page } from 'playwright-core'
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest'
import { ensurePageBuilt, launchChromium, openPage, screenshot, standInHost, waitForCalls, type OpenedPage } from './harness'
import { fixtureWriter, PEOPLE_SQL, type FixtureWriter } from './gridFixtures'
import { waitForRows } from './gridView'
import { darkPalette, lightPalette, type Palette } from '../../viewer/theme'

const PEOPLE = '/data/people.parquet'

let browser: Browser
let opened: OpenedPage | undefined
let fixtures: FixtureWriter
const files: Record<string, Uint8Array> = {}

beforeAll(async () => {
  fixtures = await fixtureWriter()
  files[PEOPLE] = await fixtures.write('people.parquet', PEOPLE_SQL)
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

async function start(): Promise<Page> {
  const host = standInHost({ files, cliFilePath: PEOPLE })
  opened = await openPage(browser, host)
  await waitForCalls(host, 'get_cli_file_path')
  await waitForRows(opened.page)
  return opened.page
}

function rgb(hex: string): string {
  const n = Number.parseInt(hex.slice(1), 16)
  return `rgb(${n >> 16}, ${(n >> 8) & 0xff}, ${n & 0xff})`
}

// Element, the property read, and the palette role it should show.
const LOOKS: [string, string, keyof Palette][] = [
  ['#root > div', 'background-color', 'surface'],
  ['#root > div > div', 'background-color', 'chrome'],
  ['[data-column-key="name"]', 'color', 'text'],
  ['[data-column-key="name"]', 'background-color', 'chrome'],
  ['.tabrix-row:not(.tabrix-row-odd)', 'background-color', 'surface'],
  ['.tabrix-row.tabrix-row-odd', 'background-color', 'surfaceAlternate'],
  ['.tabrix-cell', 'color', 'text'],
  ['.tabrix-row-number', 'background-color', 'chrome'],
]

function looks(page: Page): Promise<string[]> {
  return page.evaluate(
    (looks) => looks.map(([selector, property]) => getComputedStyle(document.querySelector(selector)!).getPropertyValue(property)),
    LOOKS,
  )
}

const expected = (palette: Palette) => LOOKS.map(([, , role]) => rgb(palette[role]))

describe('light and dark', () => {
  it('shows the palette prefers-color-scheme asks for, switching while open without redrawing an element', async () => {
    const page = await start()
    expect(await looks(page)).toEqual(expected(lightPalette))

    // Every change below #root from here on is recorded: a switch must not cause any.
    await page.evaluate(() => {
      const changes: string[] = []
      ;(window as unknown as { themeChanges: string[] }).themeChanges = changes
      new MutationObserver((records) => changes.push(...records.map((r) => `${r.type} ${(r.target as Element).className ?? ''}`))).observe(
        document.getElementById('root')!,
        { subtree: true, childList: true, attributes: true, characterData: true },
      )
    })
    await page.emulateMedia({ colorScheme: 'dark' })
    await page.waitForFunction(() => document.documentElement.getAttribute('data-tx-theme') === 'dark')
    expect(await looks(page)).toEqual(expected(darkPalette))
    await screenshot(page, 'theme-dark-grid')
    expect(await page.evaluate(() => (window as unknown as { themeChanges: string[] }).themeChanges)).toEqual([])

    await page.emulateMedia({ colorScheme: 'light' })
    await page.waitForFunction(() => !document.documentElement.hasAttribute('data-tx-theme'))
    expect(await looks(page)).toEqual(expected(lightPalette))
    expect(await page.evaluate(() => (window as unknown as { themeChanges: string[] }).themeChanges)).toEqual([])
  })

  it('draws the column menu on the raised surface of the dark palette', async () => {
    const page = await start()
    await page.emulateMedia({ colorScheme: 'dark' })
    await page.locator('[data-column-key="name"]').click({ button: 'right' })
    const panel = page.locator('[role="menu"]').first()
    await panel.waitFor()
    expect(
      await panel.evaluate((element) => {
        const style = getComputedStyle(element.firstElementChild ?? element)
        return [style.backgroundColor, style.color]
      }),
    ).toEqual([rgb(darkPalette.raised), rgb(darkPalette.text)])
    await screenshot(page, 'theme-dark-menu')
  })
})
