// The table viewer on a file whose text column has a damaged ZSTD page: the
// rows show the read's message instead of placeholder bars, and so do a sort
// by that column and its list of values for filtering.

import { rmSync } from 'node:fs'
import type { Browser, Page } from 'playwright-core'
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest'
import { decodePageHeader } from '../../parquet/decode/page'
import { decodeFileMetadata } from '../../parquet/metadata'
import { buildTestPage, launchChromium, openPage, screenshot, settle, standInHost, type OpenedPage } from './harness'
import { fixtureWriter, type FixtureWriter } from './gridFixtures'

let browser: Browser
let pageDir: string
let opened: OpenedPage | undefined
let fixtures: FixtureWriter
let damaged: number[]

const ZSTD_FAILURE = 'parquet ZSTD page does not decode: Unknown frame descriptor'

beforeAll(async () => {
  fixtures = await fixtureWriter()
  const bytes = await fixtures.write('damaged.parquet', "SELECT i AS id, 'label ' || i AS label FROM range(2000) t(i)", 'COMPRESSION zstd')
  // The label column's first data page loses its ZSTD frame's magic number.
  const chunk = decodeFileMetadata(bytes).row_groups[0]!.columns[1]!.meta_data!
  const cursor = { view: new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength), offset: Number(chunk.data_page_offset) }
  decodePageHeader(cursor)
  bytes.fill(0, cursor.offset, cursor.offset + 4)
  damaged = [...bytes]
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
  await opened.page.evaluate((dataBytes) => window.renderViewer({ dataBytes, style: { height: '400px' } }), damaged)
  return opened.page
}

const alertWith = (page: Page, text: string) => page.locator('[role="alert"]', { hasText: text })

describe('a file whose page cannot be read', () => {
  it('shows the message in place of the rows, after a sort by the column, and in place of its values', async () => {
    const page = await start()
    await alertWith(page, 'Could not read rows').waitFor()
    expect(await alertWith(page, 'Could not read rows').textContent()).toBe(`Could not read rows 1–500: ${ZSTD_FAILURE}`)
    await settle(page)
    expect(await page.locator('[data-skeleton]').count()).toBe(0)
    // One line for the failed rows: the rows after the first stay empty.
    expect(await page.locator('[role="row"][aria-rowindex="2"]').textContent()).toBe('2')
    await screenshot(page, 'grid-read-failure-rows')

    await page.locator('[data-column-key="label"]').click()
    await alertWith(page, 'Could not read the columns').waitFor()
    expect(await alertWith(page, 'Could not read the columns').textContent()).toBe(
      `Could not read the columns to sort, filter or group by: ${ZSTD_FAILURE}`,
    )

    await page.locator('[data-column-key="label"]').click({ button: 'right' })
    const menu = page.locator('[data-column-menu="label"]')
    await menu.getByRole('menuitem', { name: 'Filter by values...' }).click()
    await alertWith(page, 'Could not read values').waitFor()
    expect(await menu.getByText('Loading values...').count()).toBe(0)
    expect(await alertWith(page, 'Could not read values').textContent()).toBe(`Could not read values: ${ZSTD_FAILURE}`)
    await screenshot(page, 'grid-read-failure-values')
  })
})
