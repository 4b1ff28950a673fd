// Opening column widths measured in Chromium's canvas: measuring only the
// texts whose estimate comes near the widest gives the width that measuring
// every text gives, on the first rows of files written by other programs and
// on texts chosen to kern.

import { readdirSync, readFileSync } from 'node:fs'
import { join } from 'node:path'
import { chromium, type Browser, type Page } from 'playwright-core'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { memoryByteSource } from '../../parquet/source'
import { loadTableMetadata, readRowRange } from '../access'
import { formatValue, typeLabel } from '../format'
import { bundleHarness } from './bundleHarness'
import type { FitColumn } from './fit-harness'

declare global {
  interface Window {
    fitHarness: typeof import('./fit-harness')
  }
}

const TESTING = '/work/shared/parquet-testing/data'
/** As many rows as the grid fits its opening widths to. */
const OPENING_ROWS = 50

let browser: Browser
let page: Page

beforeAll(async () => {
  const bundle = await bundleHarness(join(import.meta.dirname, 'fit-harness.ts'), 'fitHarness', 'production')
  browser = await chromium.launch({ executablePath: '/usr/bin/chromium' })
  page = await browser.newPage()
  await page.setContent('<body></body>')
  await page.addScriptTag({ content: bundle })
}, 60_000)

afterAll(async () => {
  await browser?.close()
})

/** The first rows' cell texts of each column, as the grid writes them; null for files the reader turns down. */
async function firstRowTexts(path: string): Promise<FitColumn[] | null> {
  try {
    const source = memoryByteSource(readFileSync(path))
    const metadata = await loadTableMetadata(source)
    const { rows } = await readRowRange(source, { offset: 0, limit: Math.min(OPENING_ROWS, metadata.rowCount) })
    return metadata.columns.map((column) => ({
      name: column.name,
      type: typeLabel(column.valueType),
      texts: rows.map((row) => formatValue(row[column.name], column.valueType, { cell: true })),
    }))
  } catch {
    return null
  }
}

describe('opening widths from the likely widest texts', () => {
  it('equal those from every text on the first rows of the shared files', async () => {
    let columns = 0
    const files = readdirSync(TESTING).filter((name) => name.endsWith('.parquet'))
    for (const name of files) {
      const texts = await firstRowTexts(join(TESTING, name))
      if (texts === null) continue
      const widths = await page.evaluate((columns) => window.fitHarness.fitBoth(columns), texts)
      const differing = widths.flatMap(([all, picked], i) => (all === picked ? [] : [`${texts[i]!.name}: ${all} vs ${picked}`]))
      expect(differing, name).toEqual([])
      columns += widths.length
    }
    // Most shared files are read: the comparison covered many columns.
    expect(columns).toBeGreaterThan(200)
  }, 120_000)

  it.each([
    ['kerning pairs', ['AVAVAVAVAVAVAVAV', 'WAVE To Yonder Tower', 'xxxxxxxxxxxxxxxxxxxx', 'Ty Ty Ty Ty Ty Ty Ty', 'LT LT LT LT LT LT LT']],
    ['narrow and wide letters', ['iiiiiiiiiiiiiiiiiiii', 'WWWWWWWWWWWWWW', 'mmmmmmmmmmmmmmmm', '||||||||||||||||||||||||']],
    ['numbers and dates', ['1', '-1,234,567.891', '2024-02-29 23:59:59.999', '1.7976931348623157e+308', '-0.000001']],
    ['accents and other scripts', ['ÀÉÎÕÜ àéîõü', 'Ωμέγα λόγος', '東京都 渋谷区', 'naïve café crème', 'emoji 🙂🙂🙂']],
    ['long texts', ['x'.repeat(300), 'W'.repeat(199) + 'i'.repeat(50), 'i'.repeat(400)]],
  ])('equal those from every text: %s', async (_, texts) => {
    const widths = await page.evaluate((columns) => window.fitHarness.fitBoth(columns), [{ name: 'c', type: 'STRING', texts }])
    expect(widths[0]![1]).toBe(widths[0]![0])
  })
})
