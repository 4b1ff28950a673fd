// Closing a file gives its memory back: the page's heap (array buffers
// included), after a full collection, falls back to what it was before the
// file was opened, even after a sort and a grouping read whole columns.

import type { Browser, Page } from 'playwright-core'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { button, ensurePageBuilt, launchChromium, openPage, settle, standInHost, type OpenedPage } from './harness'
import { fixtureWriter, type FixtureWriter } from './gridFixtures'
import { waitForRows } from './gridView'

const PATH = '/data/rows.parquet'
let browser: Browser
let opened: OpenedPage | undefined
let fixtures: FixtureWriter
let rows: Uint8Array

beforeAll(async () => {
  fixtures = await fixtureWriter()
  // 300,000 rows: a whole column of unique texts is tens of megabytes in the page.
  rows = await fixtures.write(
    'rows.parquet',
    `SELECT i AS id, 'name-' || (i * 7919 % 300000) || '-' || md5(i::VARCHAR) AS name, 'city-' || (i % 40) AS city FROM range(300000) t(i)`,
    'ROW_GROUP_SIZE 50000',
  )
  await ensurePageBuilt()
  browser = await launchChromium()
})
afterAll(async () => {
  await opened?.close()
  await browser?.close()
  fixtures?.close()
})

/** Bytes the page's heap holds after a full collection, array buffers included. */
async function heldBytes(page: Page): Promise<number> {
  const cdp = await page.context().newCDPSession(page)
  let used = Infinity
  // A second collection takes what finalisers of the first let go.
  for (let i = 0; i < 3; i++) {
    await cdp.send('HeapProfiler.collectGarbage')
    await settle(page)
    const usage = (await cdp.send('Runtime.getHeapUsage')) as { usedSize: number; backingStorageSize?: number }
    used = Math.min(used, usage.usedSize + (usage.backingStorageSize ?? 0))
  }
  await cdp.detach()
  return used
}

async function whenIdle(page: Page): Promise<void> {
  await page.waitForFunction(() => document.querySelector('[data-work-progress]') === null)
  await settle(page)
}

describe('closing a file', () => {
  // Opened through the dialog, or named on the command line (which the
  // application root keeps, source and all, after the file is closed).
  it.each([
    ['opened through the dialog', { dialogReplies: [PATH] }],
    ['named on the command line', { cliFilePath: PATH }],
  ])('gives back what a file %s, its sort and its grouping took', async (_, init) => {
    const blank = await openPage(browser, standInHost({}))
    await button(blank.page, 'Open file').waitFor()
    const empty = await heldBytes(blank.page)
    await blank.close()

    opened = await openPage(browser, standInHost({ files: { [PATH]: rows }, ...init }))
    const { page } = opened
    if ('dialogReplies' in init) await button(page, 'Open file').click()
    await waitForRows(page)
    await page.locator('[data-column-key="name"]').click()
    await page.waitForFunction(() => document.querySelector('[role="row"][aria-rowindex="1"]')?.children[2]?.textContent?.startsWith('name-0-'))
    await page.locator('[data-column-key="city"]').click({ button: 'right' })
    await page.locator('[role="menu"]').getByText('Group by this column').click()
    await page.locator('[data-group-index]').first().waitFor()
    await whenIdle(page)
    const open = await heldBytes(page)

    await button(page, 'Close file').click()
    await button(page, 'Open file').waitFor()
    await whenIdle(page)
    const closed = await heldBytes(page)
    await opened.close()
    opened = undefined

    // The file's whole columns and caches are many megabytes; all but a sliver goes.
    expect(open - empty).toBeGreaterThan(20e6)
    expect(closed - empty).toBeLessThan((open - empty) * 0.1)
  })
})
