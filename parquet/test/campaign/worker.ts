// Runs campaign cases in a worker thread, so that the test can stop a case
// that hangs in a loop or swells memory, and go on with the next one.
//
// In:  { files: [name, bytes][], runSeed, first, end, only? }
// Out: { type: 'start', index, way } before each read,
//      { type: 'case', index, outcome } after each case,
//      { type: 'finished' }

import { parentPort, workerData } from 'node:worker_threads'
import { readyDecompressors } from '../../codecs'
import { campaignCompressors } from './codecs'
import { caseSeed, mutate } from './mutate'
import { describeError, isOnPurpose } from './onPurpose'
import { readOneWay, WAYS } from './readThreeWays'

export interface CampaignInput {
  files: [string, Uint8Array][]
  runSeed: number
  first: number
  end: number
  /** Case indices to run instead of first..end. */
  only?: number[]
}

export interface CaseOutcome {
  file: string
  what: string
  /** Per way: "ok", "error", or a fault's description. */
  ways: Record<string, string>
  faults: string[]
  ms: number
}

export type CampaignMessage =
  | { type: 'start'; index: number; way: string }
  | { type: 'case'; index: number; outcome: CaseOutcome }
  | { type: 'finished' }

const CASE_LIMIT_MS = 5000

const input = workerData as CampaignInput
const port = parentPort!
let currentFaults: string[] = []

// A rejection nobody handles is a fault of the case that was running.
process.on('unhandledRejection', (reason) => {
  currentFaults.push(`unhandled rejection: ${describeError(reason)}${stackOf(reason)}`)
})

function stackOf(error: unknown): string {
  return error instanceof Error && error.stack ? `\n${error.stack.split('\n').slice(1, 5).join('\n')}` : ''
}

async function runCase(index: number): Promise<CaseOutcome> {
  const [file, bytes] = input.files[index % input.files.length]!
  const seed = caseSeed(input.runSeed, index)
  const mutation = mutate(bytes, seed)
  const faults: string[] = (currentFaults = [])
  const ways: Record<string, string> = {}
  const started = performance.now()
  for (const way of WAYS) {
    port.postMessage({ type: 'start', index, way } satisfies CampaignMessage)
    const wayStarted = performance.now()
    let timer: ReturnType<typeof setTimeout> | undefined
    const timeout = new Promise<never>((_, reject) => {
      timer = setTimeout(() => reject(new Error(`campaign: no end within ${CASE_LIMIT_MS} ms`)), CASE_LIMIT_MS)
    })
    try {
      await Promise.race([readOneWay(mutation.bytes, way, seed, { compressors: campaignCompressors }), timeout])
      ways[way] = 'ok'
    } catch (error) {
      if (isOnPurpose(error)) {
        ways[way] = 'error'
      } else {
        ways[way] = 'fault'
        faults.push(`${way}: ${describeError(error)}${stackOf(error)}`)
      }
    } finally {
      clearTimeout(timer)
    }
    const ms = performance.now() - wayStarted
    if (ms > CASE_LIMIT_MS) faults.push(`${way}: took ${Math.round(ms)} ms`)
    // Rejections left unhandled show up once the current task has ended.
    await new Promise((resolve) => setTimeout(resolve, 0))
  }
  return { file, what: mutation.what, ways, faults, ms: performance.now() - started }
}

await readyDecompressors()
const indices = input.only ?? Array.from({ length: Math.max(0, input.end - input.first) }, (_, i) => input.first + i)
for (const index of indices) {
  port.postMessage({ type: 'case', index, outcome: await runCase(index) } satisfies CampaignMessage)
}
port.postMessage({ type: 'finished' } satisfies CampaignMessage)
