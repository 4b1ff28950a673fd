// Reading a file through the page's real hostFileByteSource (app/, bundled and
// injected into the running program) in 4 MiB slices, with 1 and with 4
// slices in flight (the page keeps up to 4 reads in flight). First over the
// web-process extension's channel, then over the internal scheme alone (the
// fallback without the extension), on the file's first quarter.
//   node bench/run.mjs e2e/bench/bridgeThroughput.ts [MiB, default 1024]
import { closeSync, existsSync, openSync, readSync, statSync, writeSync } from 'node:fs'
import { randomFillSync } from 'node:crypto'
import { startProgram } from '../harness'
import { injectPageModules } from '../inject'
import { execute, executeAsync } from '../webdriver'

const mib = Number(process.argv[3] ?? 1024)
const sliceBytes = 4 * 2 ** 20
const path = `/tmp/tabrix-bridge-bench-${mib}m.parquet`
if (!existsSync(path) || statSync(path).size !== mib * 2 ** 20) {
  const fd = openSync(path, 'w')
  const block = Buffer.alloc(2 ** 20)
  for (let i = 0; i < mib; i++) writeSync(fd, randomFillSync(block))
  closeSync(fd)
}
const size = statSync(path).size

// Every 1024th 32-bit word of the slices, xor-ed: cheap on both sides, and
// wrong the moment a slice comes back shifted, short or from another offset.
function fileChecksum(end: number): number {
  const fd = openSync(path, 'r')
  const block = Buffer.alloc(sliceBytes)
  let sum = 0
  for (let at = 0; at < end; at += sliceBytes) {
    const n = readSync(fd, block, 0, Math.min(sliceBytes, end - at), at)
    const words = new Int32Array(block.buffer, block.byteOffset, n >> 2)
    for (let i = 0; i < words.length; i += 1024) sum ^= words[i] ?? 0
  }
  closeSync(fd)
  return sum
}

const readScript = `
const [path, end, sliceBytes, inFlight, done] = arguments
;(async () => {
  const source = await window.tabrixModules.hostFileByteSource(path)
  let next = 0
  let bytes = 0
  let sum = 0
  const began = performance.now()
  async function reader() {
    while (next < end) {
      const start = next
      next += sliceBytes
      const buffer = await source.slice(start, Math.min(end, start + sliceBytes))
      bytes += buffer.byteLength
      const words = new Int32Array(buffer, 0, buffer.byteLength >> 2)
      for (let i = 0; i < words.length; i += 1024) sum ^= words[i]
    }
  }
  await Promise.all(Array.from({ length: inFlight }, reader))
  return { bytes, ms: performance.now() - began, sum }
})().then(done, (error) => done({ error: String(error) }))
`

const program = await startProgram([path])
try {
  const { session } = program
  await injectPageModules(session)
  // The file becomes readable for the page once it has asked for it.
  await executeAsync(session, 'window.tabrixModules.invoke("get_cli_file_path").then(arguments[0])')
  if (!(await execute<boolean>(session, 'return typeof window.tabrixHost?.call === "function"'))) {
    throw new Error('the web-process extension is not loaded: build/host/web-extension/ is missing or failed')
  }

  async function measure(label: string, end: number) {
    const expected = fileChecksum(end)
    for (const inFlight of [1, 4]) {
      for (let round = 0; round < 2; round++) {
        const result = await executeAsync<{ bytes: number; ms: number; sum: number; error?: string }>(
          session, readScript, [path, end, sliceBytes, inFlight],
        )
        if (result.error) throw new Error(result.error)
        if (result.bytes !== end || result.sum !== expected) throw new Error(`${label}: the bytes read differ from the file`)
        const mbps = result.bytes / 1e6 / (result.ms / 1000)
        console.log(`${label}, ${inFlight} slice(s) in flight: ${(result.bytes / 2 ** 20).toFixed(0)} MiB in ${result.ms.toFixed(0)} ms = ${mbps.toFixed(0)} MB/s`)
      }
    }
  }

  await measure('extension channel', size)
  await execute(session, 'window.keptHost = window.tabrixHost; delete window.tabrixHost')
  await measure('internal scheme (fallback)', Math.min(size, 256 * 2 ** 20))
  await execute(session, 'window.tabrixHost = window.keptHost')
  console.log(`exit status ${await program.close()}`)
} finally {
  await program.stop()
}
