// The real program in its real window: start-up, the page, the bridge, and a
// normal exit when the window is closed.
import { spawnSync } from 'node:child_process'
import { readFileSync, statSync } from 'node:fs'
import { join } from 'node:path'
import { afterEach, describe, expect, it } from 'vitest'
import { pageUrl, programPath, releasedProgramPath, repoRoot, startProgram, waitFor, type Program } from './harness'
import { callBridge, invokeJson } from './pageBridge'
import { currentUrl, execute, findElements, title, windowRect } from './webdriver'
import { PARQUET_TESTING_DATA } from '../parquet/test/parquetTestingDir'

const TIMEOUT = 120_000
const parquetFile = PARQUET_TESTING_DATA + 'alltypes_plain.parquet'
const otherParquetFile = PARQUET_TESTING_DATA + 'binary.parquet'

let program: Program | undefined
afterEach(async () => {
  await program?.stop()
  program = undefined
})

describe('tabrix-desktop', () => {
  it('shows the page in a window titled "Tabrix" and exits with status 0 when closed', async () => {
    program = await startProgram()
    const { session } = program
    expect(await waitFor(async () => (await title(session)) === 'Tabrix Desktop', 30_000, 'no page title')).toBe(true)
    const mounted = () => execute<number>(session, "return document.getElementById('root')?.childElementCount ?? 0")
    await waitFor(async () => (await mounted()) > 0, 30_000, 'the page root was not mounted')
    expect(await windowRect(session)).toMatchObject({ width: 1200, height: 800 })
    expect(await invokeJson(session, 'get_cli_file_path')).toBeNull()

    // The window shows the embedded page only.
    await execute(session, "location.href = 'file:///etc/hostname'")
    expect(await execute(session, "return window.open('https://example.com/')")).toBeNull()
    await new Promise((r) => setTimeout(r, 500))
    expect(await currentUrl(session)).toBe(pageUrl)

    // close-window finds the window by its title "Tabrix".
    expect(await program.close()).toBe(0)
  }, TIMEOUT)

  it('gives the page the command-line file and its bytes, and nothing else', async () => {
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

    const refused = await callBridge(session, 'file_stat', { path: otherParquetFile })
    expect(refused).toMatchObject({ ok: false, status: 403, text: `path is not readable: ${otherParquetFile}` })
    const notGranted = await callBridge(session, 'file_write', { path: parquetFile, data: [1] })
    expect(notGranted).toMatchObject({ ok: false, text: 'command is not allowed: file_write' })
    const closedHandle = await callBridge(session, 'file_read', { handle, length: 1 })
    expect(closedHandle).toMatchObject({ ok: false, text: `unknown handle ${handle}` })

    expect(await program.close()).toBe(0)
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
