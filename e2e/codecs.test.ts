// The real program on compressed files: a ZSTD file's first rows are drawn,
// and a file whose first page is damaged shows the read's message in place of
// its rows, after which the Close button still closes the file.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { DuckDBInstance } from '@duckdb/node-api'
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest'
import { decodePageHeader } from '../parquet/decode/page'
import { decodeFileMetadata } from '../parquet/metadata'
import { startProgram, waitFor, type Program } from './harness'
import { clickElement, firstRow, screenshotScreen as saveScreen } from './screen'
import { execute, executeAsync, findElements, type Session } from './webdriver'

const TIMEOUT = 180_000
const ROWS = 200_000

let dir: string
let zstdFile: string
let damagedFile: string
let program: Program | undefined

beforeAll(async () => {
  dir = mkdtempSync(join(tmpdir(), 'tabrix-e2e-codecs-'))
  zstdFile = join(dir, 'zstd.parquet')
  damagedFile = join(dir, 'damaged.parquet')
  const db = await DuckDBInstance.create(':memory:', { threads: '2' })
  const connection = await db.connect()
  await connection.run(`COPY (SELECT i AS id, 'row ' || i AS label, (i * 7) % 1000 AS score FROM range(${ROWS}) t(i))
    TO '${zstdFile}' (FORMAT parquet, COMPRESSION zstd)`)
  connection.closeSync()
  // The first data page of id loses its ZSTD frame's magic number.
  const bytes = new Uint8Array(readFileSync(zstdFile))
  const chunk = decodeFileMetadata(bytes).row_groups[0]!.columns[0]!.meta_data!
  const cursor = { view: new DataView(bytes.buffer), offset: Number(chunk.data_page_offset) }
  decodePageHeader(cursor)
  bytes.fill(0, cursor.offset, cursor.offset + 4)
  writeFileSync(damagedFile, bytes)
}, TIMEOUT)

afterEach(async () => {
  await program?.stop()
  program = undefined
})

afterAll(() => {
  if (dir) rmSync(dir, { recursive: true, force: true })
})

/** Saves the whole Xvfb screen once the page has painted what the DOM holds (two frames, then a moment for the compositor). */
async function screenshotScreen(session: Session, display: string, name: string): Promise<string> {
  await executeAsync(session, `const done = arguments[arguments.length - 1]
    requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 300)))`)
  return saveScreen(display, name)
}

describe('compressed files in the real program', () => {
  it('draws the first rows of a ZSTD file', async () => {
    program = await startProgram([zstdFile])
    const first = await waitFor(async () => (await firstRow(program!.session)) ?? undefined, 60_000, 'the first row was not drawn')
    expect(first).toEqual(['1', '0', 'row 0', '0'])
    await screenshotScreen(program.session, program.display, 'real-window-zstd')
    expect(await program.close()).toBe(0)
  }, TIMEOUT)

  it('shows the message of a damaged page in place of its rows, and closes the file', async () => {
    program = await startProgram([damagedFile])
    const { session, display } = program
    const message = await waitFor(
      async () => (await execute<string | null>(session, `return document.querySelector('[role="grid"] [role="alert"]')?.textContent ?? null`)) ?? undefined,
      60_000,
      'no message was drawn for the damaged page',
    )
    expect(message).toMatch(/^Could not read rows 1–500: parquet ZSTD page does not decode: /)
    expect(await execute(session, `return document.querySelectorAll('[data-skeleton]').length`)).toBe(0)
    await screenshotScreen(session, display, 'real-window-damaged-page')

    const [close] = await findElements(session, '[aria-label="Close file"]')
    await clickElement(session, close!)
    await waitFor(async () => (await execute<boolean>(session, `return document.querySelector('[role="grid"]') === null`)) || undefined, 30_000, 'the file did not close')
    await screenshotScreen(session, display, 'real-window-damaged-closed')
    expect(await program.close()).toBe(0)
  }, TIMEOUT)
})
