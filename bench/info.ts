// The file information view on large footers: a file of 10,000 columns (one
// row group) and a file of 1,000 row groups, both written once by DuckDB into
// build/bench/. Prints, in Node, the model's cost (footer decode for
// reference, raw bounds, overview, schema tree, row-group rows, the chunk rows
// of one screen), and, in Chromium on a test page, the time from mounting to
// the drawn view, from a tab click to its drawn table, and the frame times
// while scrolling the biggest table. No assertions.
//   node bench/run.mjs bench/info.ts
import { DuckDBInstance } from '@duckdb/node-api'
import { existsSync, mkdirSync, readFileSync, rmSync } from 'node:fs'
import { cpus, loadavg } from 'node:os'
import { resolve } from 'node:path'
import { decodeFileMetadata } from '../parquet/metadata'
import { chunkRowOf, leafElementsOf, rowGroupRowsOf } from '../viewer/info/chunkModel'
import { overviewOf } from '../viewer/info/overview'
import { rawFooterOf } from '../viewer/info/rawFooter'
import { groupNodes, schemaModelOf, visibleSchemaRows } from '../viewer/info/schemaModel'
import { buildTestPage, launchChromium, openPage, standInHost } from '../app/test/harness'

const dir = resolve('build/bench')
const WIDE = `${dir}/info-wide-10000.parquet`
const GROUPS = `${dir}/info-groups-1000.parquet`

if (!existsSync(WIDE) || !existsSync(GROUPS)) {
  mkdirSync(dir, { recursive: true })
  const duckdb = await DuckDBInstance.create(':memory:')
  const connection = await duckdb.connect()
  const columns = Array.from({ length: 10_000 }, (_, k) => (k % 2 === 0 ? `(i + ${k})::INTEGER AS c${k}` : `'v' || (i % ${k}) AS c${k}`))
  await connection.run(`COPY (SELECT ${columns.join(', ')} FROM range(100) t(i)) TO '${WIDE}' (FORMAT parquet)`)
  // DuckDB cuts row groups at 2,048 rows at the least.
  await connection.run(
    `COPY (SELECT i::INTEGER AS id, i % 7 AS a, 'x' || (i % 11) AS b, {'p': i, 'q': i * 2} AS s FROM range(2048 * 1000) t(i))
     TO '${GROUPS}' (FORMAT parquet, ROW_GROUP_SIZE 2048)`,
  )
  connection.closeSync()
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b)
  return sorted[Math.floor(sorted.length / 2)]!
}

function timed(runs: number, work: () => unknown): number {
  work()
  const times: number[] = []
  for (let i = 0; i < runs; i++) {
    const started = performance.now()
    work()
    times.push(performance.now() - started)
  }
  return median(times)
}

const row = (what: string, value: string) => console.log(`${what.padEnd(58)} ${value.padStart(12)}`)
const ms = (value: number) => `${value.toFixed(1)} ms`

for (const [label, path] of [
  ['10,000 columns × 1 row group', WIDE],
  ['4 columns (5 leaves) × 1,000 row groups', GROUPS],
] as const) {
  const bytes = new Uint8Array(readFileSync(path))
  const metadata = decodeFileMetadata(bytes)
  const footer = bytes.subarray(bytes.length - metadata.metadata_length - 8)
  const raw = rawFooterOf(footer)
  const leaves = leafElementsOf(metadata)
  const model = schemaModelOf(metadata)
  console.log(`\n${label}: footer ${metadata.metadata_length.toLocaleString('en-US')} bytes, ${bytes.length.toLocaleString('en-US')} bytes in all`)
  console.log('model in Node (median of 9)')
  row('  footer decode (the reader, done once on open anyway)', ms(timed(9, () => decodeFileMetadata(bytes))))
  row('  raw bounds and encryption (rawFooterOf)', ms(timed(9, () => rawFooterOf(footer))))
  row('  overview', ms(timed(9, () => overviewOf(metadata, 'f', bytes.length, 'none'))))
  row('  schema tree (schemaModelOf)', ms(timed(9, () => schemaModelOf(metadata))))
  row('  schema rows, all groups open', ms(timed(9, () => visibleSchemaRows(model.nodes, groupNodes(model.nodes)))))
  row('  row-group rows', ms(timed(9, () => rowGroupRowsOf(metadata))))
  const chunkScreen = metadata.row_groups.length > 1 ? (i: number) => chunkRowOf(metadata, leaves, raw, i, 0) : (i: number) => chunkRowOf(metadata, leaves, raw, 0, i)
  row('  chunk rows of one screen (40 rows)', ms(timed(9, () => { for (let i = 0; i < 40; i++) chunkScreen(i) })))
}

// ---------------------------------------------------------------------------
// Chromium: the view alone on a test page (the grid is left out: it takes
// minutes to lay out 10,000 columns), the file read through a stand-in host.

// The module runner leaves NODE_ENV at "development", which would build React's development bundle.
process.env.NODE_ENV = 'production'
const pageDir = await buildTestPage('info.html')
const browser = await launchChromium()

interface PageFigures {
  footer: number
  open: number
  schemaTab: number
  rowGroupsTab: number
  frames: number[]
  steps: number[]
}

async function measure(path: string, scrollTable: 'Schema' | 'Column chunks' | 'Row groups'): Promise<PageFigures> {
  const host = standInHost({ files: { '/bench/file.parquet': new Uint8Array(readFileSync(path)) } })
  const opened = await openPage(browser, host, pageDir, 'info.html')
  const page = opened.page
  await page.setViewportSize({ width: 1280, height: 800 })
  await page.waitForFunction(() => typeof window.loadFile === 'function')
  const footer = await page.evaluate(() => window.loadFile('/bench/file.parquet'))
  // From the action to the first animation frame after the wanted element is in the DOM.
  const untilDrawn = (clickSelector: string | null, readySelector: string) =>
    page.evaluate(
      ({ clickSelector, readySelector }) =>
        new Promise<number>((done) => {
          const started = performance.now()
          if (clickSelector === null) window.showInfo()
          else (document.querySelector(clickSelector) as HTMLElement).click()
          const check = () => {
            if (document.querySelector(readySelector) !== null) requestAnimationFrame(() => done(performance.now() - started))
            else requestAnimationFrame(check)
          }
          check()
        }),
      { clickSelector, readySelector },
    )
  const open = await untilDrawn(null, '[data-info-panel] [data-field="rows"]')
  // The raw bounds arrive after the first frame; the tab figures are taken after them.
  await page.waitForTimeout(500)
  const schemaTab = await untilDrawn('[role="tab"]:nth-of-type(2)', '[role="table"][aria-label="Schema"] [data-index="0"]')
  const expandAll = page.getByRole('button', { name: 'Expand all' })
  if (scrollTable === 'Schema' && (await expandAll.isEnabled())) await expandAll.click()
  const rowGroupsTab = await untilDrawn('[role="tab"]:nth-of-type(3)', '[role="table"][aria-label="Column chunks"] [data-index="0"]')
  if (scrollTable === 'Schema') await page.getByRole('tab', { name: 'Schema' }).click()
  // 120 frames of 240 pixels each (about 8½ rows), as a fast wheel or a dragged thumb moves.
  const frames = await page.evaluate(
    (label) =>
      new Promise<number[]>((done) => {
        const table = document.querySelector(`[role="table"][aria-label="${label}"]`) as HTMLElement
        const times: number[] = []
        let last = performance.now()
        let step = 0
        const next = () => {
          const now = performance.now()
          if (step > 0) times.push(now - last)
          last = now
          if (step++ === 120) return done(times)
          table.scrollTop += 240
          requestAnimationFrame(next)
        }
        requestAnimationFrame(next)
      }),
    scrollTable,
  )
  // The script and layout one scroll step costs, without waiting for frames:
  // the scroll handler runs at once and the layout is forced.
  const steps = await page.evaluate((label) => {
    const table = document.querySelector(`[role="table"][aria-label="${label}"]`) as HTMLElement
    table.scrollTop = 0
    const times: number[] = []
    for (let i = 0; i < 120; i++) {
      const started = performance.now()
      table.scrollTop += 240
      table.dispatchEvent(new Event('scroll'))
      void document.body.offsetHeight
      times.push(performance.now() - started)
    }
    return times
  }, scrollTable)
  await opened.close()
  return { footer, open, schemaTab, rowGroupsTab, frames, steps }
}

for (const [label, path, table] of [
  ['10,000 columns', WIDE, 'Schema'],
  ['10,000 columns', WIDE, 'Column chunks'],
  ['1,000 row groups', GROUPS, 'Row groups'],
] as const) {
  const runs: PageFigures[] = []
  for (let i = 0; i < 3; i++) runs.push(await measure(path, table))
  const frames = runs.flatMap((r) => r.frames)
  console.log(`\nChromium, ${label} (median of 3 page loads; scrolling ${table}, ${frames.length} frames)`)
  row('  footer read and decoded by the reader (before the view)', ms(median(runs.map((r) => r.footer))))
  row('  view mounted to its drawn overview', ms(median(runs.map((r) => r.open))))
  row('  Schema tab click to its drawn table', ms(median(runs.map((r) => r.schemaTab))))
  row('  Row groups tab click to its drawn tables', ms(median(runs.map((r) => r.rowGroupsTab))))
  row(`  scrolling: frame time, median`, ms(median(frames)))
  row(`  scrolling: frame time, 95th percentile`, ms([...frames].sort((a, b) => a - b)[Math.floor(frames.length * 0.95)]!))
  row(`  scrolling: frame time, worst`, ms(Math.max(...frames)))
  const steps = runs.flatMap((r) => r.steps)
  row(`  one scroll step's script and layout, median`, ms(median(steps)))
  row(`  one scroll step's script and layout, worst`, ms(Math.max(...steps)))
}
console.log(`\nload average while measuring: ${loadavg().map((n) => n.toFixed(1)).join(' ')} (${cpus().length} cores)`)
await browser.close()
rmSync(pageDir, { recursive: true, force: true })
