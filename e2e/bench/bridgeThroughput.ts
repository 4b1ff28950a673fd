// file_read throughput through the real bridge: the page reads a 256 MiB file
// in 4 MiB requests, on one handle and on 4 handles at once (the page keeps 4
// reads in flight).
//   node bench/run.mjs e2e/bench/bridgeThroughput.ts [MiB]
import { closeSync, existsSync, openSync, statSync, writeSync } from 'node:fs'
import { randomFillSync } from 'node:crypto'
import { startProgram } from '../harness'
import { executeAsync } from '../webdriver'

const mib = Number(process.argv[3] ?? 256)
const path = `/tmp/tabrix-bridge-bench-${mib}m.parquet`
if (!existsSync(path) || statSync(path).size !== mib * 2 ** 20) {
  const fd = openSync(path, 'w')
  const block = randomFillSync(Buffer.alloc(2 ** 20))
  for (let i = 0; i < mib; i++) writeSync(fd, block)
  closeSync(fd)
}

const readScript = `
const [path, size, handles, request, done] = arguments
async function call(command, args) {
  const response = await fetch('/__bridge/' + command, { method: 'POST', body: JSON.stringify(args) })
  if (!response.ok) throw new Error(await response.text())
  return command === 'file_read' ? response.arrayBuffer() : response.json()
}
async function readPart(start, end) {
  const handle = await call('file_open', { path, options: { read: true } })
  await call('file_seek', { handle, offset: start, whence: 0 })
  let got = 0
  while (start + got < end) {
    const bytes = await call('file_read', { handle, length: Math.min(request, end - start - got) })
    if (bytes.byteLength === 0) break
    got += bytes.byteLength
  }
  await call('handle_close', { handle })
  return got
}
(async () => {
  await call('get_cli_file_path', {})
  const part = Math.ceil(size / handles)
  const began = performance.now()
  const parts = await Promise.all(Array.from({ length: handles }, (_, i) => readPart(i * part, Math.min(size, (i + 1) * part))))
  return { bytes: parts.reduce((a, b) => a + b, 0), ms: performance.now() - began }
})().then(done, (error) => done({ error: String(error) }))
`

const program = await startProgram([path])
try {
  const size = statSync(path).size
  for (const handles of [1, 4]) {
    for (let round = 0; round < 2; round++) {
      const result = await executeAsync<{ bytes: number; ms: number; error?: string }>(program.session, readScript, [
        path, size, handles, 4 * 2 ** 20,
      ])
      if (result.error) throw new Error(result.error)
      const mbps = result.bytes / 1e6 / (result.ms / 1000)
      console.log(`${handles} handle(s), 4 MiB reads: ${(result.bytes / 2 ** 20).toFixed(0)} MiB in ${result.ms.toFixed(0)} ms = ${mbps.toFixed(0)} MB/s`)
    }
  }
  console.log(`exit status ${await program.close()}`)
} finally {
  await program.stop()
}
