// The reader's fuzz campaign: seeded mutations of every shared test file,
// each read three ways (readThreeWays.ts). Every case must end in success or
// in an error the reader raised on purpose (onPurpose.ts), leave no
// rejection unhandled, and stay under 5 s and 1 GB.
//
//   TABRIX_FUZZ_CASES=20000 npx vitest run parquet/test/campaign   a longer run
//   TABRIX_FUZZ_SEED=7                                            another run seed
//   TABRIX_FUZZ_ONLY=12,345                                       only these cases of the run
//
// A failure prints the run seed, the case index, the file and the mutation.

import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { Worker } from 'node:worker_threads'
import { DuckDBInstance } from '@duckdb/node-api'
import { build } from 'vite'
import { afterAll, beforeAll, expect, it } from 'vitest'
import { PARQUET_TESTING_DATA } from '../parquetTestingDir'
import type { CampaignInput, CampaignMessage, CaseOutcome } from './worker'

const CASES = Number(process.env.TABRIX_FUZZ_CASES ?? 600)
const RUN_SEED = Number(process.env.TABRIX_FUZZ_SEED ?? 20261216)
const ONLY = process.env.TABRIX_FUZZ_ONLY?.split(',').map(Number)
const HANG_MS = 10_000  // the worker's own 5 s limit covers reads that wait; this covers a loop
const MEMORY_LIMIT = 2 ** 30

const repoRoot = join(import.meta.dirname, '..', '..', '..')
let bundleDir: string
let workerPath: string

// The worker runs outside Vitest's transform: its TypeScript is bundled first.
beforeAll(async () => {
  bundleDir = mkdtempSync(join(tmpdir(), 'tabrix-campaign-'))
  await build({
    configFile: false,
    root: repoRoot,
    logLevel: 'warn',
    build: {
      ssr: join(import.meta.dirname, 'worker.ts'),
      outDir: bundleDir,
      emptyOutDir: false,
      minify: false,
      rollupOptions: { output: { entryFileNames: 'worker.mjs', format: 'es' } },
    },
  })
  workerPath = join(bundleDir, 'worker.mjs')
})

afterAll(() => {
  if (bundleDir) rmSync(bundleDir, { recursive: true, force: true })
})

// Most shared files use codecs the reader leaves to a codec table; these,
// written by DuckDB uncompressed and in Snappy, page versions 1 and 2, take
// mutations deep into pages of every kind of column.
const DUCKDB_SELECT = `SELECT i::INTEGER AS int, CASE WHEN i % 5 = 0 THEN NULL ELSE i * 1000000007 END AS big,
  i / 7 AS real, (i / 3)::DECIMAL(9, 2) AS small_decimal, (i * 1000)::DECIMAL(18, 3) AS decimal, (i::HUGEINT * 99999999999)::DECIMAL(30, 2) AS wide_decimal,
  DATE '2000-01-01' + i::INTEGER AS day, TIMESTAMP '2020-01-01' + to_microseconds(i * 1000003) AS at,
  CASE WHEN i % 3 = 0 THEN NULL ELSE 'text ' || (i % 17) END AS label, md5(i::VARCHAR) AS hash, ('b' || i)::BLOB AS blob,
  CASE WHEN i % 4 = 0 THEN NULL ELSE [j::INTEGER FOR j IN range(i % 5)] END AS list,
  {'x': i, 'y': CASE WHEN i % 2 = 0 THEN NULL ELSE 'y' || i END} AS struct,
  MAP {'k' || (i % 3): i} AS map, i % 2 = 0 AS flag
  FROM range(3000) t(i)`

async function duckdbFiles(): Promise<[string, Uint8Array][]> {
  const db = await DuckDBInstance.create(':memory:', { threads: '1' })
  const connection = await db.connect()
  const files: [string, Uint8Array][] = []
  try {
    for (const [codec, version] of [['uncompressed', 'V1'], ['snappy', 'V2'], ['snappy', 'V1']] as const) {
      const path = join(bundleDir, `duckdb-${codec}-${version}.parquet`)
      await connection.run(`COPY (${DUCKDB_SELECT}) TO '${path}' (FORMAT parquet, COMPRESSION ${codec}, PARQUET_VERSION ${version}, ROW_GROUP_SIZE 1000)`)
      files.push([`duckdb-${codec}-${version}.parquet`, new Uint8Array(readFileSync(path))])
    }
  } finally {
    connection.closeSync()
    db.closeSync()
  }
  return files
}

function sharedFiles(): [string, Uint8Array][] {
  const dirs = [PARQUET_TESTING_DATA, join(PARQUET_TESTING_DATA, '..', 'bad_data') + '/']
  const files: [string, Uint8Array][] = []
  for (const dir of dirs) {
    let names: string[]
    try {
      names = readdirSync(dir)
    } catch {
      continue  // no bad_data folder here
    }
    for (const name of names.filter((n) => n.endsWith('.parquet')).sort()) {
      const bytes = new Uint8Array(readFileSync(dir + name))
      if (bytes.length >= 12) files.push([name, bytes])
    }
  }
  return files
}

interface Fault { index: number; text: string }

/**
 * Runs cases first..end in a worker; a case that hangs or swells memory ends
 * the worker, is reported, and the run goes on in a new worker after it.
 */
async function runCases(files: [string, Uint8Array][], indices: number[]): Promise<{ outcomes: Map<number, CaseOutcome>; faults: Fault[] }> {
  const outcomes = new Map<number, CaseOutcome>()
  const faults: Fault[] = []
  let remaining = indices
  while (remaining.length > 0) {
    const input: CampaignInput = { files, runSeed: RUN_SEED, first: 0, end: 0, only: remaining }
    const worker = new Worker(workerPath, { workerData: input, resourceLimits: { maxOldGenerationSizeMb: 1024 } })
    const baseline = process.memoryUsage().rss
    let current = { index: remaining[0]!, way: '', since: performance.now() }
    const stopped = await new Promise<string | undefined>((resolve) => {
      const watch = setInterval(() => {
        const rss = process.memoryUsage().rss
        if (rss - baseline > MEMORY_LIMIT) finish(`grew the process by ${Math.round((rss - baseline) / 2 ** 20)} MiB`)
        else if (performance.now() - current.since > HANG_MS) finish(`${current.way}: still running after ${HANG_MS} ms`)
      }, 50)
      const finish = (problem?: string) => {
        clearInterval(watch)
        void worker.terminate()
        resolve(problem)
      }
      worker.on('message', (message: CampaignMessage) => {
        if (message.type === 'start') current = { index: message.index, way: message.way, since: performance.now() }
        else if (message.type === 'case') outcomes.set(message.index, message.outcome)
        else finish()
      })
      worker.on('error', (error) => finish(`worker failed: ${String(error)}`))
      worker.on('exit', (code) => finish(code === 0 ? undefined : `worker exited with ${code}`))
    })
    if (stopped === undefined) break
    faults.push({ index: current.index, text: stopped })
    remaining = remaining.slice(remaining.indexOf(current.index) + 1)
  }
  for (const [index, outcome] of outcomes) for (const text of outcome.faults) faults.push({ index, text })
  return { outcomes, faults }
}

it(`${ONLY ? ONLY.length : CASES} seeded mutations of every shared file end in a value or a reader error, three ways`, async () => {
  const shared = sharedFiles()
  expect(shared.length).toBeGreaterThan(50)
  const files = [...shared, ...(await duckdbFiles())]
  const indices = ONLY ?? Array.from({ length: CASES }, (_, i) => i)
  const started = performance.now()
  const { outcomes, faults } = await runCases(files, indices)

  const tally = new Map<string, number>()
  for (const outcome of outcomes.values()) {
    for (const [way, result] of Object.entries(outcome.ways)) tally.set(`${way} ${result}`, (tally.get(`${way} ${result}`) ?? 0) + 1)
  }
  const [slowIndex, slowest] = [...outcomes].reduce<[number, CaseOutcome | undefined]>(
    (worst, [index, outcome]) => (outcome.ms > (worst[1]?.ms ?? -1) ? [index, outcome] : worst), [-1, undefined])
  console.log(`campaign seed ${RUN_SEED}: ${outcomes.size} cases in ${Math.round(performance.now() - started)} ms, ` +
    `slowest case ${slowIndex} ${Math.round(slowest?.ms ?? 0)} ms (${slowest?.file}, ${slowest?.what})`, Object.fromEntries([...tally].sort()))

  const report = faults.map(({ index, text }) => {
    const outcome = outcomes.get(index)
    const where = outcome ? `${outcome.file}, ${outcome.what}` : files[index % files.length]![0]
    return `case ${index} (TABRIX_FUZZ_SEED=${RUN_SEED} TABRIX_FUZZ_ONLY=${index}; ${where}): ${text}`
  })
  expect(report.slice(0, 30)).toEqual([])
  expect(outcomes.size).toBe(indices.length)
  if (ONLY) return
  // Both ways out are exercised.
  expect(tally.get('rows ok') ?? 0).toBeGreaterThan(indices.length / 50)
  expect(tally.get('rows error') ?? 0).toBeGreaterThan(indices.length / 50)
}, 600_000)
