// What a file, a path, the environment or the page itself can make the real
// program do: nothing that crashes, hangs, listens or reaches the network.
import { execFileSync } from 'node:child_process'
import { mkdtempSync, rmSync, symlinkSync, mkdirSync } from 'node:fs'
import { createServer as createHttpServer, type IncomingMessage } from 'node:http'
import { connect, createServer, type Server } from 'node:net'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest'
import { releasedProgramPath, startBareProgram, startProgram, waitFor, webProcessOf, type BareProgram, type Program } from './harness'
import { callBridge, invokeJson } from './pageBridge'
import { execute, executeAsync } from './webdriver'
import { PARQUET_TESTING_DATA } from '../parquet/test/parquetTestingDir'

const TIMEOUT = 120_000
const parquetFile = PARQUET_TESTING_DATA + 'alltypes_plain.parquet'

let dir: string
let socketServer: Server
let program: Program | undefined
let bare: BareProgram | undefined

beforeAll(async () => {
  dir = mkdtempSync(join(tmpdir(), 'tabrix-e2e-safety-'))
  mkdirSync(join(dir, 'fifo'))
  execFileSync('mkfifo', [join(dir, 'fifo', 'x.parquet')])
  mkdirSync(join(dir, 'directory', 'x.parquet'), { recursive: true })
  mkdirSync(join(dir, 'device'))
  symlinkSync('/dev/zero', join(dir, 'device', 'x.parquet'))
  mkdirSync(join(dir, 'socket'))
  socketServer = createServer()
  await new Promise<void>((resolveListen) => socketServer.listen(join(dir, 'socket', 'x.parquet'), resolveListen))
})

afterEach(async () => {
  await program?.stop()
  await bare?.stop()
  program = undefined
  bare = undefined
})

afterAll(async () => {
  await new Promise((resolveClose) => socketServer?.close(resolveClose))
  if (dir) rmSync(dir, { recursive: true, force: true })
})

/** Whether something accepts TCP connections on the port of 127.0.0.1. */
function listening(port: number): Promise<boolean> {
  return new Promise((resolveProbe) => {
    const socket = connect(port, '127.0.0.1')
    socket.once('connect', () => (socket.destroy(), resolveProbe(true)))
    socket.once('error', () => resolveProbe(false))
  })
}

function freePort(): Promise<number> {
  return new Promise((resolvePort) => {
    const server = createServer().listen(0, '127.0.0.1', () => {
      const address = server.address()
      server.close(() => resolvePort(typeof address === 'object' && address ? address.port : 0))
    })
  })
}

describe('non-regular files named x.parquet', () => {
  it.each(['fifo', 'directory', 'device', 'socket'])('a %s gets a message naming it, and the program exits 0', async (kind) => {
    const path = join(dir, kind, 'x.parquet')
    program = await startProgram([path])
    const { session } = program
    const alert = await waitFor(
      async () => (await execute<string | null>(session, "return document.querySelector('[data-open-problem]')?.textContent ?? null")) ?? undefined,
      30_000,
      'no error shown',
    )
    // The message names the file, says what it is in plain words, and keeps the host's text beneath.
    const plain: Record<string, string> = {
      fifo: 'This is a named pipe, not a file.',
      directory: 'This is a folder, not a file.',
      device: 'This is a device, not a file.',
      socket: 'This is a socket, not a file.',
    }
    const detail: Record<string, string> = {
      fifo: `file_open ${path}: not a regular file (a named pipe)`,
      // A folder is told apart before anything is opened.
      directory: `file_stat ${path}: Is a directory`,
      device: `file_open ${path}: not a regular file (a character device)`,
      socket: `file_open ${path}: not a regular file (a socket)`,
    }
    expect(alert).toBe(`Cannot open “x.parquet”${plain[kind]}${detail[kind]}`)
    // Every worker is still free: a file read answers at once.
    expect(await invokeJson(session, 'file_stat', { path })).toMatchObject({ isFile: false })
    expect(await program.close()).toBe(0)
  }, TIMEOUT)
})

describe('command bodies', () => {
  it('refuses deep and huge bodies with an error reply, and the host lives on', async () => {
    program = await startProgram([parquetFile])
    const { session } = program
    await invokeJson(session, 'get_cli_file_path')
    const deep = await executeAsync<{ status: number; text: string }>(session, `const done = arguments[0]
      const body = '{"path":' + '['.repeat(75000) + ']'.repeat(75000) + '}'
      fetch('/__bridge/file_stat', { method: 'POST', body }).then(async (r) => done({ status: r.status, text: await r.text() }))`)
    expect(deep).toEqual({ status: 400, text: 'arguments nest deeper than 32 levels' })
    const huge = await callBridge(session, 'file_stat', { path: parquetFile, padding: 'x'.repeat(1 << 20) })
    expect(huge).toMatchObject({ status: 400, text: expect.stringMatching(/^arguments of \d+ bytes exceed the limit of 262144$/) })
    // The same over the web-process extension's channel.
    const viaExtension = await executeAsync<string>(session, `const done = arguments[0]
      window.tabrixHost.call('file_stat', '{"path":' + '['.repeat(75000) + ']'.repeat(75000) + '}', (error) => done(String(error)))`)
    expect(viaExtension).toBe('arguments nest deeper than 32 levels')
    expect(await invokeJson(session, 'file_stat', { path: parquetFile })).toMatchObject({ isFile: true })
    expect(await program.close()).toBe(0)
  }, TIMEOUT)
})

describe('the released program', () => {
  it('opens no inspector server whatever the environment says', async () => {
    const [httpPort, inspectorPort] = [await freePort(), await freePort()]
    bare = await startBareProgram(releasedProgramPath, [parquetFile], {
      WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${httpPort}`,
      WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspectorPort}`,
    })
    await new Promise((r) => setTimeout(r, 2000))  // the page has loaded by then
    expect(await listening(httpPort)).toBe(false)
    expect(await listening(inspectorPort)).toBe(false)
    expect(webProcessOf(bare)?.environment.filter((v) => v.startsWith('WEBKIT_INSPECTOR'))).toEqual([])
    expect(await bare.close()).toBe(0)
  }, TIMEOUT)
})

describe('the page', () => {
  it('sends no request beyond the program\'s own scheme', async () => {
    const arrived: string[] = []
    const server = createHttpServer((request: IncomingMessage, response) => {
      arrived.push(`${request.method} ${request.url}`)
      response.setHeader('Access-Control-Allow-Origin', '*')
      response.end('ok')
    })
    await new Promise<void>((r) => server.listen(0, '127.0.0.1', r))
    const address = server.address()
    const base = `http://127.0.0.1:${typeof address === 'object' && address ? address.port : 0}`
    try {
      program = await startProgram([parquetFile])
      const { session } = program
      const outcome = await executeAsync<Record<string, string>>(session, `const [base, done] = arguments
        const settle = (promise) => promise.then(() => 'loaded', (e) => 'refused: ' + (e?.message ?? e))
        const element = (tag, attributes) => new Promise((resolve, reject) => {
          const node = Object.assign(document.createElement(tag), attributes)
          node.onload = resolve
          node.onerror = () => reject(new Error(tag + ' failed'))
          document.head.appendChild(node)
        })
        const socket = () => new Promise((resolve, reject) => {
          try {
            const ws = new WebSocket(base.replace('http', 'ws') + '/socket')
            ws.onopen = resolve
            ws.onerror = () => reject(new Error('socket failed'))
          } catch (e) { reject(e) }
        })
        let beacon = 'not sent'
        try { beacon = String(navigator.sendBeacon(base + '/beacon', 'x')) } catch (e) { beacon = 'refused: ' + e.message }
        Promise.all([
          settle(fetch(base + '/fetch')),
          settle(element('script', { src: base + '/script.js' })),
          settle(element('img', { src: base + '/image.png' })),
          settle(element('link', { rel: 'stylesheet', href: base + '/style.css' })),
          settle(socket()),
          settle(fetch('/index.html').then((r) => { if (!r.ok) throw new Error(String(r.status)) })),
        ]).then(([fetched, script, image, style, ws, own]) => done({ fetched, script, image, style, ws, own, beacon }))`, [base])
      expect(outcome.own).toBe('loaded')
      for (const kind of ['fetched', 'script', 'image', 'style', 'ws'] as const) expect(outcome[kind]).toMatch(/^refused/)
      await new Promise((r) => setTimeout(r, 1000))  // a beacon leaves late, if at all
      expect(arrived).toEqual([])
      expect(await program.close()).toBe(0)
    } finally {
      server.close()
    }
  }, TIMEOUT)
})
