// The real program, honest about the whole file: a missing file, a folder and
// a text file named on the command line each get a message naming them; a
// 2,000,000-row file is named with its size in the toolbar and the window
// title, a value filter gives "N of M rows" with DuckDB's N, the wheel moves
// by rows, and a sort slowed by held reads shows its progress and stops on Escape.
import { execFile } from 'node:child_process'
import { mkdirSync, mkdtempSync, rmSync, statSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { DuckDBInstance, type DuckDBConnection } from '@duckdb/node-api'
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest'
import { formatFileSize } from '../app/format'
import { repoRoot, startProgram, waitFor, type Program } from './harness'
import { screenshotScreen, toolbarStats } from './screen'
import { execute, findElements, title, windowRect, type Session } from './webdriver'

const TIMEOUT = 240_000
const ROWS = 2_000_000
const ESCAPE = '\uE00C'

let dir: string
let big: string
let connection: DuckDBConnection
let program: Program | undefined

beforeAll(async () => {
  dir = mkdtempSync(join(tmpdir(), 'tabrix-e2e-whole-'))
  big = join(dir, 'big rows.parquet')
  const db = await DuckDBInstance.create(':memory:', { threads: '2' })
  connection = await db.connect()
  await connection.run(`COPY (
    SELECT i AS id, 'name-' || ((i * 7919) % ${ROWS}) AS name, 'city-' || (hash(i) % 100) AS city
    FROM range(${ROWS}) t(i)) TO '${big}' (FORMAT parquet)`)
  writeFileSync(join(dir, 'notes.txt'), 'just some text\n')
  writeFileSync(join(dir, 'fake.parquet'), 'just some text, not a Parquet file\n')
  mkdirSync(join(dir, 'folder.parquet'))
}, TIMEOUT)

afterEach(async () => {
  await program?.stop()
  program = undefined
})

afterAll(() => {
  connection?.closeSync()
  if (dir) rmSync(dir, { recursive: true, force: true })
})

/** The names of the top-level X windows, as the window system holds them. */
function windowNames(display: string): Promise<string[]> {
  return new Promise((resolve, reject) => {
    execFile('xwininfo', ['-display', display, '-root', '-children'], (error, stdout) => {
      if (error) return reject(error)
      resolve([...stdout.matchAll(/^\s+0x[0-9a-f]+ "(.*)":/gm)].map((match) => match[1] ?? ''))
    })
  })
}

// Wraps the extension's channel in the page so file reads wait until released:
// the page looks the channel up on every call.
const HOLD_READS = `
  const host = window.tabrixHost
  if (!host) return false
  window.heldReads = []
  window.realHost = host
  window.tabrixHost = {
    call(command, args, done, target) {
      if (command === 'file_read_range') window.heldReads.push(() => host.call(command, args, done, target))
      else host.call(command, args, done, target)
    },
    machineMemory: host.machineMemory,
    releaseMemory: () => host.releaseMemory?.(),
  }
  return window.tabrixHost !== host`
const RELEASE_READS = `
  window.tabrixHost = window.realHost
  for (const read of window.heldReads.splice(0)) read()
  return true`

async function post(session: Session, path: string, body: unknown): Promise<void> {
  const response = await fetch(`${session.driver}/session/${session.id}${path}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  })
  if (!response.ok) throw new Error(`${path} failed: ${await response.text()}`)
}

const click = (session: Session, element: string) => post(session, `/element/${element}/click`, {})
const typeInto = (session: Session, element: string, text: string) => post(session, `/element/${element}/value`, { text })
const pressKey = (session: Session, key: string) =>
  post(session, '/actions', { actions: [{ type: 'key', id: 'keys', actions: [{ type: 'keyDown', value: key }, { type: 'keyUp', value: key }] }] })

/** A right click in the middle of the element matching `css` (this driver takes pointer moves by viewport point only). */
async function rightClick(session: Session, css: string): Promise<void> {
  const [x, y] = await execute<[number, number]>(session, `const r = document.querySelector(arguments[0]).getBoundingClientRect(); return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)]`, [css])
  await post(session, '/actions', {
    actions: [{
      type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
      actions: [{ type: 'pointerMove', origin: 'viewport', x, y }, { type: 'pointerDown', button: 2 }, { type: 'pointerUp', button: 2 }],
    }],
  })
}

/**
 * Real wheel notches (X button events) over the middle of the element matching
 * `css`. WebKitWebDriver's wheel actions reached the page as one wheel event
 * however many were sent.
 */
async function wheel(program: Program, css: string, notches: number): Promise<void> {
  const [x, y] = await execute<[number, number]>(program.session, `const r = document.querySelector(arguments[0]).getBoundingClientRect(); return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)]`, [css])
  // Without a window manager the window has no frame: its page starts at its own corner.
  const window = await windowRect(program.session)
  await new Promise<void>((resolve, reject) => {
    execFile(join(repoRoot, 'build', 'host', 'wheel-notches'), [String(window.x + x), String(window.y + y), String(notches), 'down'], { env: { ...process.env, DISPLAY: program.display } }, (error, _out, stderr) =>
      error ? reject(new Error(`wheel-notches: ${stderr}`)) : resolve(),
    )
  })
}

async function one(session: Session, css: string): Promise<string> {
  return waitFor(async () => (await findElements(session, css))[0], 60_000, `nothing matches ${css}`)
}

/** The 1-based display position of the first row whose top is in view below the header. */
function firstRowInView(session: Session): Promise<number> {
  return execute(session, `
    const scroll = document.querySelector('[role="grid"] > div')
    const top = scroll.getBoundingClientRect().top + 36
    const row = [...document.querySelectorAll('[role="row"][aria-rowindex]')].find((r) => r.getBoundingClientRect().top >= top - 0.5)
    return Number(row.getAttribute('aria-rowindex'))`)
}

function problemTexts(session: Session): Promise<string[] | null> {
  return execute(session, `const box = document.querySelector('[data-open-problem]'); return box ? [...box.children].map((c) => c.textContent) : null`)
}

describe('command-line files that cannot be shown', () => {
  it.each([
    ['missing.parquet', 'The file was not found.'],
    ['folder.parquet', 'This is a folder, not a file.'],
    ['notes.txt', 'This is not a Parquet file: only a file whose name ends in .parquet is opened from the command line.'],
    ['fake.parquet', 'This is not a Parquet file (it does not end with the Parquet marker “PAR1”).'],
  ])('names %s and says what is wrong', async (name, plain) => {
    program = await startProgram([join(dir, name)])
    const texts = await waitFor(async () => (await problemTexts(program!.session)) ?? undefined, 60_000, 'no message')
    expect(texts?.slice(0, 2)).toEqual([`Cannot open “${name}”`, plain])
    // Drawn, not only in the document, before the screen is taken.
    await new Promise((r) => setTimeout(r, 1500))
    await screenshotScreen(program.display, `real-window-problem-${name.replace('.', '-')}`)
    expect(await program.close()).toBe(0)
  }, TIMEOUT)
})

describe(`a ${ROWS.toLocaleString('en-US')}-row file`, () => {
  it('is named with its size in the toolbar and the window title, filters to DuckDB\'s count, scrolls by rows, and shows and cancels a long sort', async () => {
    program = await startProgram([big])
    const { session, display } = program
    await waitFor(async () => (await toolbarStats(session)).length === 4, 60_000, 'no toolbar statistics')
    const named = await execute<string[]>(session, `const close = document.querySelector('button[aria-label="Close file"]'); return [...close.previousElementSibling.children].slice(1, 3).map((e) => e.textContent)`)
    expect(named).toEqual(['big rows.parquet', formatFileSize(statSync(big).size)])
    expect(await title(session)).toBe('big rows.parquet — Tabrix')
    await waitFor(async () => (await windowNames(display)).includes('big rows.parquet — Tabrix'), 10_000, 'the window title did not follow the page')
    expect(await toolbarStats(session)).toEqual(['2,000,000', 'rows', '3', 'cols'])
    await screenshotScreen(display, 'real-window-named')

    // Ten wheel notches move a few rows each, not thousands.
    await one(session, '[role="grid"]')
    expect(await firstRowInView(session)).toBe(1)
    await execute(session, `window.wheels = 0; document.addEventListener('wheel', () => window.wheels++, true)`)
    await wheel(program, '[role="grid"]', 10)
    await waitFor(async () => (await execute<number>(session, 'return window.wheels')) >= 10, 10_000, 'ten wheel events did not arrive')
    // The driver hands the notches over one by one: wait until the rows stand still.
    let last = -1
    const moved = await waitFor(async () => {
      await new Promise((r) => setTimeout(r, 500))
      const first = await firstRowInView(session)
      const settled = first > 1 && first === last
      last = first
      return settled ? first - 1 : undefined
    }, 15_000, 'the wheel did not move the rows')
    expect(moved).toBeGreaterThanOrEqual(10)
    expect(moved).toBeLessThanOrEqual(100)

    // Unchecking one city: the toolbar says how many rows are left of how many.
    await one(session, '[data-column-key="city"]')
    await rightClick(session, '[data-column-key="city"]')
    await one(session, '[role="menu"] [role="menuitem"]')
    const items = await findElements(session, '[role="menu"] [role="menuitem"]')
    const labels = await execute<string[]>(session, `return [...document.querySelectorAll('[role="menu"] [role="menuitem"]')].map((e) => e.textContent)`)
    await click(session, items[labels.findIndex((text) => text.includes('Filter by values'))]!)
    await one(session, '[data-value-summary]')
    expect(await execute(session, `return document.querySelector('[data-value-summary]').textContent`)).toBe('100 values')
    await typeInto(session, await one(session, '[role="menu"] input[type="text"]'), 'city-42')
    await waitFor(async () => (await execute<string>(session, `return document.querySelector('[data-value-summary]').textContent`)) === '1 of 100 values match', 10_000, 'the search found nothing')
    await click(session, await one(session, '[data-value-list] input[type="checkbox"]'))
    const buttons = await findElements(session, '[role="menu"] button')
    const names = await execute<string[]>(session, `return [...document.querySelectorAll('[role="menu"] button')].map((b) => b.textContent)`)
    await click(session, buttons[names.indexOf('Apply filter')]!)
    const reader = await connection.runAndReadAll(`SELECT count(*)::INTEGER AS n FROM read_parquet('${big}') WHERE city <> 'city-42'`)
    const kept = reader.getRowObjectsJS()[0]?.n as number
    const figure = await waitFor(async () => {
      const stats = await toolbarStats(session)
      return stats[0]?.includes(' of ') ? stats[0] : undefined
    }, 60_000, 'the toolbar did not show the filtered count')
    expect(figure).toBe(`${kept.toLocaleString('en-US')} of 2,000,000`)
    await screenshotScreen(display, 'real-window-filtered')

    // A sort by the name column: its reads of the file are held back, as a slow disk would, so
    // the sort lasts until Escape however fast this machine sorts; it shows what it does, and
    // Escape stops it.
    expect(await execute(session, HOLD_READS)).toBe(true)
    await click(session, await one(session, '[data-column-key="name"]'))
    await waitFor(async () => (await findElements(session, '[data-work-progress]')).length > 0, 30_000, 'no progress shown')
    expect(await execute<number>(session, 'return window.heldReads.length')).toBeGreaterThan(0)
    const progress = await execute<string>(session, `return document.querySelector('[data-work-progress]')?.textContent ?? ''`)
    expect(progress).toMatch(/^Reading “name”…/)
    await screenshotScreen(display, 'real-window-sort-progress')
    await pressKey(session, ESCAPE)
    await waitFor(async () => (await findElements(session, '[data-work-progress]')).length === 0, 10_000, 'Escape did not stop the sort')
    await execute(session, RELEASE_READS)
    expect(await execute(session, `return document.querySelector('[data-column-key="name"] [data-marker="sort"]')`)).toBeNull()
    expect((await toolbarStats(session))[0]).toBe(figure)

    await screenshotScreen(display, 'real-window-sort-cancelled')

    expect(await program.close()).toBe(0)
  }, TIMEOUT)
})
