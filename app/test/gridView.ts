// Reading the grid in the page, the way a user sees it.

import type { Page } from 'playwright-core'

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
