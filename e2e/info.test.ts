// The file information view in the real program: opened with a real Ctrl+I
// on a file with nested columns, several row groups and key-value metadata,
// each tab shown and photographed, a row group's click taking the grid to its
// first row, closed with a real Escape, and a clean exit.
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { DuckDBInstance } from '@duckdb/node-api'
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest'
import { startProgram, waitFor, type Program } from './harness'
import { screenshotScreen } from './screen'
import { execute, findElements, type Session } from './webdriver'

const TIMEOUT = 180_000
const GROUP_ROWS = 2048

let dir: string
let file: string
let program: Program | undefined

beforeAll(async () => {
  dir = mkdtempSync(join(tmpdir(), 'tabrix-e2e-info-'))
  file = join(dir, 'nested.parquet')
  const db = await DuckDBInstance.create(':memory:', { threads: '1' })
  const connection = await db.connect()
  await connection.run(`COPY (
    SELECT i::INTEGER AS id,
      (i / 100)::DECIMAL(38,2) AS amount,
      TIMESTAMPTZ '2024-01-01 00:00:00+00' + INTERVAL (i) SECOND AS seen,
      {'name': 'n' || i, 'place': {'x': i % 10, 'y': i % 7}} AS person,
      ['a' || i, 'b'] AS tags,
      MAP {'k': i} AS attrs
    FROM range(${GROUP_ROWS * 4}) t(i)) TO '${file}'
    (FORMAT parquet, ROW_GROUP_SIZE ${GROUP_ROWS}, KV_METADATA {origin: 'tabrix e2e', layout: '{"groups": 4, "nested": ["person", "tags"]}'})`)
  connection.closeSync()
}, TIMEOUT)

afterEach(async () => {
  await program?.stop()
  program = undefined
})

afterAll(() => {
  if (dir) rmSync(dir, { recursive: true, force: true })
})

async function post(session: Session, path: string, body: unknown): Promise<void> {
  const response = await fetch(`${session.driver}/session/${session.id}${path}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  })
  if (!response.ok) throw new Error(`${path} failed: ${await response.text()}`)
}

/** Real key presses through WebDriver's actions: each chord's keys go down in order and up in reverse. */
async function pressKeys(session: Session, ...keys: string[]): Promise<void> {
  const down = keys.map((value) => ({ type: 'keyDown', value }))
  const up = [...keys].reverse().map((value) => ({ type: 'keyUp', value }))
  await post(session, '/actions', { actions: [{ type: 'key', id: 'keyboard', actions: [...down, ...up] }] })
}

const CONTROL = '\uE009'
const ESCAPE = '\uE00C'

async function click(session: Session, css: string, index = 0): Promise<void> {
  const elements = await findElements(session, css)
  const element = elements[index]
  if (element === undefined) throw new Error(`nothing matches ${css}`)
  await post(session, `/element/${element}/click`, {})
}

const panelShown = (session: Session) => execute<boolean>(session, `return document.querySelector('[data-info-panel]') !== null`)

/** Field → text of the drawn rows of an information table. */
function tableRows(session: Session, label: string): Promise<Record<string, string>[]> {
  return execute(
    session,
    `const table = document.querySelector('[data-info-panel] [role="table"][aria-label="${label}"]')
     if (!table) return []
     return [...table.querySelectorAll('[role="row"][data-index]')].map((row) => Object.fromEntries(
       [...row.querySelectorAll('[data-field]')].map((cell) => [cell.getAttribute('data-field'), cell.textContent])))`,
  )
}

describe('the information view in the real program', () => {
  it('opens with Ctrl+I on a nested file, shows each tab, scrolls the grid to a row group, closes with Escape', async () => {
    program = await startProgram([file])
    const { session, display } = program
    await waitFor(async () => (await execute<boolean>(session, `return document.querySelector('[data-file-stats]') !== null`)) || undefined, 60_000, 'the file did not open')

    await pressKeys(session, CONTROL, 'i')
    await waitFor(async () => (await panelShown(session)) || undefined, 20_000, 'Ctrl+I did not open the view')
    const overview = await waitFor(
      async () =>
        execute<Record<string, string> | null>(
          session,
          `const fields = [...document.querySelectorAll('[data-info-panel] dd[data-field]')]
           const found = Object.fromEntries(fields.map((dd) => [dd.getAttribute('data-field'), dd.textContent]))
           // The encryption line is known once the footer has been walked for the bounds ("…" until then).
           return fields.length === 0 || found.encryption === '…' ? null : found`,
        ).then((found) => found ?? undefined),
      20_000,
      'the overview did not show',
    )
    expect(overview).toMatchObject({ rows: (GROUP_ROWS * 4).toLocaleString('en-US'), rowGroups: '4', columns: '6 top-level, 9 leaf', encryption: 'none' })
    await screenshotScreen(display, 'real-window-info-overview')

    await click(session, '[data-info-panel] [role="tab"]', 1)
    await click(session, '[data-info-panel] button[aria-label="Expand person"]')
    await click(session, '[data-info-panel] button[aria-label="Expand person.place"]')
    const schema = await tableRows(session, 'Schema')
    // As DuckDB writes them: texts with the UTF8 converted type alone.
    expect(schema.slice(0, 7).map((row) => [row.name?.replace(/^[▸▾]/, ''), row.physical, row.logical, row.converted])).toEqual([
      ['id', 'INT32', '', 'INT_32'],
      ['amount', 'FIXED_LEN_BYTE_ARRAY(16)', 'DECIMAL(38,2)', 'DECIMAL(38,2)'],
      ['seen', 'INT64', 'TIMESTAMP(us, UTC)', 'TIMESTAMP_MICROS'],
      ['person', 'group (2)', '', ''],
      ['name', 'BYTE_ARRAY', '', 'UTF8'],
      ['place', 'group (2)', '', ''],
      ['x', 'INT64', '', 'INT_64'],
    ])
    await screenshotScreen(display, 'real-window-info-schema')

    await click(session, '[data-info-panel] [role="tab"]', 2)
    await click(session, '[data-info-panel] [role="table"][aria-label="Row groups"] [data-index="2"]')
    const top = await waitFor(
      async () =>
        execute<string | null>(
          session,
          `const scroll = document.querySelector('[role="grid"] > div')
           const row = document.querySelector('[role="row"][aria-rowindex="' + (Math.round(scroll.scrollTop / 32) + 1) + '"]')
           return row && !row.querySelector('[data-skeleton]') ? row.children[1].textContent : null`,
        ).then((found) => found ?? undefined),
      20_000,
      'the grid did not show row group 2',
    )
    expect(top).toBe(String(2 * GROUP_ROWS))
    const chunks = await tableRows(session, 'Column chunks')
    expect(chunks.slice(0, 3).map((row) => [row.path, row.min, row.max])).toEqual([
      ['id', String(2 * GROUP_ROWS), String(3 * GROUP_ROWS - 1)],
      ['amount', (2 * GROUP_ROWS / 100).toFixed(2), ((3 * GROUP_ROWS - 1) / 100).toFixed(2)],
      ['seen', '2024-01-01 01:08:16+00', '2024-01-01 01:42:23+00'],
    ])
    await screenshotScreen(display, 'real-window-info-row-groups')

    await click(session, '[data-info-panel] [role="tab"]', 3)
    expect(await execute(session, `return [...document.querySelectorAll('[data-info-panel] section[data-key]')].map((s) => s.getAttribute('data-key'))`)).toEqual(
      expect.arrayContaining(['origin', 'layout']),
    )
    await screenshotScreen(display, 'real-window-info-key-value')

    await pressKeys(session, ESCAPE)
    await waitFor(async () => !(await panelShown(session)) || undefined, 20_000, 'Escape did not close the view')
    await screenshotScreen(display, 'real-window-info-closed')
    expect(await program.close()).toBe(0)
  }, TIMEOUT)
})
