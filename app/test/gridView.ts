// Reading the grid in the page, the way a user sees it.

import type { Browser, Page } from 'playwright-core'
import { openPage, standInHost, waitForCalls, type OpenedPage } from './harness'

export const gridSelector = '[role="grid"]'

/** Waits until the row at display position `rowIndex` (1-based) is drawn with its values. */
export async function waitForRows(page: Page, rowIndex = 1): Promise<void> {
  await page.waitForFunction((index) => {
    const row = document.querySelector(`[role="row"][aria-rowindex="${index}"]`)
    return row !== null && row.querySelector('[data-skeleton]') === null
  }, rowIndex)
}

/** The texts of one drawn data row by its 1-based display position: row number first, then each cell. */
export function rowTexts(page: Page, rowIndex: number): Promise<string[] | null> {
  return page.evaluate((index) => {
    const row = document.querySelector(`[role="row"][aria-rowindex="${index}"]`)
    return row === null ? null : [...row.children].map((cell) => cell.textContent ?? '')
  }, rowIndex)
}

export function firstRowTexts(page: Page): Promise<string[] | null> {
  return rowTexts(page, 1)
}

/** Column keys of the header cells, left to right. */
export function headerKeys(page: Page): Promise<string[]> {
  return page.$$eval('[data-column-key]', (cells) => cells.map((cell) => cell.getAttribute('data-column-key') ?? ''))
}

/** The toolbar statistics as texts, e.g. ["1,234,567", "rows", "2", "cols"]; empty when absent. */
export function statsTexts(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const group = document.querySelector('[data-file-stats]')
    return group === null ? [] : [...group.querySelectorAll(':scope > span > span')].map((s) => s.textContent ?? '')
  })
}

/** Computed values of the named CSS properties of the first element matching `selector`. */
export function computedStyles(page: Page, selector: string, names: string[]): Promise<Record<string, string>> {
  return page.evaluate(
    ({ selector, names }) => {
      const element = document.querySelector(selector)
      if (element === null) throw new Error(`nothing matches ${selector}`)
      const style = getComputedStyle(element)
      return Object.fromEntries(names.map((name) => [name, style.getPropertyValue(name)]))
    },
    { selector, names },
  )
}

export interface HeldCommand {
  /** Resolves when the page has sent the command. */
  reached: Promise<void>
  /** Lets every held call, and all later ones, through. */
  release(): void
}

/** Holds the page's calls of a host command until released. */
export async function holdCommand(page: Page, command: string): Promise<HeldCommand> {
  let release!: () => void
  const gate = new Promise<void>((done) => (release = done))
  let reached!: () => void
  const reachedPromise = new Promise<void>((done) => (reached = done))
  await page.route(`**/__bridge/${command}`, async (route) => {
    reached()
    await gate
    await route.continue()
  })
  return { reached: reachedPromise, release }
}

/** The active cell as its row's 1-based display position, its 1-based column and its text; null when none. */
export function activeCell(page: Page): Promise<{ row: number; col: number; text: string } | null> {
  return page.evaluate(() => {
    const cell = document.querySelector('[role="gridcell"][aria-selected="true"]')
    if (cell === null) return null
    return {
      row: Number(cell.parentElement?.getAttribute('aria-rowindex')),
      col: Number(cell.getAttribute('aria-colindex')),
      text: cell.textContent ?? '',
    }
  })
}

/** The 1-based display positions of the data rows drawn now. */
export function drawnRowIndices(page: Page): Promise<number[]> {
  return page.$$eval('[role="row"][aria-rowindex]', (rows) => rows.map((row) => Number(row.getAttribute('aria-rowindex'))))
}

/** The built page started with `path` (holding `bytes`) on the command line, its first rows drawn. */
export async function openCliFile(browser: Browser, path: string, bytes: Uint8Array): Promise<OpenedPage> {
  const host = standInHost({ files: { [path]: bytes }, cliFilePath: path })
  const opened = await openPage(browser, host)
  await waitForCalls(host, 'get_cli_file_path')
  await waitForRows(opened.page)
  return opened
}
