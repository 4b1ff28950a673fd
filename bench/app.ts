// The whole program on the 10-million-row benchmark file, in its real window
// under Xvfb (driven through WebKitWebDriver): how soon the first rows are
// drawn, how long a jump to the middle of the scroll bar and a header-click
// sort take until their rows are drawn, and the frame rate while scrolling.
// Times are taken inside the page (performance.now, animation frames): an
// action counts as done at the first animation frame whose DOM shows its
// rows loaded. Figures are printed as they are measured. Last, the page is
// replaced by a bare scrolling box: the smoothest scrolling this display gives.
// The host's reads are timed on their own too: one slice as one
// file_read_range against the four commands of a handle, small and large.
// The web process's memory (resident set) is printed for an empty window (a
// run of its own, started without a file), after the file is shown, after
// each of sort, filter and group, and 10 s and 25 s after Close.
//
//   node bench/run.mjs bench/app.ts [--no-sort] [--memory] [--value-filter] [--rows=N]
// --value-filter replaces the sort, filter and group steps by a filter of a
// million values of the unique column through its value list.
// --memory skips the jumps and scrolling: only the steps that memory is measured after.
// --rows=N opens the file's first N rows instead (written to a temporary
// folder), without the sort, filter and group steps: 40,000 rows, for one,
// fit the body unscaled.
// PROGRAM=path runs another build of the automation program, e.g. to compare.
import { DuckDBInstance } from '@duckdb/node-api'
import { mkdtempSync, readFileSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { startProgram, waitFor, webProcessOf, type Program } from '../e2e/harness'
import { execute, executeAsync, type Session } from '../e2e/webdriver'
import { BENCH_ROWS, ensureBenchFile } from './fixture'
import { coldWindowMs } from './coldWindow'

const benchFile = await ensureBenchFile()
const rowsOption = process.argv.find((arg) => arg.startsWith('--rows='))
const ROWS = rowsOption === undefined ? BENCH_ROWS : Number(rowsOption.slice('--rows='.length))
if (!Number.isInteger(ROWS) || ROWS < 1 || ROWS > BENCH_ROWS) throw new Error(`--rows wants a whole number from 1 to ${BENCH_ROWS}, not ${rowsOption}`)

const db = await DuckDBInstance.create(':memory:')
const connection = await db.connect()
const smallDir = ROWS === BENCH_ROWS ? null : mkdtempSync(join(tmpdir(), 'bench-app-'))
const file = smallDir === null ? benchFile : join(smallDir, `rows-${ROWS}.parquet`)
if (smallDir !== null) await connection.run(`COPY (SELECT * FROM read_parquet('${benchFile}') WHERE id < ${ROWS}) TO '${file}' (FORMAT parquet)`)
// The sorted first row, from DuckDB: the smallest value, ties in file order.
const duckStart = performance.now()
const duckRows = (await connection.runAndReadAll(`SELECT id FROM read_parquet('${file}') ORDER BY value, id LIMIT 30`)).getRowObjectsJS()
const duckSort = performance.now() - duckStart
const sortedFirst = String(duckRows[0]!.id)
connection.closeSync()

const ms = (value: number) => `${value.toFixed(0)} ms`
function report(what: string, value: string, goal = ''): void {
  console.log(`${what.padEnd(74)} ${value.padStart(26)}   ${goal}`)
}

/** Runs `body` in the page as an async function; its return value comes back. */
async function inPage<T>(session: Session, body: string): Promise<T> {
  const result = await executeAsync<T | { failure: string }>(
    session,
    `const done = arguments[arguments.length - 1]
     ;(async () => { ${body} })().then(done, (e) => done({ failure: String(e) }))`,
  )
  if (result !== null && typeof result === 'object' && 'failure' in result) throw new Error(`in the page: ${result.failure}`)
  return result as T
}

// Installed in the page: the scroll element, the rows in view, whether they
// show loaded values, and a wait for the first animation frame passing a test.
const HELPERS = `
  window.benchScroll = () => document.querySelector('[role="grid"] > div')
  window.benchRowsInView = () => {
    const scroll = window.benchScroll()
    const top = scroll.getBoundingClientRect().top + 36
    const bottom = scroll.getBoundingClientRect().top + scroll.clientHeight
    return [...scroll.querySelectorAll('[role="row"][aria-rowindex]')]
      .filter((row) => row.getBoundingClientRect().top >= top - 0.5 && row.getBoundingClientRect().bottom <= bottom + 0.5)
  }
  window.benchLoaded = (rows) => rows.length > 0 && rows.every((row) => row.querySelector('[data-skeleton]') === null)
  window.benchFrameWhen = (test, limit) => new Promise((resolve, reject) => {
    const start = performance.now()
    const step = (now) => {
      if (test()) return resolve(now)
      if (now - start > limit) return reject(new Error('timed out'))
      requestAnimationFrame(step)
    }
    requestAnimationFrame(step)
  })
  // Long waits are polled from outside: the page keeps its result in window.benchResult.
  window.benchTimeUntil = (test, limit) => {
    const t0 = performance.now()
    window.benchResult = undefined
    window.benchFrameWhen(test, limit).then((t1) => { window.benchResult = t1 - t0 }, () => { window.benchResult = -1 })
  }
`

/** Polls the page's window.benchResult (set by benchTimeUntil). */
async function result(session: Session, limit: number, what: string): Promise<number> {
  const value = await waitFor(async () => (await execute<number | null>(session, 'return window.benchResult')) ?? undefined, limit, what)
  if (value < 0) throw new Error(`${what}: timed out in the page`)
  return value
}

interface FrameStats {
  fps: number
  max: number
  over50: number
  frames: number
  loadedFrames: number
  /** The first row in view at the end less the one at the start. */
  rowsMoved: number
}

/** Animation frames for `seconds`; `perFrame` (a statement) runs in each. */
function frames(session: Session, seconds: number, perFrame = ''): Promise<FrameStats> {
  return inPage(
    session,
    `const times = []
     let loadedFrames = 0
     const firstInView = () => Number(window.benchRowsInView()[0]?.getAttribute('aria-rowindex') ?? NaN)
     const firstAtStart = firstInView()
     await new Promise((resolve) => {
       const step = (now) => {
         times.push(now)
         if (now - times[0] >= ${seconds * 1000}) return resolve()
         ${perFrame}
         if (window.benchLoaded(window.benchRowsInView())) loadedFrames++
         requestAnimationFrame(step)
       }
       requestAnimationFrame(step)
     })
     const gaps = times.slice(1).map((t, i) => t - times[i])
     return {
       fps: gaps.length / ((times[times.length - 1] - times[0]) / 1000),
       max: Math.max(...gaps),
       over50: gaps.filter((g) => g > 50).length,
       frames: gaps.length,
       loadedFrames,
       rowsMoved: firstInView() - firstAtStart,
     }`,
  )
}

/** CPU time in milliseconds of a process: its main thread, and all its threads. */
function cpuTime(pid: number | undefined): { main: number; all: number } {
  if (pid === undefined) return { main: NaN, all: NaN }
  const ticks = (stat: string) => {
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ')
    return (Number(fields[11]) + Number(fields[12])) * 10
  }
  try {
    return { main: ticks(readFileSync(`/proc/${pid}/task/${pid}/stat`, 'utf8')), all: ticks(readFileSync(`/proc/${pid}/stat`, 'utf8')) }
  } catch {
    return { main: NaN, all: NaN }
  }
}

/**
 * Frames, with the web process's CPU time per frame: unlike the frame rate,
 * it holds up when other work shares the machine. "All" includes the
 * compositor's and the software rasteriser's threads.
 */
async function framesWithCpu(program: Program, seconds: number, perFrame: string): Promise<FrameStats & { cpu: string }> {
  const pid = webProcessOf(program)?.pid
  const before = cpuTime(pid)
  const stats = await frames(program.session, seconds, perFrame)
  const after = cpuTime(pid)
  const per = (ms: number) => (ms / stats.frames).toFixed(1)
  return { ...stats, cpu: `${per(after.main - before.main)} / ${per(after.all - before.all)} ms` }
}

/** The resident memory of the program's web process, in MB (10^6 bytes). */
function webMemory(program: Program): number {
  const pid = webProcessOf(program)?.pid
  if (pid === undefined) return NaN
  try {
    const line = readFileSync(`/proc/${pid}/status`, 'utf8').split('\n').find((l) => l.startsWith('VmRSS:'))
    return (Number(line?.split(/\s+/)[1]) * 1024) / 1e6
  } catch {
    return NaN
  }
}

const memoryFigures: [string, number][] = []
function reportMemory(program: Program, when: string, goal = ''): number {
  const mb = webMemory(program)
  memoryFigures.push([when, mb])
  report(`web process memory ${when}`, `${mb.toFixed(0)} MB`, goal)
  return mb
}

/** The web process's memory with nothing open: a program started without a file, after its page settles. */
async function emptyStateMemory(): Promise<number> {
  const empty = await startProgram([], { timeout: 60_000, program: process.env.PROGRAM })
  try {
    await waitFor(async () => (await execute<boolean>(empty.session, `return document.querySelector('[data-file-stats]') === null && document.body.textContent !== ''`)) || undefined, 60_000, 'the empty window did not show')
    await new Promise((r) => setTimeout(r, 5000))
    return reportMemory(empty, 'in an empty window (its own run), 5 s after start')
  } finally {
    await empty.stop()
  }
}

/** Opens the column menu of `column` as a right click on its header does. */
async function openColumnMenu(session: Session, column: string): Promise<void> {
  await execute(
    session,
    `const header = document.querySelector('[data-column-key="${column}"]')
     const box = header.getBoundingClientRect()
     header.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: box.left + 10, clientY: box.top + 10 }))`,
  )
  await waitFor(async () => (await execute<boolean>(session, `return document.querySelector('[data-column-menu="${column}"]') !== null`)) || undefined, 10_000, `no menu for ${column}`)
}

/** Clicks the button of the open menu whose text is `text`. */
async function clickButton(session: Session, text: string): Promise<void> {
  const clicked = await execute<boolean>(
    session,
    `const button = [...document.querySelectorAll('[role="menu"] button')].find((b) => b.textContent.trim().endsWith(${JSON.stringify(text)}))
     if (!button) return false
     button.click()
     return true`,
  )
  if (!clicked) throw new Error(`no button "${text}"`)
}

/** Waits until `test` (a page expression) holds and no computation shows its progress; then 2 s more for the rows to be drawn. */
async function settled(session: Session, test: string, what: string): Promise<number> {
  const start = performance.now()
  await waitFor(async () => (await execute<boolean>(session, `return (${test}) && document.querySelector('[data-work-progress]') === null`)) || undefined, 3_600_000, what)
  const took = performance.now() - start
  await new Promise((r) => setTimeout(r, 2000))
  return took
}

/**
 * Filter on "city" (one of its 100 values kept) and group by "flag", after
 * the sort; then Close, and the memory after 10 s and 25 s.
 */
async function filterGroupClose(program: Program, empty: number): Promise<void> {
  const { session } = program
  await openColumnMenu(session, 'city')
  await clickButton(session, 'Filter by values...')
  await waitFor(async () => (await execute<boolean>(session, `return document.querySelector('[data-value-summary]') !== null`)) || undefined, 600_000, 'the value list of city')
  await clickButton(session, 'Select none')
  await execute(session, `document.querySelector('[data-value-line] input').click()`)
  await clickButton(session, 'Apply filter')
  // The toolbar shows "N of M rows" once the filter's order is published.
  const filtered = `(document.querySelector('[data-file-stats]')?.textContent ?? '').includes(' of ')`
  report('filter on "city" (one value of 100) until its rows are counted', ms(await settled(session, filtered, 'filter')))
  reportMemory(program, 'after sort + filter')
  await openColumnMenu(session, 'flag')
  await clickButton(session, 'Group by this column')
  report('group by "flag" until its groups are drawn', ms(await settled(session, `document.querySelector('[data-group-index]') !== null`, 'group')))
  reportMemory(program, 'after sort + filter + group', '≤ 600 MB')
  await execute(session, `document.querySelector('[aria-label="Close file"]').click()`)
  await new Promise((r) => setTimeout(r, 10_000))
  const after10 = reportMemory(program, '10 s after Close', `≤ empty + 100 MB (${(empty + 100).toFixed(0)} MB)`)
  await new Promise((r) => setTimeout(r, 15_000))
  reportMemory(program, '25 s after Close')
  report('  10 s after Close minus the empty window', `${(after10 - empty).toFixed(0)} MB`, '≤ 100 MB')
}

/**
 * Slices of the file read through the extension's channel as the page reads
 * them, sequentially, at offsets spread over the file: by path in one
 * command (file_read_range), and by a handle in four (file_open, file_seek,
 * file_read, handle_close). Medians of `count` reads each.
 */
async function hostReads(session: Session, path: string): Promise<void> {
  const times = await inPage<Record<string, number>>(
    session,
    `const host = window.tabrixHost
     const call = (command, args, target) => new Promise((resolve, reject) =>
       host.call(command, JSON.stringify(args), (error, result) => (error === null ? resolve(result) : reject(new Error(error))), target))
     const path = ${JSON.stringify(path)}
     const { size } = JSON.parse(await call('file_stat', { path }))
     const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)]
     const count = 21
     const result = {}
     for (const length of [4096, 1 << 20]) {
       const target = new Uint8Array(length)
       const ranged = [], handled = []
       for (let i = 0; i < count; i++) {
         const offset = Math.floor(((i + 0.5) / count) * (size - length))
         let t = performance.now()
         await call('file_read_range', { path, offset, length }, target)
         ranged.push(performance.now() - t)
         t = performance.now()
         const handle = JSON.parse(await call('file_open', { path, options: { read: true } }))
         await call('file_seek', { handle, offset, whence: 0 })
         await call('file_read', { handle, length }, target)
         await call('handle_close', { handle })
         handled.push(performance.now() - t)
       }
       result['range ' + length] = median(ranged)
       result['handle ' + length] = median(handled)
     }
     return result`,
  )
  for (const [length, what] of [[4096, '4 KiB'], [1 << 20, '1 MiB']] as const) {
    report(`host read of a ${what} slice: one file_read_range / open, seek, read, close (median of 21)`,
      `${times[`range ${length}`]!.toFixed(1)} / ${times[`handle ${length}`]!.toFixed(1)} ms`)
  }
}

async function measure(program: Program, spawned: number): Promise<void> {
  const { session } = program

  // Start: the viewer marks the frame its first rows are drawn.
  await waitFor(
    async () => (await execute<number>(session, `return performance.getEntriesByName('tabrix:first-rows').length`)) > 0,
    120_000,
    'the first rows were not drawn',
  )
  const start = await execute<{ origin: number; domReady: number; firstRows: number }>(
    session,
    `return {
       origin: performance.timeOrigin,
       domReady: performance.getEntriesByType('navigation')[0].domContentLoadedEventEnd,
       firstRows: performance.getEntriesByName('tabrix:first-rows')[0].startTime,
     }`,
  )
  report('program start to page ready (Xvfb, WebDriver and WebKit start-up included)', ms(start.origin + start.domReady - spawned))
  // Without a GPU the host paints on the CPU and asks for less motion: the figures depend on both.
  const environment = webProcessOf(program)?.environment
  const cpuPainting = environment === undefined ? 'unknown' : String(environment.includes('WEBKIT_SKIA_ENABLE_CPU_RENDERING=1'))
  report('web process paints on the CPU; page asked for reduced motion', `${cpuPainting}; ${await execute<boolean>(session, "return matchMedia('(prefers-reduced-motion: reduce)').matches")}`)
  report('page ready to first rows drawn', ms(start.firstRows - start.domReady), '≤ 300 ms')
  // The steps between, from the page's own marks and its first paint.
  const steps = await execute<[string, number][]>(
    session,
    `const nav = performance.getEntriesByType('navigation')[0]
     return [['response end', nav.responseEnd], ['DOM ready', nav.domContentLoadedEventEnd],
       ...performance.getEntriesByType('paint').map((p) => [p.name, p.startTime]),
       ...performance.getEntriesByType('mark').filter((m) => m.name.startsWith('tabrix:')).map((m) => [m.name, m.startTime])]
       .sort((a, b) => a[1] - b[1])`,
  )
  report('  page steps since navigation start', steps.map(([name, at]) => `${name.replace('tabrix:', '')} ${at.toFixed(0)}`).join(', '))
  const firstPaint = steps.find(([name]) => name === 'first-contentful-paint' || name === 'first-paint')
  if (firstPaint !== undefined) report('first paint to first rows drawn', ms(start.firstRows - firstPaint[1]), '≤ 150 ms')
  await execute(session, HELPERS)
  await new Promise((r) => setTimeout(r, 2000))
  reportMemory(program, '2 s after the first rows are drawn')
  if (process.argv.includes('--memory')) return
  // An older build (PROGRAM=...) may not offer file_read_range: said, and the run goes on.
  await hostReads(session, file).catch((error: unknown) => report('host reads of a slice', String(error)))

  const idle = await frames(session, 2)
  report('animation frames while idle (the display rate)', `${idle.fps.toFixed(1)} fps, max ${ms(idle.max)}`)

  // Jumps: the scroll bar set to a fraction, until the rows in view show loaded values.
  const jumps: number[] = []
  for (const fraction of [0.5, 0.25, 0.75, 0.1, 0.9]) {
    await execute(
      session,
      `const scroll = window.benchScroll()
       const wanted = Math.round(${fraction} * (${ROWS} - Math.floor((scroll.clientHeight - 36) / 32))) + 1
       scroll.scrollTop = (scroll.scrollHeight - scroll.clientHeight) * ${fraction}
       // The scroll position is whole pixels here, and one pixel is about 6.7 rows.
       window.benchTimeUntil(() => {
         const rows = window.benchRowsInView()
         return Math.abs(Number(rows[0]?.getAttribute('aria-rowindex')) - wanted) <= 8 && window.benchLoaded(rows)
       }, 120000)`,
    )
    jumps.push(await result(session, 130_000, `jump to ${fraction}`))
    await new Promise((r) => setTimeout(r, 500))
  }
  report('jump to the middle of the scroll bar, rows drawn', ms(jumps[0]!), '≤ 100 ms')
  report('jumps to 25, 75, 10, 90 %', jumps.slice(1).map((j) => j.toFixed(0)).join(', ') + ' ms', '≤ 100 ms')
  // A cold jump's goal is twice the reader's own cold read of the 500 rows around it (the grid's chunk).
  if (ROWS >= 1000) {
    const fractions = [0.5, 0.25, 0.75, 0.1, 0.9]
    const cold = await coldWindowMs(file, fractions.map((f) => Math.min(ROWS - 500, Math.floor((f * ROWS) / 500) * 500)))
    report('  the reader alone, cold: 500 rows there (node, best of 3)', cold.map((c) => c.toFixed(0)).join(', ') + ' ms')
    report('  jump / cold read', jumps.map((j, i) => (j / cold[i]!).toFixed(1)).join(', '), '≤ 2 when not cached')
  }
  // Near jumps: to rows not yet read in a row group whose pages are kept, to
  // either side of the middle by 1.5 viewport heights of the scroll bar more
  // each time (≈7,000 rows on ten million). A move of the position shorter
  // than the viewport shifts the rows by its pixels, no jump.
  const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!
  const jumpTo = async (steps: number, what: string) => {
    await execute(
      session,
      `const scroll = window.benchScroll()
       scroll.scrollTop = (scroll.scrollHeight - scroll.clientHeight) * 0.5 + ${steps} * 1.5 * scroll.clientHeight
       const wanted = Math.round((scroll.scrollTop / (scroll.scrollHeight - scroll.clientHeight)) * (${ROWS} - Math.floor((scroll.clientHeight - 36) / 32))) + 1
       window.benchTimeUntil(() => {
         const rows = window.benchRowsInView()
         return Math.abs(Number(rows[0]?.getAttribute('aria-rowindex')) - wanted) <= 8 && window.benchLoaded(rows)
       }, 120000)`,
    )
    const took = await result(session, 130_000, what)
    await new Promise((r) => setTimeout(r, 300))
    return took
  }
  const near: number[] = []
  for (const steps of [1, -1, 2, -2, 3, -3, 4, -4]) near.push(await jumpTo(steps, `near jump ${steps}`))
  const rowsPerViewport = await execute<number>(session, `const s = window.benchScroll(); return Math.round((1.5 * s.clientHeight / (s.scrollHeight - s.clientHeight)) * ${ROWS})`)
  report(`near jumps of ${rowsPerViewport.toLocaleString('en-US')} rows and more in a row group already read (pages kept): median, max`, `${ms(median(near))}, ${ms(Math.max(...near))}`, '≤ 100 ms')

  // Drawing alone: back and forth over rows already loaded, by one pixel, by
  // 8, and by two viewport heights (a jump each frame: every drawn row
  // changes). In a build that maps every pixel to rows in proportion, 8
  // pixels are ≈54 rows on ten million, also more than are drawn.
  await execute(session, `window.benchScroll().scrollTop = (window.benchScroll().scrollHeight - window.benchScroll().clientHeight) * 0.2`)
  await new Promise((r) => setTimeout(r, 4000))
  for (const pixels of ['1', '8', '2 * window.benchScroll().clientHeight']) {
    const drawing = await framesWithCpu(program, 3, `window.benchScroll().scrollTop += times.length % 20 < 10 ? ${pixels} : -(${pixels})`)
    report(
      `scrolling back and forth ${pixels.replace('window.benchScroll().clientHeight', 'viewports').replace(' * ', ' ')}${pixels.length < 3 ? ' px' : ''} per frame over loaded rows: fps, max frame, frames > 50 ms`,
      `${drawing.fps.toFixed(1)}, ${ms(drawing.max)}, ${drawing.over50}/${drawing.frames}`,
      `${idle.fps.toFixed(0)} fps, none > 50 ms`,
    )
    report('  web process CPU per frame: main thread / all threads', drawing.cpu)
    await new Promise((r) => setTimeout(r, 1000))
  }

  // Continuous scrolling from a settled position, by whole pixels per frame.
  for (const [pixels, from] of [
    [1, 0.3],
    [8, 0.35],
    [40, 0.4],
  ] as const) {
    await execute(session, `window.benchScroll().scrollTop = (window.benchScroll().scrollHeight - window.benchScroll().clientHeight) * ${from}`)
    await new Promise((r) => setTimeout(r, 3000))
    const stats = await framesWithCpu(program, 3, `window.benchScroll().scrollTop += ${pixels}`)
    report(
      `scrolling ${pixels} px (${(stats.rowsMoved / stats.frames).toFixed(2)} rows) per frame: fps, max frame, frames > 50 ms`,
      `${stats.fps.toFixed(1)}, ${ms(stats.max)}, ${stats.over50}/${stats.frames}`,
      `${idle.fps.toFixed(0)} fps, none > 50 ms`,
    )
    report(`  frames whose rows in view were loaded`, `${stats.loadedFrames}/${stats.frames}`)
    report('  web process CPU per frame: main thread / all threads', stats.cpu)
  }

}

async function sortStep(program: Program): Promise<void> {
  const { session } = program
  // Header click sort: the whole column is read and sorted first.
  await execute(session, `window.benchScroll().scrollTop = 0`)
  await new Promise((r) => setTimeout(r, 1000))
  await execute(
    session,
    `window.benchTimeUntil(() => {
       const row = document.querySelector('[role="row"][aria-rowindex="1"]')
       return row !== null && row.children[1]?.textContent === '${sortedFirst}'
     }, 3600000)
     document.querySelector('[data-column-key="value"]').click()`,
  )
  report('header click on "value" (DOUBLE) to sorted first rows drawn', ms(await result(session, 3_600_000, 'sort')))
  report('  DuckDB, ORDER BY value, id LIMIT 30 on the same file', ms(duckSort))

  // A jump in sorted order: rows are read one by one (nearby ones coalesced).
  await new Promise((r) => setTimeout(r, 500))
  await execute(
    session,
    `window.benchScroll().scrollTop = (window.benchScroll().scrollHeight - window.benchScroll().clientHeight) * 0.5
     window.benchTimeUntil(() => window.benchLoaded(window.benchRowsInView()), 3600000)`,
  )
  report('jump to the middle in sorted order, rows drawn', ms(await result(session, 3_600_000, 'sorted jump')))
  await new Promise((r) => setTimeout(r, 2000))
  reportMemory(program, 'after sort')
}

/**
 * What this display can do at all: the page replaced by a bare scrolling box
 * of one gradient, scrolled a pixel per frame. No page's scrolling is
 * smoother than this in the same web view on the same machine.
 */
async function scrollingFloor(program: Program): Promise<void> {
  await execute(
    program.session,
    `document.body.innerHTML = '<div id="floor" style="position:fixed;inset:0;overflow:auto"><div style="height:1500000px;background:linear-gradient(#fff,#eee)"></div></div>'`,
  )
  // The frame loop looks for rows: with none left, every frame counts as not loaded.
  await execute(program.session, `window.benchRowsInView = () => []`)
  await new Promise((r) => setTimeout(r, 500))
  const stats = await framesWithCpu(program, 3, `document.getElementById('floor').scrollTop += 1`)
  report(
    'a bare scrolling box instead of the page, 1 px per frame: fps, max frame, frames > 50 ms',
    `${stats.fps.toFixed(1)}, ${ms(stats.max)}, ${stats.over50}/${stats.frames}`,
  )
  report('  web process CPU per frame: main thread / all threads', stats.cpu)
}

/**
 * The value list of "name" (every row a distinct value): the list opened, a
 * search finding about a tenth of the values, all of them unchecked and the
 * filter applied, then the list opened again on that filter and applied
 * unchanged; each step's time and the longest the page's main thread was
 * kept from running a zero-delay timer meanwhile.
 */
async function valueFilterStep(program: Program): Promise<void> {
  const { session } = program
  await execute(
    session,
    `window.benchGap = 0
     let last = performance.now()
     const tick = () => { const now = performance.now(); window.benchGap = Math.max(window.benchGap, now - last); last = now; setTimeout(tick, 0) }
     setTimeout(tick, 0)`,
  )
  const gap = async () => execute<number>(session, 'const gap = window.benchGap; window.benchGap = 0; return gap')
  const summary = () => execute<string>(session, `return document.querySelector('[data-value-summary]')?.textContent ?? ''`)
  const step = async (what: string, act: () => Promise<void>, done: () => Promise<boolean>) => {
    await gap()
    const start = performance.now()
    await act()
    await waitFor(async () => (await done()) || undefined, 3_600_000, what)
    report(what, `${ms(performance.now() - start)}, longest step ${ms(await gap())}`)
  }
  await step('value list of "name" opened', async () => {
    await openColumnMenu(session, 'name')
    await clickButton(session, 'Filter by values...')
  }, async () => (await summary()).endsWith(' values'))
  report('  its summary', await summary())
  await step('  search "name-1" over every value', async () => {
    await execute(
      session,
      `const box = document.querySelector('[role="menu"] input[type="text"]')
       Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(box, 'name-1')
       box.dispatchEvent(new Event('input', { bubbles: true }))`,
    )
  }, async () => / match$/.test(await summary()))
  report('  its summary', await summary())
  await step('  the found values unchecked (Select none)', () => clickButton(session, 'Select none'), async () => true)
  const filtered = `(document.querySelector('[data-file-stats]')?.textContent ?? '').includes(' of ')`
  await step('  applied, until the rows are counted', () => clickButton(session, 'Apply filter'),
    () => execute<boolean>(session, `return ${filtered} && document.querySelector('[data-work-progress]') === null && document.querySelector('[role="menu"]') === null`))
  report('  toolbar', await execute<string>(session, `return document.querySelector('[data-file-stats]')?.textContent ?? ''`))
  await step('the list opened again on that filter', async () => {
    await openColumnMenu(session, 'name')
    await clickButton(session, 'Filter by values...')
  }, async () => (await summary()).endsWith(' values'))
  await step('  applied unchanged', () => clickButton(session, 'Apply filter'),
    () => execute<boolean>(session, `return document.querySelector('[data-work-progress]') === null && document.querySelector('[role="menu"]') === null`))
}

console.log(`tabrix-desktop on ${ROWS.toLocaleString('en-US')} rows (${file})`)
const empty = await emptyStateMemory()
const spawned = Date.now()
const program = await startProgram([file], { timeout: 60_000, program: process.env.PROGRAM })
const memoryOnly = process.argv.includes('--memory')
try {
  await measure(program, spawned)
  if (process.argv.includes('--value-filter')) await valueFilterStep(program)
  else if (!process.argv.includes('--no-sort') && smallDir === null) {
    await sortStep(program)
    await filterGroupClose(program, empty)
  }
  if (!memoryOnly) await scrollingFloor(program)
  report('exit status when the window is closed', String(await program.close()), '0')
  console.log('\nweb process memory, MB')
  for (const [when, mb] of memoryFigures) console.log(`  ${when.padEnd(60)} ${mb.toFixed(0).padStart(6)}`)
} finally {
  await program.stop()
  if (smallDir !== null) rmSync(smallDir, { recursive: true, force: true })
}
process.exit(0)
