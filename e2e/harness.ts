// Starts the real tabrix-desktop (its automation build) on a private Xvfb
// display under WebKitWebDriver, and ends it the way a window manager would.
//
//   const program = await startProgram(['data/sales.parquet'])
//   ... drive program.session ...
//   expect(await program.close()).toBe(0)
import { spawn, execFile, type ChildProcess } from 'node:child_process'
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs'
import { createServer } from 'node:net'
import { tmpdir } from 'node:os'
import { join, resolve } from 'node:path'
import { deleteSession, driverReady, execute, newSession, type Session } from './webdriver'

export const repoRoot = resolve(import.meta.dirname, '..')
const buildDir = join(repoRoot, 'build', 'host')
export const programPath = join(buildDir, 'tabrix-desktop-automation')
export const releasedProgramPath = join(buildDir, 'tabrix-desktop')
const closeWindowPath = join(buildDir, 'close-window')
const recordExitPath = join(repoRoot, 'e2e', 'record-exit.sh')
export const pageUrl = 'tabrix://localhost/index.html'

export interface Program {
  session: Session
  /** The X display the window is on, e.g. ":12". */
  display: string
  /** Asks the window to close (WM_DELETE_WINDOW) and resolves to the exit status. */
  close(): Promise<number>
  /** Sends WM_DELETE_WINDOW to every window with this title, e.g. the file dialog "Open File". */
  closeWindow(title: string): Promise<void>
  /** Ends everything that is still running; safe to call more than once. */
  stop(): Promise<void>
}

export interface StartOptions {
  /** Milliseconds to wait for each start-up step. */
  timeout?: number
  /** Another build of the program, e.g. for comparing figures. */
  program?: string
}

export async function startProgram(args: string[] = [], options: StartOptions = {}): Promise<Program> {
  const timeout = options.timeout ?? 30_000
  const program = options.program ?? programPath
  for (const path of [program, closeWindowPath]) {
    if (!existsSync(path)) throw new Error(`${path} is missing: build the host with -DTABRIX_TESTS=ON`)
  }
  const work = mkdtempSync(join(tmpdir(), 'tabrix-e2e-'))
  const statusFile = join(work, 'exit-status')
  const children: ChildProcess[] = []
  let stopped = false

  // A test runner that exits without stopping us must not leave a display or a driver behind.
  const onExit = () => {
    for (const child of children) child.kill('SIGKILL')
  }
  const stop = async () => {
    if (stopped) return
    stopped = true
    const pid = readNumber(`${statusFile}.pid`)
    if (pid !== undefined && readNumber(statusFile) === undefined) killQuietly(pid)
    for (const child of children.reverse()) {
      child.kill('SIGKILL')
    }
    rmSync(work, { recursive: true, force: true })
    process.off('exit', onExit)
  }

  process.once('exit', onExit)
  try {
    const xvfb = await startXvfb(timeout)
    children.push(xvfb.process)
    const env = { ...process.env, DISPLAY: xvfb.display, NO_AT_BRIDGE: '1' }

    const port = await freePort()
    const driver = `http://127.0.0.1:${port}`
    const webDriver = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: 'ignore' })
    children.push(webDriver)
    await waitFor(() => driverReady(driver), timeout, 'WebKitWebDriver did not start')

    const session = await newSession(driver, {
      'webkitgtk:browserOptions': { binary: recordExitPath, args: [statusFile, program, ...args] },
      timeouts: { script: 120_000 },
    }, timeout)

    // The session can start before the window has loaded its page; a script
    // sent then would run in the blank document the load replaces.
    await waitFor(
      async () => (await execute<string>(session, 'return location.href + " " + document.readyState')) === `${pageUrl} complete`,
      timeout,
      `the page ${pageUrl} did not load`,
    )

    const closeWindow = (title: string) => run(closeWindowPath, [title], env)
    const close = async (): Promise<number> => {
      await closeWindow('Tabrix')
      const status = await waitFor(async () => readNumber(statusFile), timeout, 'the program did not exit')
      await deleteSession(session).catch(() => {})  // the program is gone already
      await stop()
      return status
    }
    return { session, display: xvfb.display, close, closeWindow, stop }
  } catch (error) {
    await stop()
    throw error
  }
}

export interface BareProgram {
  display: string
  /** The program's process id. */
  pid: number
  /** Asks the window to close (WM_DELETE_WINDOW) and resolves to the exit status. */
  close(): Promise<number>
  /** Ends everything that is still running; safe to call more than once. */
  stop(): Promise<void>
}

/**
 * Starts a build of the program on a private Xvfb display without WebDriver,
 * with `env` added to the environment: the released program accepts no
 * session, and a test of what its environment can do needs it as shipped.
 * Resolves once the program's web process runs.
 */
export async function startBareProgram(
  program: string,
  args: string[] = [],
  env: Record<string, string> = {},
  timeout = 30_000,
): Promise<BareProgram> {
  const xvfb = await startXvfb(timeout)
  const environment = { ...process.env, ...env, DISPLAY: xvfb.display, NO_AT_BRIDGE: '1' }
  const child = spawn(program, args, { env: environment, stdio: 'ignore' })
  const exited = new Promise<number>((resolveExit) => child.on('exit', (code, signal) => resolveExit(code ?? (signal ? 128 : -1))))
  let stopped = false
  const stop = async () => {
    if (stopped) return
    stopped = true
    child.kill('SIGKILL')
    xvfb.process.kill('SIGKILL')
  }
  const bare = { display: xvfb.display, pid: child.pid ?? -1 }
  try {
    await waitFor(async () => webProcessOf(bare) !== undefined, timeout, `${program} started no web process`)
  } catch (error) {
    await stop()
    throw error
  }
  const close = async (): Promise<number> => {
    await run(closeWindowPath, ['Tabrix'], { ...environment })
    const status = await Promise.race([exited, new Promise<number>((r) => setTimeout(() => r(-1), timeout))])
    await stop()
    if (status === -1) throw new Error(`${program} did not exit within ${timeout} ms`)
    return status
  }
  return { ...bare, close, stop }
}

/** A private Xvfb display; the caller ends its process. */
export async function startXvfb(timeout: number): Promise<{ process: ChildProcess; display: string }> {
  // -displayfd: Xvfb picks a free display itself and writes its number once it accepts connections.
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x900x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  })
  const output = xvfb.stdio[3]
  if (!output) throw new Error('Xvfb gave no display pipe')
  const display = await new Promise<string>((resolveDisplay, reject) => {
    let text = ''
    const timer = setTimeout(() => reject(new Error('Xvfb did not start')), timeout)
    output.on('data', (chunk: Buffer) => {
      text += chunk.toString()
      if (text.includes('\n')) {
        clearTimeout(timer)
        resolveDisplay(`:${text.trim()}`)
      }
    })
    xvfb.on('exit', (code) => reject(new Error(`Xvfb exited with status ${code}`)))
  })
  return { process: xvfb, display }
}

function freePort(): Promise<number> {
  return new Promise((resolvePort, reject) => {
    const server = createServer()
    server.listen(0, '127.0.0.1', () => {
      const address = server.address()
      server.close(() => (typeof address === 'object' && address ? resolvePort(address.port) : reject(new Error('no port'))))
    })
  })
}

function run(path: string, args: string[], env: NodeJS.ProcessEnv): Promise<void> {
  return new Promise((resolveRun, reject) => {
    execFile(path, args, { env }, (error, _stdout, stderr) => (error ? reject(new Error(`${path}: ${stderr}`)) : resolveRun()))
  })
}

function readNumber(path: string): number | undefined {
  if (!existsSync(path)) return undefined
  const text = readFileSync(path, 'utf8').trim()
  return text === '' ? undefined : Number(text)
}

function killQuietly(pid: number) {
  try {
    process.kill(pid, 'SIGKILL')
  } catch {
    // already gone
  }
}

/** Polls until `probe` gives something other than undefined or false. */
export async function waitFor<T>(probe: () => Promise<T | undefined | false>, timeout: number, what: string): Promise<T> {
  const deadline = Date.now() + timeout
  for (;;) {
    const value = await probe()
    if (value !== undefined && value !== false) return value
    if (Date.now() > deadline) throw new Error(`${what} within ${timeout} ms`)
    await new Promise((r) => setTimeout(r, 100))
  }
}

/** The web process showing a program's page: the WebKitWebProcess on its display, with its environment. */
export function webProcessOf(program: Pick<Program, 'display'>): { pid: number; environment: string[] } | undefined {
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue
    try {
      if (!readFileSync(`/proc/${entry}/comm`, 'utf8').startsWith('WebKitWebProces')) continue
      const environment = readFileSync(`/proc/${entry}/environ`, 'utf8').split('\0')
      if (environment.includes(`DISPLAY=${program.display}`)) return { pid: Number(entry), environment }
    } catch {
      // gone meanwhile, or not ours to read
    }
  }
  return undefined
}
