// Copying from the real program to the desktop: a 3×2 range selected with
// Shift+arrows and copied with Ctrl+C reaches the X clipboard (read back with
// xclip as a terminal or a spreadsheet would paste it); Enter opens the value
// inspector on a nested value.
import { execFile } from 'node:child_process'
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { DuckDBInstance } from '@duckdb/node-api'
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest'
import { startProgram, waitFor, type Program } from './harness'
import { screenshotScreen } from './screen'
import { execute, findElements, type Session } from './webdriver'

const TIMEOUT = 180_000

// WebDriver's codes for the keys pressed.
const SHIFT = '\uE008'
const CONTROL = '\uE009'
const ENTER = '\uE007'
const DOWN = '\uE015'
const RIGHT = '\uE014'

let dir: string
let file: string
let program: Program | undefined

beforeAll(async () => {
  dir = mkdtempSync(join(tmpdir(), 'tabrix-e2e-copy-'))
  file = join(dir, 'visits.parquet')
  const db = await DuckDBInstance.create(':memory:', { threads: '2' })
  const connection = await db.connect()
  await connection.run(`COPY (
    SELECT i AS id, 'name ' || i AS name, i * 1.5 AS score,
      {'city': ['Oslo', 'Lima', 'Quito'][i + 1], 'seen': [DATE '2024-01-01' + i::INTEGER, NULL]} AS visit
    FROM range(3) t(i)) TO '${file}' (FORMAT parquet)`)
  connection.closeSync()
}, TIMEOUT)

afterEach(async () => {
  await program?.stop()
  program = undefined
})

afterAll(() => {
  if (dir) rmSync(dir, { recursive: true, force: true })
})

/** The CLIPBOARD selection of the display, as a paste would get it. */
function readClipboard(display: string): Promise<string> {
  return new Promise((resolve, reject) => {
    execFile('xclip', ['-o', '-selection', 'clipboard'], { env: { ...process.env, DISPLAY: display }, timeout: 10_000 }, (error, stdout) =>
      error ? reject(error) : resolve(stdout),
    )
  })
}

async function post(session: Session, path: string, body: unknown): Promise<void> {
  const response = await fetch(`${session.driver}/session/${session.id}/${path}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  })
  if (!response.ok) throw new Error(`${path} failed: ${await response.text()}`)
}

/** Presses each chord in turn: its keys down in order, then up in reverse. */
async function pressChords(session: Session, chords: string[][]): Promise<void> {
  const actions = chords.flatMap((chord) => [
    ...chord.map((value) => ({ type: 'keyDown', value })),
    ...[...chord].reverse().map((value) => ({ type: 'keyUp', value })),
  ])
  await post(session, 'actions', { actions: [{ type: 'key', id: 'keyboard', actions }] })
}

async function clickCell(session: Session, row: number, col: number): Promise<void> {
  const [cell] = await findElements(session, `[role="row"][aria-rowindex="${row}"] [role="gridcell"][aria-colindex="${col}"]`)
  await post(session, `element/${cell!}/click`, {})
}

describe('copying in the real program', () => {
  it('puts a 3×2 selection on the X clipboard as tab-separated text, and shows a nested value in the inspector', async () => {
    program = await startProgram([file])
    const { session, display } = program
    await waitFor(
      async () => (await execute<boolean>(session, `return !!document.querySelector('[role="row"][aria-rowindex="3"] [role="gridcell"]')`)) || undefined,
      60_000,
      'the rows were not drawn',
    )
    await clickCell(session, 1, 1)
    await pressChords(session, [[SHIFT, DOWN], [SHIFT, DOWN], [SHIFT, RIGHT], [CONTROL, 'c']])
    const text = await waitFor(async () => {
      const pasted = await readClipboard(display).catch(() => '')
      return pasted.startsWith('0') ? pasted : undefined
    }, 20_000, 'the clipboard did not receive the copy')
    expect(text).toBe('0\tname 0\n1\tname 1\n2\tname 2')
    await screenshotScreen(display, 'real-window-selection-copied')

    await clickCell(session, 2, 4)
    await pressChords(session, [[ENTER]])
    const paths = await waitFor(
      async () => {
        const found = await execute<string[]>(
          session,
          `return [...document.querySelectorAll('[aria-label="Value inspector"] [role="treeitem"]')].map((item) => item.getAttribute('data-path'))`,
        )
        return found.length > 0 ? found : undefined
      },
      20_000,
      'the inspector did not show a tree',
    )
    expect(paths).toEqual(['visit', 'visit.city', 'visit.seen', 'visit.seen[0]', 'visit.seen[1]'])
    await screenshotScreen(display, 'real-window-inspector')
    expect(await program.close()).toBe(0)
  }, TIMEOUT)
})
