// The real program in its real window: start-up, the page, the bridge, and a
// normal exit when the window is closed.
import { spawnSync } from 'node:child_process'
import { createHash, randomBytes } from 'node:crypto'
import { copyFileSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs'
import { tmpdir, totalmem } from 'node:os'
import { join } from 'node:path'
import { afterEach, describe, expect, it } from 'vitest'
import { pageUrl, programPath, releasedProgramPath, repoRoot, startProgram, waitFor, webProcessOf, type Program } from './harness'
import { injectPageModules } from './inject'
import { callBridge, invokeJson } from './pageBridge'
import { currentUrl, execute, executeAsync, findElements, title, windowRect } from './webdriver'
import { PARQUET_TESTING_DATA } from '../parquet/test/parquetTestingDir'

const TIMEOUT = 120_000
const parquetFile = PARQUET_TESTING_DATA + 'alltypes_plain.parquet'
const otherParquetFile = PARQUET_TESTING_DATA + 'binary.parquet'

let program: Program | undefined

/** Whether this machine has a GPU render node. */
function hasRenderNode(): boolean {
  try {
    return readdirSync('/dev/dri').some((name) => name.startsWith('renderD'))
  } catch {
    return false
  }
}

afterEach(async () => {
  await program?.stop()
  program = undefined
})

describe('tabrix-desktop', () => {
  it('shows the page in a window titled "Tabrix" and exits with status 0 when closed', async () => {
    program = await startProgram()
    const { session } = program
    // The page names the window: "Tabrix" while no file is shown.
    expect(await waitFor(async () => (await title(session)) === 'Tabrix', 30_000, 'no page title')).toBe(true)
    const mounted = () => execute<number>(session, "return document.getElementById('root')?.childElementCount ?? 0")
    await waitFor(async () => (await mounted()) > 0, 30_000, 'the page root was not mounted')
    expect(await windowRect(session)).toMatchObject({ width: 1200, height: 800 })
    expect(await invokeJson(session, 'get_cli_file_path')).toBeNull()

    // Without a GPU the host asks for less motion, and the page hears of it.
    const software = !hasRenderNode()
    expect(await execute<boolean>(session, "return matchMedia('(prefers-reduced-motion: reduce)').matches")).toBe(software)
    const environment = webProcessOf(program)?.environment
    expect(environment).toBeDefined()
    if (software && process.env.WEBKIT_SKIA_ENABLE_CPU_RENDERING === undefined) {
      expect(environment).toContain('WEBKIT_SKIA_ENABLE_CPU_RENDERING=1')
    }

    // The window shows the embedded page only.
    await execute(session, "location.href = 'file:///etc/hostname'")
    expect(await execute(session, "return window.open('https://example.com/')")).toBeNull()
    await new Promise((r) => setTimeout(r, 500))
    expect(await currentUrl(session)).toBe(pageUrl)

    // close-window finds the window by its title "Tabrix".
    expect(await program.close()).toBe(0)
  }, TIMEOUT)

  it('gives the page the command-line file and its bytes over the internal scheme, and nothing else', async () => {
    program = await startProgram([parquetFile])
    const { session } = program
    const expected = readFileSync(parquetFile)

    expect(await invokeJson(session, 'get_cli_file_path')).toBe(parquetFile)
    const info = await invokeJson<{ size: number }>(session, 'file_stat', { path: parquetFile })
    expect(info.size).toBe(statSync(parquetFile).size)

    const handle = await invokeJson<number>(session, 'file_open', { path: parquetFile, options: { read: true } })
    expect(await invokeJson(session, 'file_seek', { handle, offset: 0, whence: 0 })).toBe(0)
    const chunks: Uint8Array[] = []
    for (;;) {
      const reply = await callBridge(session, 'file_read', { handle, length: 700 })
      expect(reply.ok).toBe(true)
      expect(reply.contentType).toBe('application/octet-stream')
      if (reply.bytes.length === 0) break
      chunks.push(reply.bytes)
    }
    expect(Buffer.concat(chunks).equals(expected)).toBe(true)
    expect(Buffer.concat(chunks).subarray(-4).toString('latin1')).toBe('PAR1')
    expect(await invokeJson(session, 'handle_close', { handle })).toBeNull()

    // A range by path in one command: inside the file, where it ends, past its end.
    for (const [offset, length] of [[4, 300], [expected.length - 10, 700], [expected.length + 5, 10]] as const) {
      const range = await callBridge(session, 'file_read_range', { path: parquetFile, offset, length })
      expect(range).toMatchObject({ ok: true, contentType: 'application/octet-stream' })
      expect(Buffer.from(range.bytes).equals(expected.subarray(offset, offset + length))).toBe(true)
    }
    expect(await callBridge(session, 'file_read_range', { path: otherParquetFile, offset: 0, length: 4 }))
      .toMatchObject({ ok: false, status: 403, text: `path is not readable: ${otherParquetFile}` })

    const refused = await callBridge(session, 'file_stat', { path: otherParquetFile })
    expect(refused).toMatchObject({ ok: false, status: 403, text: `path is not readable: ${otherParquetFile}` })
    const notGranted = await callBridge(session, 'file_write', { path: parquetFile, data: [1] })
    expect(notGranted).toMatchObject({ ok: false, text: 'command is not allowed: file_write' })
    const closedHandle = await callBridge(session, 'file_read', { handle, length: 1 })
    expect(closedHandle).toMatchObject({ ok: false, text: `unknown handle ${handle}` })

    expect(await program.close()).toBe(0)
  }, TIMEOUT)

  it('carries the page bridge over the web-process extension\'s channel', async () => {
    program = await startProgram([parquetFile])
    const { session } = program
    const expected = readFileSync(parquetFile)

    // Present in the main frame only, and counted, so the reads below are known to use it.
    const present = await execute<boolean[]>(session, `const host = window.tabrixHost
      const frame = document.body.appendChild(document.createElement('iframe'))
      const inFrame = frame.contentWindow.tabrixHost !== undefined
      frame.remove()
      window.nativeCalls = 0
      const call = host?.call
      if (call) host.call = (...args) => (window.nativeCalls++, call(...args))
      return [typeof call === 'function', inFrame, host?.machineMemory, typeof host?.releaseMemory]`)
    // Beside it, what the page's memory budget asks of the web process: the machine's memory and a release.
    expect(present).toEqual([true, false, totalmem(), 'function'])

    await injectPageModules(session)
    const result = await executeAsync<Record<string, unknown> & { error?: string }>(session, readThroughBridge, [
      parquetFile,
      otherParquetFile,
    ])
    expect(result.error).toBeUndefined()
    expect(result).toMatchObject({
      cli: parquetFile,
      size: expected.length,
      position: 0,
      refused: `path is not readable: ${otherParquetFile}`,
      notGranted: 'command is not allowed: file_write',
      closed: null,
    })
    const reads = result.reads as number[]
    // 700-byte reads up to the end of the file, then 0 bytes at its end, also when asked again.
    expect(reads.slice(0, -3).every((n) => n === 700)).toBe(true)
    expect(reads.slice(-3)).toEqual([expected.length % 700, 0, 0])
    expect(Buffer.from(result.read as string, 'base64').equals(expected)).toBe(true)
    expect(Buffer.from(result.slice as string, 'base64').equals(expected)).toBe(true)
    expect(result.closedHandle).toBe(`unknown handle ${result.handle}`)
    expect(result.nativeCalls).toBeGreaterThan(reads.length)

    expect(await program.close()).toBe(0)
  }, TIMEOUT)

  it('reads a file larger than a transfer slot whole and in slices in flight together', async () => {
    // 9 MiB and a bit: more than two 4 MiB slots, so reads come back short and the page asks again.
    const dir = mkdtempSync(join(tmpdir(), 'tabrix-e2e-big-'))
    const path = join(dir, 'big.parquet')
    const bytes = randomBytes(9 * 2 ** 20 + 1234)
    writeFileSync(path, bytes)
    try {
      program = await startProgram([path])
      const { session } = program
      await injectPageModules(session)
      const cuts = [0, 1, 4 * 2 ** 20 - 1, 4 * 2 ** 20 + 7, 8 * 2 ** 20, bytes.length]
      const digests = await executeAsync<string[] | { error: string }>(session, `
        const [path, cuts, done] = arguments
        const { invoke, hostFileByteSource } = window.tabrixModules
        const hex = async (buffer) => Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', buffer)), (b) => b.toString(16).padStart(2, '0')).join('')
        ;(async () => {
          await invoke('get_cli_file_path')
          const source = await hostFileByteSource(path)
          const whole = await source.slice(0)
          const parts = await Promise.all(cuts.slice(1).map((end, i) => source.slice(cuts[i], end)))
          return Promise.all([whole, ...parts].map(hex))
        })().then(done, (error) => done({ error: String(error) }))`, [path, cuts])
      const sha = (b: Uint8Array) => createHash('sha256').update(b).digest('hex')
      expect(digests).toEqual([sha(bytes), ...cuts.slice(1).map((end, i) => sha(bytes.subarray(cuts[i], end)))])
      expect(await program.close()).toBe(0)
    } finally {
      rmSync(dir, { recursive: true, force: true })
    }
  }, TIMEOUT)

  it('reads through the internal scheme when the web-process extension is missing', async () => {
    // A copy of the program has no web-extension/ directory beside it.
    const dir = mkdtempSync(join(tmpdir(), 'tabrix-e2e-alone-'))
    const alone = join(dir, 'tabrix-desktop-automation')
    copyFileSync(programPath, alone)
    try {
      program = await startProgram([parquetFile], { program: alone })
      const { session } = program
      expect(await execute(session, 'return typeof window.tabrixHost')).toBe('undefined')
      await injectPageModules(session)
      const digest = await executeAsync<string | { error: string }>(session, `
        const [path, done] = arguments
        const { invoke, hostFileByteSource } = window.tabrixModules
        ;(async () => {
          await invoke('get_cli_file_path')
          const buffer = await (await hostFileByteSource(path)).slice(0)
          return Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', buffer)), (b) => b.toString(16).padStart(2, '0')).join('')
        })().then(done, (error) => done({ error: String(error) }))`, [parquetFile])
      expect(digest).toBe(createHash('sha256').update(readFileSync(parquetFile)).digest('hex'))
      expect(await program.close()).toBe(0)
    } finally {
      rmSync(dir, { recursive: true, force: true })
    }
  }, TIMEOUT)

  it.each([
    ['no argument', []],
    ['a.csv then b.parquet', ['a.csv', 'b.parquet']],
  ])('shows the drop zone when started with %s', async (_, args) => {
    program = await startProgram(args)
    const { session } = program
    const dropZone = '[role="button"][aria-label="Drop a parquet file here or click to select"]'
    await waitFor(async () => (await findElements(session, dropZone)).length === 1, 30_000, 'no drop zone')
    expect(await invokeJson(session, 'get_cli_file_path')).toBeNull()
    expect(await program.close()).toBe(0)
  }, TIMEOUT)

  it('answers null when the file dialog is cancelled', async () => {
    program = await startProgram()
    const { session } = program
    // Started without waiting: the reply comes only when the dialog closes.
    await execute(session, `window.dialogReply = null
      fetch('/__bridge/dialog_open_file', { method: 'POST', body: JSON.stringify(arguments[0]) })
        .then(async (r) => { window.dialogReply = r.status + ' ' + await r.text() })`, [
      { multiple: false, filters: [{ name: 'Parquet', extensions: ['parquet'] }] },
    ])
    const dialog = program
    await waitFor(() => dialog.closeWindow('Open File').then(() => true, () => false), 30_000, 'no file dialog')
    const reply = await waitFor(
      async () => (await execute<string | null>(session, 'return window.dialogReply')) ?? undefined,
      30_000,
      'no dialog reply',
    )
    expect(reply).toBe('200 null')
    expect(await program.close()).toBe(0)
  }, TIMEOUT)

  it('accepts no WebDriver session in the released build', async () => {
    // The driver never hears from it: the session request runs out of time.
    await expect(startProgram([], { program: releasedProgramPath, timeout: 15_000 })).rejects.toThrow(/aborted due to timeout/)
  }, TIMEOUT)

  it('stops with status 101 and a message when it cannot start', () => {
    const env = { ...process.env }
    delete env.DISPLAY
    delete env.WAYLAND_DISPLAY
    const run = spawnSync(programPath, [parquetFile], { env, encoding: 'utf8', timeout: 30_000 })
    expect(run.status).toBe(101)
    expect(run.stderr).toContain('error while running the application: cannot open display')
  }, TIMEOUT)
})

// Runs in the page with the injected app/bridge.ts and app/hostFileByteSource.ts.
const readThroughBridge = `
const [path, otherPath, done] = arguments
const { invoke, invokeBytes, hostFileByteSource } = window.tabrixModules
const base64 = (bytes) => {
  let binary = ''
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000))
  return btoa(binary)
}
const failure = (promise) => promise.then(() => 'no error', (e) => (e instanceof Error ? e.message : 'not an Error: ' + e))
;(async () => {
  const cli = await invoke('get_cli_file_path')
  const { size } = await invoke('file_stat', { path })
  const handle = await invoke('file_open', { path, options: { read: true } })
  const position = await invoke('file_seek', { handle, offset: 0, whence: 0 })
  const chunks = []
  const reads = []
  for (;;) {
    const bytes = await invokeBytes('file_read', { handle, length: 700 })
    if (!(bytes.buffer instanceof ArrayBuffer)) throw new Error('file_read gave no ArrayBuffer')
    reads.push(bytes.length)
    if (bytes.length === 0) break
    chunks.push(bytes)
  }
  reads.push((await invokeBytes('file_read', { handle, length: 700 })).length)
  const closed = await invoke('handle_close', { handle })
  const read = new Uint8Array(chunks.reduce((n, c) => n + c.length, 0))
  chunks.reduce((at, c) => (read.set(c, at), at + c.length), 0)
  const slice = new Uint8Array(await (await hostFileByteSource(path)).slice(0))
  return {
    cli, size, handle, position, reads, closed,
    read: base64(read),
    slice: base64(slice),
    refused: await failure(invoke('file_stat', { path: otherPath })),
    notGranted: await failure(invoke('file_write', { path, data: [1] })),
    closedHandle: await failure(invokeBytes('file_read', { handle, length: 1 })),
    nativeCalls: window.nativeCalls,
  }
})().then(done, (error) => done({ error: String(error) }))
`
