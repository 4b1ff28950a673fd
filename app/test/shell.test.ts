import type { Browser, Page } from 'playwright-core'
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest'
import {
  actAndAwaitReply,
  callsOf,
  button,
  dropFiles,
  ensurePageBuilt,
  openProblemTexts,
  launchChromium,
  openPage,
  screenshot,
  shellView as view,
  DROP_ZONE,
  EMPTY_SHELL as EMPTY,
  standInHost,
  waitForCalls,
  type OpenedPage,
  type StandInHost,
} from './harness'

// The one font stack: the look's families, then the Noto fallbacks for other scripts and emoji.
const PAGE_FONT =
  '"Plus Jakarta Sans", Inter, system-ui, sans-serif, "Noto Sans", "Noto Sans Arabic", "Noto Sans Hebrew", "Noto Sans Devanagari", "Noto Sans CJK SC", "Noto Color Emoji"'

const TEN_BYTES = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9]
const SALES = '/home/user/data/sales.parquet'

let browser: Browser
let opened: OpenedPage | undefined

beforeAll(async () => {
  await ensurePageBuilt()
  browser = await launchChromium()
})
afterEach(async () => {
  await opened?.close()
  opened = undefined
})
afterAll(async () => {
  await browser?.close()
})

/** Loads the built page with `host` behind the bridge and waits until it has asked for the command-line file. */
async function start(host: StandInHost = standInHost()): Promise<Page> {
  opened = await openPage(browser, host)
  await waitForCalls(host, 'get_cli_file_path')
  // The host is asked before the shell is drawn: its keys work once it is.
  await opened.page.getByRole('button', { name: 'Open file' }).waitFor()
  return opened.page
}


describe('toolbar', () => {
  it('shows Open and About with their tooltips (no Settings until it has something to do), and no file group while nothing is open', async () => {
    const page = await start()
    const buttons = await page.$$eval('button', (all) =>
      all.map((b) => ({ label: b.getAttribute('aria-label'), title: b.title, text: b.textContent?.trim() })),
    )
    expect(buttons).toEqual([
      { label: 'Open file', title: 'Open file (Ctrl+O)', text: 'Open' },
      { label: 'About Tabrix', title: 'About Tabrix', text: '' },
      { label: null, title: '', text: 'Choose file' },
    ])
    expect(await view(page)).toEqual(EMPTY)
    expect(await page.locator(DROP_ZONE).locator('p, button').allTextContents()).toEqual([
      'Open a Parquet file',
      'Drag & drop a .parquet file here, or click to browse',
      'Choose file',
      '.parquet',
    ])
    await screenshot(page, 'empty-drop-zone')
  })

  it('lays the toolbar and drop zone out as designed', async () => {
    const page = await start()
    const looks = await page.evaluate((dropZone) => {
      const pick = (element: Element | null, ...names: string[]) => {
        const style = getComputedStyle(element!)
        return Object.fromEntries(names.map((n) => [n, style.getPropertyValue(n)]))
      }
      const toolbar = document.querySelector('#root > div > div')
      return {
        root: pick(document.querySelector('#root > div'), 'height', 'font-family', 'background-color', 'color'),
        toolbar: pick(toolbar, 'height', 'background-color', 'border-bottom', 'padding'),
        open: pick(document.querySelector('button[aria-label="Open file"]'), 'height', 'font-size', 'font-weight', 'border-radius', 'border'),
        zone: pick(document.querySelector(dropZone), 'max-width', 'padding', 'border', 'border-radius', 'background-color', 'font-family'),
      }
    }, DROP_ZONE)
    expect(looks).toEqual({
      root: { height: '600px', 'font-family': PAGE_FONT, 'background-color': 'rgb(255, 255, 255)', color: 'rgb(10, 37, 64)' },
      toolbar: { height: '40px', 'background-color': 'rgb(246, 249, 252)', 'border-bottom': '1px solid rgba(0, 0, 0, 0.06)', padding: '0px 6px' },
      open: { height: '28px', 'font-size': '12px', 'font-weight': '600', 'border-radius': '6px', border: '1px solid rgba(0, 0, 0, 0.08)' },
      zone: {
        'max-width': '420px',
        padding: '56px 48px',
        border: '2px dashed rgba(0, 0, 0, 0.08)',
        'border-radius': '16px',
        'background-color': 'rgb(246, 249, 252)',
        'font-family': PAGE_FONT,
      },
    })
  })
})

describe('drop zone', () => {
  it('opens a dropped .parquet file, showing its name and size, until Close', async () => {
    const page = await start()
    await dropFiles(page, DROP_ZONE, [{ name: 'x.parquet', bytes: TEN_BYTES }])
    expect(await view(page)).toEqual({ dropZone: false, closeButton: true, name: 'x.parquet', size: '10 B' })
    await screenshot(page, 'file-open')
    await button(page, 'Close file').click()
    expect(await view(page)).toEqual(EMPTY)
  })

  it.each(['report.PARQUET', 'data.csv'])('refuses a dropped %s with a message naming it', async (name) => {
    const page = await start()
    await dropFiles(page, DROP_ZONE, [{ name, bytes: TEN_BYTES }])
    expect(await view(page)).toEqual(EMPTY)
    expect((await openProblemTexts(page))?.[0]).toBe(`Cannot open “${name}”`)
    expect((await openProblemTexts(page))?.[1]).toMatch(/^This is not a Parquet file/)
  })

  it('opens only the first of two dropped files', async () => {
    const page = await start()
    await dropFiles(page, DROP_ZONE, [
      { name: 'first.parquet', bytes: [1, 2, 3] },
      { name: 'second.parquet', bytes: TEN_BYTES },
    ])
    expect(await view(page)).toEqual({ dropZone: false, closeButton: true, name: 'first.parquet', size: '3 B' })
  })

  it('takes back its drag-over look when the drag leaves', async () => {
    const page = await start()
    // Computed colours are read at rest, not halfway through the zone's transition.
    await page.addStyleTag({ content: '* { transition: none !important; }' })
    const border = () => page.$eval(DROP_ZONE, (zone) => getComputedStyle(zone).borderTopColor)
    const transfer = await page.evaluateHandle(() => new DataTransfer())
    await page.dispatchEvent(DROP_ZONE, 'dragover', { dataTransfer: transfer })
    expect(await border()).toBe('rgb(99, 102, 241)')
    await page.dispatchEvent(DROP_ZONE, 'dragleave', { dataTransfer: transfer })
    expect(await border()).toBe('rgba(0, 0, 0, 0.08)')
  })

  it.each<[string, (page: Page) => Promise<void>]>([
    ['a click on the zone', (page) => page.locator(DROP_ZONE).click({ position: { x: 10, y: 10 } })],
    ['its button', (page) => button(page, 'Choose file').click()],
    ['Enter on the focused zone', async (page) => { await page.focus(DROP_ZONE); await page.keyboard.press('Enter') }],
    ['Space on the focused zone', async (page) => { await page.focus(DROP_ZONE); await page.keyboard.press(' ') }],
  ])('opens the host dialog once on %s', async (_, activate) => {
    const host = standInHost({ files: { [SALES]: new Uint8Array(10) }, dialogReplies: [SALES] })
    const page = await start(host)
    await actAndAwaitReply(page, 'file_stat', () => activate(page))
    expect(callsOf(host, 'dialog_open_file')).toHaveLength(1)
    expect(await view(page)).toEqual({ dropZone: false, closeButton: true, name: 'sales.parquet', size: '10 B' })
  })
})

describe('about popover', () => {
  it('opens from the About button and closes on a press outside it, not inside it', async () => {
    const page = await start()
    const popover = page.locator('[data-about-popover]')
    await button(page, 'About Tabrix').click()
    expect(await popover.innerText()).toBe('Tabrix\nA fast, lightweight Parquet file viewer.\nv0.1.0')
    await screenshot(page, 'about-popover')
    await popover.getByText('v0.1.0').click()
    expect(await popover.count()).toBe(1)
    await page.mouse.click(300, 300)
    expect(await popover.count()).toBe(0)
  })

  it('closes again on a second press of the About button, and by keyboard too', async () => {
    const page = await start()
    const popover = page.locator('[data-about-popover]')
    const about = button(page, 'About Tabrix')
    await about.click()
    await about.click()
    expect(await popover.count()).toBe(0)
    await about.focus()
    await page.keyboard.press('Enter')
    expect(await popover.count()).toBe(1)
    await page.keyboard.press('Enter')
    expect(await popover.count()).toBe(0)
  })

  it('stays open while files are opened and closed', async () => {
    const page = await start()
    await button(page, 'About Tabrix').click()
    await dropFiles(page, DROP_ZONE, [{ name: 'x.parquet', bytes: TEN_BYTES }])
    // By keyboard: a mouse press on Close would be a press outside the popover.
    await button(page, 'Close file').focus()
    await page.keyboard.press('Enter')
    expect(await view(page)).toEqual(EMPTY)
    expect(await page.locator('[data-about-popover]').count()).toBe(1)
  })
})

describe('opening through the host dialog', () => {
  it('asks the dialog for one Parquet file on Ctrl+O and on the Open button alike', async () => {
    const host = standInHost({ files: { [SALES]: new Uint8Array(2048), '/tmp/other.parquet': new Uint8Array(1) } })
    host.dialogReplies.push(SALES, '/tmp/other.parquet')
    const page = await start(host)
    await actAndAwaitReply(page, 'file_stat', () => page.keyboard.press('Control+o'))
    expect(await view(page)).toEqual({ dropZone: false, closeButton: true, name: 'sales.parquet', size: '2.0 KB' })
    await actAndAwaitReply(page, 'file_stat', () => button(page, 'Open file').click())
    expect(await view(page)).toEqual({ dropZone: false, closeButton: true, name: 'other.parquet', size: '1 B' })
    const filters = [{ name: 'Parquet', extensions: ['parquet'] }]
    expect(callsOf(host, 'dialog_open_file')).toEqual([
      { command: 'dialog_open_file', args: { multiple: false, filters } },
      { command: 'dialog_open_file', args: { multiple: false, filters } },
    ])
    expect(callsOf(host, 'file_stat').map((call) => call.args)).toEqual([{ path: SALES }, { path: '/tmp/other.parquet' }])
  })

  it('leaves Ctrl+Shift+O alone', async () => {
    const host = standInHost({ files: { [SALES]: new Uint8Array(1) }, dialogReplies: [SALES] })
    const page = await start(host)
    await page.keyboard.press('Control+Shift+O')
    // The Open button's reply proves the page has handled the key press before it.
    await actAndAwaitReply(page, 'file_stat', () => button(page, 'Open file').click())
    expect(callsOf(host, 'dialog_open_file')).toHaveLength(1)
  })

  it('names a file picked by a Windows-style path after its last backslash', async () => {
    const path = 'C:\\Users\\me\\q1.parquet'
    const page = await start(standInHost({ files: { [path]: new Uint8Array(1) }, dialogReplies: [path] }))
    await actAndAwaitReply(page, 'file_stat', () => page.keyboard.press('Control+o'))
    expect((await view(page)).name).toBe('q1.parquet')
  })

  it('changes nothing when the dialog is cancelled, with nothing or a dropped file shown', async () => {
    const host = standInHost({ dialogReplies: [null, ''] })
    const page = await start(host)
    await actAndAwaitReply(page, 'dialog_open_file', () => page.keyboard.press('Control+o'))
    expect(await view(page)).toEqual(EMPTY)
    await dropFiles(page, DROP_ZONE, [{ name: 'x.parquet', bytes: TEN_BYTES }])
    await actAndAwaitReply(page, 'dialog_open_file', () => button(page, 'Open file').click())
    expect(await view(page)).toEqual({ dropZone: false, closeButton: true, name: 'x.parquet', size: '10 B' })
  })

  it('shows a message naming a picked file that cannot be read, in place of the file shown before', async () => {
    const host = standInHost({ dialogReplies: ['/gone.parquet'] })
    const page = await start(host)
    await dropFiles(page, DROP_ZONE, [{ name: 'x.parquet', bytes: TEN_BYTES }])
    await actAndAwaitReply(page, 'file_stat', () => page.keyboard.press('Control+o'))
    await page.locator('[data-open-problem]').waitFor()
    expect(await view(page)).toEqual(EMPTY)
    expect(await openProblemTexts(page)).toEqual([
      'Cannot open “gone.parquet”',
      'The file was not found.',
      'file_stat /gone.parquet: No such file or directory',
    ])
    expect(await page.title()).toBe('Tabrix')
  })
})

describe('command-line file', () => {
  it('opens the file named on the command line, and names it when it is no Parquet file', async () => {
    const host = standInHost({ cliFilePath: '/data/cli.parquet', files: { '/data/cli.parquet': new Uint8Array(10) } })
    opened = await openPage(browser, host)
    await waitForCalls(host, 'file_stat')
    // Only the viewer's reads of the file follow, until it shows why it cannot read it.
    await opened.page.locator('[data-open-problem]').waitFor()
    expect(await openProblemTexts(opened.page)).toEqual([
      'Cannot open “cli.parquet”',
      'This is not a Parquet file (it does not end with the Parquet marker “PAR1”).',
      'parquet file invalid (footer != PAR1)',
    ])
    const commands = host.calls.map((call) => call.command)
    expect(commands.slice(0, 2)).toEqual(['get_cli_file_path', 'file_stat'])
    expect(new Set(commands.slice(2))).toEqual(new Set(['file_read_range']))
  })

  it.each<[string, Partial<Parameters<typeof standInHost>[0]>, string[]]>([
    ['missing', { cliFilePath: '/data/missing.parquet' }, ['Cannot open “missing.parquet”', 'The file was not found.', 'file_stat /data/missing.parquet: No such file or directory']],
    ['a folder', { cliFilePath: '/data/dir.parquet', directories: ['/data/dir.parquet'] }, ['Cannot open “dir.parquet”', 'This is a folder, not a file.', 'file_stat /data/dir.parquet: Is a directory']],
    ['not taken by the host', { cliProblem: { path: '/data/notes.txt', problem: 'name does not end in .parquet' } }, [
      'Cannot open “notes.txt”',
      'This is not a Parquet file: only a file whose name ends in .parquet is opened from the command line.',
      'name does not end in .parquet: /data/notes.txt',
    ]],
  ])('shows a message naming the command-line file when it is %s, above the drop zone', async (_, init, expected) => {
    const host = standInHost(init)
    opened = await openPage(browser, host)
    await opened.page.locator('[data-open-problem]').waitFor()
    expect(await openProblemTexts(opened.page)).toEqual(expected)
    expect(await view(opened.page)).toEqual(EMPTY)
    await screenshot(opened.page, `cli-problem-${_.replace(/ /g, '-')}`)
  })
})

describe('long file names', () => {
  it('cut the name with an ellipsis and keep the right-hand buttons in the toolbar', async () => {
    const page = await start()
    await dropFiles(page, DROP_ZONE, [{ name: `${'very-long-name-'.repeat(30)}.parquet`, bytes: TEN_BYTES }])
    const layout = await page.evaluate(() => {
      const close = document.querySelector('button[aria-label="Close file"]')!
      const name = close.previousElementSibling!.children[1] as HTMLElement
      const about = document.querySelector('button[aria-label="About Tabrix"]')!.getBoundingClientRect()
      return {
        nameCut: name.scrollWidth > name.clientWidth,
        ellipsis: getComputedStyle(name).textOverflow,
        closeVisible: close.getBoundingClientRect().right <= about.left,
        aboutInside: about.right <= window.innerWidth,
      }
    })
    expect(layout).toEqual({ nameCut: true, ellipsis: 'ellipsis', closeVisible: true, aboutInside: true })
    await screenshot(page, 'long-file-name')
  })
})
