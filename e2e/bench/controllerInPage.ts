// The viewer's data controller inside the real program's web view, on the
// 10-million-row benchmark file, with nothing being drawn: the program opens
// the file and draws its first rows, then a second controller, injected into
// the page and reading through the page's own host file source, loads chunks
// and sorts while the window stays still. Set beside bench/app.ts, this tells
// the reading and sorting in the web view's engine apart from the drawing.
//   node bench/run.mjs e2e/bench/controllerInPage.ts
import { ensureBenchFile } from '../../bench/fixture'
import { startProgram } from '../harness'
import { injectPageModules } from '../inject'
import { executeAsync } from '../webdriver'

const path = await ensureBenchFile()
const script = `
const done = arguments[arguments.length - 1]
;(async () => {
  const M = window.tabrixModules
  const figures = []
  const ms = (since) => Math.round(performance.now() - since) + ' ms'
  let t = performance.now()
  const source = await M.hostFileByteSource(${JSON.stringify(path)})
  const core = M.createCore()
  const store = M.storeOver(core)
  const until = (test) => new Promise((resolve) => {
    const check = () => { if (test(store.getState())) { unsubscribe(); resolve() } }
    const unsubscribe = store.subscribe(check)
    check()
  })
  store.setInputs({ source })
  await until((s) => s.metadata !== null)
  figures.push(['metadata (file opened anew)', ms(t)])
  const load = async (start) => {
    const began = performance.now()
    store.ensureRange(start, start + 40)
    while (core.chunksInFlight.size > 0) await new Promise((resolve) => setTimeout(resolve, 1))
    if (store.getRow(start) === undefined) throw new Error('no row at ' + start)
    return ms(began)
  }
  for (const start of [0, 5000000, 3000000, 3500000]) figures.push(['chunk at row ' + start, await load(start)])
  t = performance.now()
  store.setSort([{ column: 'value', direction: 'asc' }])
  await until((s) => !s.computing && s.displayOrder !== null)
  figures.push(['sort by value (whole column read and sorted)', ms(t)])
  for (const start of [0, 5000, 4000000, 7000000]) figures.push(['sorted chunk at position ' + start, await load(start)])
  return figures
})().then(done, (error) => done(String(error)))`

const program = await startProgram([path])
try {
  const { session } = program
  // The program's own first rows come first, so that its loading is not measured with ours.
  await new Promise((resolve) => setTimeout(resolve, 5000))
  await injectPageModules(session, 'e2e/bench/controllerModules.ts')
  const figures = await executeAsync<[string, string][] | string>(session, script)
  if (typeof figures === 'string') throw new Error(figures)
  for (const [what, value] of figures) console.log(`${what.padEnd(50)} ${value.padStart(10)}`)
  console.log(`exit status ${await program.close()}`)
} finally {
  await program.stop()
}
