// Browser tests of the built page: the page is served from a small HTTP server
// on 127.0.0.1 whose /__bridge/* answers as a stand-in host (in-memory files,
// a scripted file dialog, configurable short reads, a log of every call), and
// driven in Debian's Chromium through playwright-core.

import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs'
import { createServer, type IncomingMessage, type ServerResponse } from 'node:http'
import type { AddressInfo } from 'node:net'
import { mkdtemp } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import { dirname, extname, join, resolve, sep } from 'node:path'
import { fileURLToPath } from 'node:url'
import { chromium, type Browser, type Page } from 'playwright-core'
import { build } from 'vite'

export const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '../..')
export const distDir = join(repoRoot, 'dist')
export const screenshotDir = join(repoRoot, 'build/screenshots')

// ---------------------------------------------------------------------------
// Stand-in host

export interface BridgeCall {
  command: string
  args: Record<string, unknown>
}

export interface StandInHost {
  /** Readable files by path. */
  files: Map<string, Uint8Array>
  /** Reply of get_cli_file_path. */
  cliFilePath: string | null
  /** Reply of get_cli_file_problem: the argument the host did not take, and why. */
  cliProblem: { path: string; problem: string } | null
  /** Paths that are folders: file_stat answers them as the host does. */
  directories: Set<string>
  /** Replies of dialog_open_file, used in order; null (cancelled) once they run out. */
  dialogReplies: (string | null)[]
  /** Most bytes one file_read or file_read_range returns, to exercise short reads. */
  maxReadLength: number
  /** Commands that fail, with the error text they answer. */
  failing: Map<string, string>
  /** Every command received, in order. */
  calls: BridgeCall[]
  /** Handles opened and not yet closed. */
  openHandles: Map<number, { path: string; position: number }>
}

export function standInHost(init: Partial<Pick<StandInHost, 'cliFilePath' | 'cliProblem' | 'dialogReplies' | 'maxReadLength'>> & {
  files?: Record<string, Uint8Array>
  directories?: string[]
} = {}): StandInHost {
  return {
    files: new Map(Object.entries(init.files ?? {})),
    cliFilePath: init.cliFilePath ?? null,
    cliProblem: init.cliProblem ?? null,
    directories: new Set(init.directories ?? []),
    dialogReplies: init.dialogReplies ?? [],
    maxReadLength: init.maxReadLength ?? Number.MAX_SAFE_INTEGER,
    failing: new Map(),
    calls: [],
    openHandles: new Map(),
  }
}

export function callsOf(host: StandInHost, command: string): BridgeCall[] {
  return host.calls.filter((call) => call.command === command)
}

type Reply = { json: unknown } | { bytes: Uint8Array } | { error: string; status: number }

let nextHandle = 1

function answer(host: StandInHost, command: string, args: Record<string, unknown>): Reply {
  const failure = host.failing.get(command)
  if (failure !== undefined) return { error: failure, status: 500 }
  switch (command) {
    case 'get_cli_file_path':
      return { json: host.cliFilePath }
    case 'get_cli_file_problem':
      return { json: host.cliProblem }
    case 'dialog_open_file':
      return { json: host.dialogReplies.length > 0 ? host.dialogReplies.shift() : null }
    case 'file_stat': {
      if (host.directories.has(String(args.path))) return { json: { size: 4096, isFile: false, isDirectory: true } }
      const file = host.files.get(String(args.path))
      // Errors read as the host's: the operation, the path and the system's text.
      return file ? { json: { size: file.length, isFile: true, isDirectory: false } } : { error: `file_stat ${String(args.path)}: No such file or directory`, status: 500 }
    }
    case 'file_open': {
      const path = String(args.path)
      if (!host.files.has(path)) return { error: `file_open ${path}: No such file or directory`, status: 500 }
      const handle = nextHandle++
      host.openHandles.set(handle, { path, position: 0 })
      return { json: handle }
    }
    case 'file_seek': {
      const open = host.openHandles.get(Number(args.handle))
      if (!open || args.whence !== 0) return { error: 'bad seek', status: 400 }
      open.position = Number(args.offset)
      return { json: open.position }
    }
    case 'file_read': {
      const open = host.openHandles.get(Number(args.handle))
      if (!open) return { error: 'bad handle', status: 400 }
      const file = host.files.get(open.path) ?? new Uint8Array()
      const length = Math.min(Number(args.length), host.maxReadLength)
      const bytes = file.slice(open.position, open.position + length)
      open.position += bytes.length
      return { bytes }
    }
    case 'file_read_range': {
      const path = String(args.path)
      const file = host.files.get(path)
      if (!file) return { error: `file_open ${path}: No such file or directory`, status: 500 }
      const offset = Number(args.offset)
      return { bytes: file.slice(offset, offset + Math.min(Number(args.length), host.maxReadLength)) }
    }
    case 'clipboard_set_text':
      return { json: null }
    case 'handle_close':
      return host.openHandles.delete(Number(args.handle)) ? { json: null } : { error: 'bad handle', status: 400 }
    default:
      return { error: `unknown command ${command}`, status: 404 }
  }
}

// ---------------------------------------------------------------------------
// HTTP server: static files plus the bridge

const CONTENT_TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
}

export interface PageServer {
  url: string
  /** The stand-in host answering the bridge; may be swapped between tests that share a page. */
  host: StandInHost
  close(): Promise<void>
}

export async function servePage(root: string, host: StandInHost): Promise<PageServer> {
  const server = createServer((request, response) => {
    handle(root, served.host, request, response).catch((error: unknown) => {
      response.writeHead(500).end(String(error))
    })
  })
  await new Promise<void>((done) => server.listen(0, '127.0.0.1', done))
  const { port } = server.address() as AddressInfo
  const served: PageServer = {
    url: `http://127.0.0.1:${port}/`,
    host,
    close: () => new Promise<void>((done) => server.close(() => done())),
  }
  return served
}

async function handle(root: string, host: StandInHost, request: IncomingMessage, response: ServerResponse) {
  const path = new URL(request.url ?? '/', 'http://localhost').pathname
  if (path.startsWith('/__bridge/')) {
    if (request.method !== 'POST') return void response.writeHead(405).end()
    const command = path.slice('/__bridge/'.length)
    const body = await readBody(request)
    const args = (body.length > 0 ? JSON.parse(body) : {}) as Record<string, unknown>
    host.calls.push({ command, args })
    const reply = answer(host, command, args)
    if ('error' in reply) response.writeHead(reply.status, { 'Content-Type': 'text/plain' }).end(reply.error)
    else if ('bytes' in reply) response.writeHead(200, { 'Content-Type': 'application/octet-stream' }).end(reply.bytes)
    else response.writeHead(200, { 'Content-Type': 'application/json' }).end(JSON.stringify(reply.json))
    return
  }
  const file = resolve(root, '.' + (path === '/' ? '/index.html' : path))
  if (!file.startsWith(root + sep) || !existsSync(file) || !statSync(file).isFile()) {
    return void response.writeHead(404).end()
  }
  response.writeHead(200, { 'Content-Type': CONTENT_TYPES[extname(file)] ?? 'application/octet-stream' })
  response.end(readFileSync(file))
}

async function readBody(request: IncomingMessage): Promise<string> {
  const chunks: Buffer[] = []
  for await (const chunk of request) chunks.push(chunk as Buffer)
  return Buffer.concat(chunks).toString('utf8')
}

// ---------------------------------------------------------------------------
// Building the page

const PAGE_SOURCES = ['app', 'parquet', 'viewer', 'vite.config.ts', 'package-lock.json']

function newestSourceTime(path: string): number {
  const stat = statSync(path)
  if (!stat.isDirectory()) return stat.mtimeMs
  let newest = 0
  for (const entry of readdirSync(path)) {
    if (entry === 'test' || entry === 'node_modules' || entry.endsWith('.test.ts')) continue
    newest = Math.max(newest, newestSourceTime(join(path, entry)))
  }
  return newest
}

function pageIsCurrent(): boolean {
  const index = join(distDir, 'index.html')
  if (!existsSync(index)) return false
  const sources = PAGE_SOURCES.map((p) => join(repoRoot, p)).filter((p) => existsSync(p))
  return Math.max(...sources.map(newestSourceTime)) <= statSync(index).mtimeMs
}

/**
 * Builds dist/ when it is missing or older than the page's sources. Test files
 * run in parallel workers, so the build is guarded by a lock directory.
 */
export async function ensurePageBuilt(): Promise<void> {
  const lock = join(repoRoot, 'build/.page-build.lock')
  mkdirSync(dirname(lock), { recursive: true })
  for (;;) {
    try {
      mkdirSync(lock)
      break
    } catch {
      // A lock left by a killed run is taken over after two minutes.
      const held = statSync(lock, { throwIfNoEntry: false })
      if (held && Date.now() - held.mtimeMs > 120_000) rmSync(lock, { recursive: true, force: true })
      await new Promise((done) => setTimeout(done, 200))
    }
  }
  try {
    if (!pageIsCurrent()) await build({ configFile: join(repoRoot, 'vite.config.ts'), logLevel: 'warn' })
  } finally {
    rmSync(lock, { recursive: true, force: true })
  }
}

/** Builds a test page under app/test/pages (e.g. "bytesource.html") into a fresh temporary folder. */
export async function buildTestPage(entry: string): Promise<string> {
  const outDir = await mkdtemp(join(tmpdir(), 'tabrix-test-page-'))
  await build({
    configFile: false,
    root: join(repoRoot, 'app/test/pages'),
    base: '/',
    logLevel: 'warn',
    build: { outDir, emptyOutDir: true, rolldownOptions: { input: join(repoRoot, 'app/test/pages', entry) } },
  })
  return outDir
}

// ---------------------------------------------------------------------------
// Browser

const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
]

/**
 * Debian's Chromium, headless, with a fresh temporary profile. Scroll bars
 * are hidden unless asked for (playwright's default), e.g. to drag one.
 */
export function launchChromium(options: { scrollbars?: boolean } = {}): Promise<Browser> {
  const ignoreDefaultArgs = options.scrollbars === true ? ['--hide-scrollbars'] : undefined
  return chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: CHROMIUM_ARGS, ignoreDefaultArgs })
}

export interface OpenedPage {
  page: Page
  host: StandInHost
  server: PageServer
  close(): Promise<void>
}

/**
 * Serves `root` (default dist/) with `host` behind the bridge and loads
 * `document` from it in a new browser context of its own.
 */
export async function openPage(
  browser: Browser,
  host: StandInHost,
  root = distDir,
  document = 'index.html',
  /** Runs before the page loads: the page asks the host for its command-line file at once. */
  beforeLoad?: (page: Page) => Promise<void>,
): Promise<OpenedPage> {
  const server = await servePage(root, host)
  const context = await browser.newContext({ viewport: { width: 960, height: 600 } })
  const page = await context.newPage()
  await beforeLoad?.(page)
  await page.goto(server.url + document)
  return {
    page,
    host,
    server,
    close: async () => {
      await context.close()
      await server.close()
    },
  }
}

/** Waits until the stand-in host has received `count` calls of `command`. */
export async function waitForCalls(host: StandInHost, command: string, count = 1): Promise<void> {
  for (let i = 0; callsOf(host, command).length < count; i++) {
    if (i > 1000) throw new Error(`waited in vain for ${count} ${command} call(s); got ${callsOf(host, command).length}`)
    await new Promise((done) => setTimeout(done, 10))
  }
}

/** Lets the page finish the work of replies already sent: pending tasks, then two frames. */
export async function settle(page: Page): Promise<void> {
  await page.evaluate(
    () =>
      new Promise<void>((done) =>
        setTimeout(() => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 0))), 0),
      ),
  )
}

/**
 * Drops files on the element matched by `selector`. The files are made in the
 * page, as a real drop would deliver them.
 */
export async function dropFiles(page: Page, selector: string, files: { name: string; bytes: number[] }[]) {
  const dataTransfer = await page.evaluateHandle((list) => {
    const transfer = new DataTransfer()
    for (const { name, bytes } of list) transfer.items.add(new File([new Uint8Array(bytes)], name))
    return transfer
  }, files)
  await page.dispatchEvent(selector, 'dragover', { dataTransfer })
  await page.dispatchEvent(selector, 'drop', { dataTransfer })
  await dataTransfer.dispose()
}

export async function screenshot(page: Page, name: string): Promise<string> {
  mkdirSync(screenshotDir, { recursive: true })
  const path = join(screenshotDir, `${name}.png`)
  await page.screenshot({ path })
  return path
}

/** Runs `action` and waits until the page has the reply of the host `command` it caused, and has handled it. */
export async function actAndAwaitReply(page: Page, command: string, action: () => Promise<void>): Promise<void> {
  const reply = page.waitForResponse((response) => new URL(response.url()).pathname === `/__bridge/${command}`)
  await action()
  await (await reply).finished()
  await settle(page)
}

// ---------------------------------------------------------------------------
// Reading the shell

export const DROP_ZONE = '[role="button"][aria-label="Drop a parquet file here or click to select"]'

export const button = (page: Page, name: string) => page.getByRole('button', { name, exact: true })

export interface ShellView {
  dropZone: boolean
  closeButton: boolean
  name?: string
  size?: string
}

/** What the shell shows: the drop zone, or the file group's name and size badge with the Close button. */
export function shellView(page: Page): Promise<ShellView> {
  return page.evaluate((dropZone) => {
    const close = document.querySelector('button[aria-label="Close file"]')
    // The file group sits just before the Close button: icon, name, then the size badge if any.
    const group = close?.previousElementSibling
    const badge = group?.children[2]?.textContent ?? ''
    return {
      dropZone: document.querySelector(dropZone) !== null,
      closeButton: close !== null,
      name: group?.children[1]?.textContent ?? undefined,
      size: /^\d+(\.\d)? [KMG]?B$/.test(badge) ? badge : undefined,
    }
  }, DROP_ZONE)
}

export const EMPTY_SHELL: ShellView = { dropZone: true, closeButton: false }

/** The message shown for a file that could not be opened: its title, plain words and detail; null when none. */
export function openProblemTexts(page: Page): Promise<string[] | null> {
  return page.evaluate(() => {
    const box = document.querySelector('[data-open-problem]')
    return box === null ? null : [...box.children].map((child) => child.textContent ?? '')
  })
}
