// The shell's and drop zone's own inputs, which the application root never
// passes: local files, URLs, byte buffers, no open action, the compact zone.
import { rmSync } from 'node:fs'
import type { Browser, Page } from 'playwright-core'
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest'
import {
  buildTestPage,
  button,
  DROP_ZONE,
  dropFiles,
  EMPTY_SHELL,
  launchChromium,
  openPage,
  settle,
  shellView,
  standInHost,
  type OpenedPage,
} from './harness'

declare global {
  interface Window {
    selected?: string[]
    fileA?: File
  }
}

let browser: Browser
let pageDir: string
let opened: OpenedPage | undefined

beforeAll(async () => {
  pageDir = await buildTestPage('shell.html')
  browser = await launchChromium()
})
afterEach(async () => {
  await opened?.close()
  opened = undefined
})
afterAll(async () => {
  await browser?.close()
  rmSync(pageDir, { recursive: true, force: true })
})

async function start(): Promise<Page> {
  opened = await openPage(browser, standInHost(), pageDir, 'shell.html')
  await opened.page.waitForFunction(() => typeof window.renderShell === 'function')
  return opened.page
}

/** Renders through `render` (run in the page) and waits for React to draw it. */
async function render(page: Page, render: () => void): Promise<void> {
  await page.evaluate(render)
  await settle(page)
}

const fileOf = (name: string, size: number) => ({ name, mimeType: 'application/octet-stream', buffer: Buffer.alloc(size) })

describe('ViewerShell inputs', () => {
  it('names a URL by its last path segment and keeps showing it after Close', async () => {
    const page = await start()
    await render(page, () => window.renderShell({ initialUrl: 'https://example.com/data/trips.parquet?v=2' }))
    expect(await shellView(page)).toEqual({ dropZone: false, closeButton: true, name: 'trips.parquet', size: undefined })
    await button(page, 'Close file').click()
    expect(await shellView(page)).toEqual({ dropZone: false, closeButton: true, name: '', size: undefined })
  })

  it('keeps showing a byte buffer after Close', async () => {
    const page = await start()
    await render(page, () => window.renderShell({ initialData: new ArrayBuffer(8) }))
    await button(page, 'Close file').click()
    expect(await shellView(page)).toEqual({ dropZone: false, closeButton: true, name: '', size: undefined })
  })

  it('replaces the shown file with each new initialFile', async () => {
    const page = await start()
    await render(page, () => window.renderShell({ initialFile: new File(['abc'], 'a.parquet') }))
    expect(await shellView(page)).toEqual({ dropZone: false, closeButton: true, name: 'a.parquet', size: '3 B' })
    await render(page, () => window.renderShell({ initialFile: new File([new Uint8Array(2048)], 'b.parquet') }))
    expect(await shellView(page)).toEqual({ dropZone: false, closeButton: true, name: 'b.parquet', size: '2.0 KB' })
  })

  it('takes a new initialSource without touching the shown name and size', async () => {
    const page = await start()
    await render(page, () => {
      window.fileA = new File(['abc'], 'a.parquet')
      window.renderShell({ initialFile: window.fileA })
    })
    await render(page, () =>
      window.renderShell({ initialFile: window.fileA, initialSource: { byteLength: 4, slice: () => new ArrayBuffer(0) } }),
    )
    expect(await shellView(page)).toEqual({ dropZone: false, closeButton: true, name: 'a.parquet', size: '3 B' })
    // After Close, a source arriving alone shows without a name, as the command-line file does.
    await button(page, 'Close file').click()
    await render(page, () =>
      window.renderShell({ initialFile: window.fileA, initialSource: { byteLength: 4, slice: () => new ArrayBuffer(0) } }),
    )
    expect(await shellView(page)).toEqual({ dropZone: false, closeButton: true, name: '', size: undefined })
  })

  it('opens its own file input from Open when there is no open action, and takes the same file twice', async () => {
    const page = await start()
    await render(page, () => window.renderShell({}))
    for (const round of [1, 2]) {
      const chooser = page.waitForEvent('filechooser')
      await button(page, 'Open file').click()
      const fileChooser = await chooser
      expect(await fileChooser.element().getAttribute('accept')).toBe('.parquet')
      await fileChooser.setFiles(fileOf('local.parquet', 1500))
      expect(await shellView(page), `round ${round}`).toEqual({
        dropZone: false,
        closeButton: true,
        name: 'local.parquet',
        size: '1.5 KB',
      })
      await button(page, 'Close file').click()
    }
  })
})

describe('FileDropZone inputs', () => {
  it('opens its own file input when it has no custom open, passing on any chosen file', async () => {
    const page = await start()
    await render(page, () =>
      window.renderDropZone({ onFileSelect: (file) => (window.selected ??= []).push(file.name) }),
    )
    const chooser = page.waitForEvent('filechooser')
    await page.locator(DROP_ZONE).click({ position: { x: 10, y: 10 } })
    await (await chooser).setFiles(fileOf('notes.txt', 1)) // the input does not check endings
    expect(await page.evaluate(() => window.selected)).toEqual(['notes.txt'])
  })

  it('takes its accepted endings, labels and compact form from its inputs', async () => {
    const page = await start()
    await render(page, () =>
      window.renderDropZone({
        compact: true,
        accept: ['.csv'],
        onFileSelect: (file) => (window.selected ??= []).push(file.name),
      }),
    )
    const zone = '[role="button"][aria-label="Drop a file here or click to select"]'
    expect(await page.locator(zone).locator('span').allTextContents()).toEqual(['+', 'Open file'])
    await dropFiles(page, zone, [{ name: 'x.parquet', bytes: [1] }])
    await dropFiles(page, zone, [{ name: 'data.csv', bytes: [1] }])
    expect(await page.evaluate(() => window.selected)).toEqual(['data.csv'])

    await render(page, () => window.renderDropZone({ label: 'Load trips', buttonLabel: 'Pick', onFileSelect: () => {} }))
    const full = page.getByRole('button', { name: 'Load trips', exact: true })
    expect(await full.locator('p, button').allTextContents()).toEqual([
      'Load trips',
      'Drag & drop a .parquet file here, or click to browse',
      'Pick',
      '.parquet',
    ])
  })
})
