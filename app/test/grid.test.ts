// The grid in the built page, against a stand-in host serving Parquet files
// written by DuckDB: opening, the four states, toolbar statistics, cell
// texts, and how it all looks.

import type { Browser, Page } from 'playwright-core'
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest'
import {
  button,
  dropFiles,
  ensurePageBuilt,
  launchChromium,
  openPage,
  screenshot,
  standInHost,
  waitForCalls,
  DROP_ZONE,
  type OpenedPage,
  type StandInHost,
} from './harness'
import { fixtureWriter, PEOPLE_SQL, type FixtureWriter } from './gridFixtures'
import { firstRowTexts, gridSelector, headerKeys, statsTexts, waitForRows } from './gridView'

const PEOPLE = '/data/people.parquet'
const COUNTS = '/data/counts.parquet'
const EMPTY = '/data/empty.parquet'

let browser: Browser
let opened: OpenedPage | undefined
let fixtures: FixtureWriter
const files: Record<string, Uint8Array> = {}

beforeAll(async () => {
  fixtures = await fixtureWriter()
  files[PEOPLE] = await fixtures.write('people.parquet', PEOPLE_SQL)
  files[COUNTS] = await fixtures.write('counts.parquet', 'SELECT i AS id, i % 10 AS digit FROM range(1234567) t(i)')
  files[EMPTY] = await fixtures.write('empty.parquet', 'SELECT 1::INTEGER AS a, 2::INTEGER AS b, 3::INTEGER AS c LIMIT 0')
  await ensurePageBuilt()
  browser = await launchChromium()
})
afterEach(async () => {
  await opened?.close()
  opened = undefined
})
afterAll(async () => {
  await browser?.close()
  fixtures?.close()
})

/** The page with `path` given on the command line. */
async function startWith(path: string | null, host: StandInHost = standInHost({ files, cliFilePath: path })): Promise<Page> {
  opened = await openPage(browser, host)
  await waitForCalls(host, 'get_cli_file_path')
  return opened.page
}

describe('opening a file', () => {
  it('shows the header, the first rows and the toolbar counts of the command-line file', async () => {
    const page = await startWith(PEOPLE)
    await waitForRows(page)
    // Every schema element is a column, nested ones included; records carry only the top-level ones.
    expect(await headerKeys(page)).toEqual(
      ['id', 'name', 'city', 'score', 'big', 'active', 'created', 'tags', 'list', 'element', 'point', 'x', 'y'],
    )
    expect(await firstRowTexts(page)).toEqual([
      '1',
      '0',
      'name 000',
      '∅',
      '75',
      '-5',
      'true',
      '"2024-01-31T12:00:00.000Z"',
      '["t0","u"]',
      '∅',
      '∅',
      '{"x":0,"y":0}',
      '∅',
      '∅',
    ])
    expect(await statsTexts(page)).toEqual(['300', 'rows', '13', 'cols'])
    await screenshot(page, 'grid-first-rows')
  })
})
