// The real program showing a real file: toolbar counts, first rows, a sort
// by header click, and a clean exit, with screenshots of the real window.
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { DuckDBInstance } from '@duckdb/node-api'
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest'
import { startProgram, waitFor, type Program } from './harness'
import { clickElement, firstRow, screenshotScreen, toolbarStats } from './screen'
import { execute, findElements, type Session } from './webdriver'

const TIMEOUT = 180_000
const ROWS = 1_234_567

let dir: string
let file: string
let typed: string
let program: Program | undefined

beforeAll(async () => {
  dir = mkdtempSync(join(tmpdir(), 'tabrix-e2e-viewer-'))
  file = join(dir, 'counts.parquet')
  const db = await DuckDBInstance.create(':memory:', { threads: '2' })
  const connection = await db.connect()
  // score runs backwards, so sorting it ascending brings the file's last row to the top.
  await connection.run(`COPY (
    SELECT i AS id, 'row ' || i AS label, ${ROWS} - i AS score
    FROM range(${ROWS}) t(i)) TO '${file}' (FORMAT parquet)`)
  typed = join(dir, 'typed.parquet')
  await connection.run(`COPY (SELECT 12345678901234567890.12::DECIMAL(38,2) AS amount, DATE '2024-02-29' AS day,
    TIMESTAMP_NS '2024-02-29 13:45:30.123456789' AS at, UUID 'f6210000-0000-4000-8000-000000000001' AS id,
    [1.5, NULL]::DECIMAL(9,2)[] AS prices, {'city': 'Oslo', 'seen': [DATE '2024-01-01']} AS visit, MAP {'k': 1} AS tags
    UNION ALL SELECT NULL, NULL, NULL, NULL, [], NULL, NULL) TO '${typed}' (FORMAT parquet)`)
  connection.closeSync()
}, TIMEOUT)

afterEach(async () => {
  await program?.stop()
  program = undefined
})

afterAll(() => {
  if (dir) rmSync(dir, { recursive: true, force: true })
})

describe('the viewer in the real program', () => {
  it('shows the counts and first rows of a 1,234,567-row file, sorts by a header click, and exits with 0', async () => {
    program = await startProgram([file])
    const { session, display } = program

    const stats = await waitFor(async () => {
      const found = await toolbarStats(session)
      return found.length === 4 ? found : undefined
    }, 60_000, 'the toolbar statistics did not show')
    expect(stats).toEqual(['1,234,567', 'rows', '3', 'cols'])

    const first = await waitFor(async () => (await firstRow(session)) ?? undefined, 60_000, 'the first row was not drawn')
    expect(first).toEqual(['1', '0', 'row 0', String(ROWS)])
    const headers = await execute<string[]>(
      session,
      `return [...document.querySelectorAll('[data-column-key]')].map((cell) => cell.getAttribute('data-column-key'))`,
    )
    expect(headers).toEqual(['id', 'label', 'score'])
    await screenshotScreen(display, 'real-window-first-rows')

    const [score] = await findElements(session, '[data-column-key="score"]')
    await clickElement(session, score!)
    const sorted = await waitFor(async () => {
      const row = await firstRow(session)
      return row !== null && row[1] !== '0' ? row : undefined
    }, 60_000, 'the sorted first row was not drawn')
    expect(sorted).toEqual(['1', String(ROWS - 1), `row ${ROWS - 1}`, '1'])
    expect(await execute(session, `return document.querySelector('[data-column-key="score"] [data-marker="sort"]')?.textContent`)).toBe('↑')
    await screenshotScreen(display, 'real-window-sorted')

    expect(await program.close()).toBe(0)
  }, TIMEOUT)

  it('shows one column per top-level column, each value written by its type', async () => {
    program = await startProgram([typed])
    const { session, display } = program
    const first = await waitFor(async () => (await firstRow(session)) ?? undefined, 60_000, 'the first row was not drawn')
    expect(first).toEqual(['1', '12345678901234567890.12', '2024-02-29', '2024-02-29 13:45:30.123456789',
      'f6210000-0000-4000-8000-000000000001', '[1.50, null]', '{city: "Oslo", seen: [2024-01-01]}', '{"k": 1}'])
    expect(await toolbarStats(session)).toEqual(['2', 'rows', '7', 'cols'])
    const second = await execute<string[]>(session,
      `return [...document.querySelector('[role="row"][aria-rowindex="2"]').children].map((cell) => cell.textContent)`)
    expect(second).toEqual(['2', '∅', '∅', '∅', '∅', '[]', '∅', '∅'])
    // Numbers and date-times sit right-aligned with figures of one width.
    const amount = await execute<string[]>(session,
      `const style = getComputedStyle(document.querySelector('[role="row"][aria-rowindex="1"] [aria-colindex="1"]'))
       return [style.justifyContent, style.fontVariantNumeric]`)
    expect(amount).toEqual(['flex-end', 'tabular-nums'])
    await screenshotScreen(display, 'real-window-typed-values')
    expect(await program.close()).toBe(0)
  }, TIMEOUT)
})
