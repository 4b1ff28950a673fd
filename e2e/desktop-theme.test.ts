// The real program follows the desktop's light or dark appearance: GTK's own
// dark preference, and the settings portal's color-scheme, also when it
// changes while the program runs (a stand-in portal on a private session bus).
import { spawn, type ChildProcessWithoutNullStreams } from 'node:child_process'
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { afterEach, describe, expect, it } from 'vitest'
import { repoRoot, startProgram, waitFor, type Program } from './harness'
import { screenshotScreen } from './screen'
import { execute } from './webdriver'
import { PARQUET_TESTING_DATA } from '../parquet/test/parquetTestingDir'
import { darkPalette, lightPalette } from '../viewer/theme'

const TIMEOUT = 120_000
const fakePortalPath = join(repoRoot, 'build/host/fake-portal')
const parquetFile = PARQUET_TESTING_DATA + 'alltypes_plain.parquet'

let program: Program | undefined
const cleanups: (() => void)[] = []
const savedEnvironment = { ...process.env }

afterEach(async () => {
  await program?.stop()
  program = undefined
  for (const cleanup of cleanups.splice(0).reverse()) cleanup()
  process.env = { ...savedEnvironment }
})

/** A private configuration directory whose GTK settings.ini holds `lines`. */
function gtkSettings(lines: string): string {
  const config = mkdtempSync(join(tmpdir(), 'tabrix-gtk-'))
  cleanups.push(() => rmSync(config, { recursive: true, force: true }))
  mkdirSync(join(config, 'gtk-3.0'))
  writeFileSync(join(config, 'gtk-3.0', 'settings.ini'), `[Settings]\n${lines}\n`)
  return config
}

/** What the page shows: its theme attribute, what it matches, and the colours of the page and a data row. */
async function looks(program: Program) {
  // Asked as soon as the window opens: the page may not have drawn its root yet.
  return execute<{ theme: string | null; prefersDark: boolean; page: string | null; row: string | null }>(program.session, `
    const row = document.querySelector('.tabrix-row')
    const root = document.querySelector('#root > div')
    return {
      theme: document.documentElement.getAttribute('data-tx-theme'),
      prefersDark: matchMedia('(prefers-color-scheme: dark)').matches,
      page: root && getComputedStyle(root).backgroundColor,
      row: row && getComputedStyle(row).backgroundColor,
    }`)
}

function rgb(hex: string): string {
  const n = Number.parseInt(hex.slice(1), 16)
  return `rgb(${n >> 16}, ${(n >> 8) & 0xff}, ${n & 0xff})`
}

const LIGHT = { theme: null, prefersDark: false, page: rgb(lightPalette.surface), row: rgb(lightPalette.surface) }
const DARK = { theme: 'dark', prefersDark: true, page: rgb(darkPalette.surface), row: rgb(darkPalette.surface) }

/** A session bus of our own, with nothing on it that could be started on demand. */
async function privateSessionBus(): Promise<string> {
  const dir = mkdtempSync(join(tmpdir(), 'tabrix-bus-'))
  const config = join(dir, 'bus.conf')
  writeFileSync(config, `<busconfig><type>session</type><listen>unix:dir=${dir}</listen>
    <policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy></busconfig>`)
  const daemon = spawn('dbus-daemon', ['--config-file', config, '--nofork', '--print-address=1'], { stdio: ['ignore', 'pipe', 'ignore'] })
  cleanups.push(() => {
    daemon.kill('SIGKILL')
    rmSync(dir, { recursive: true, force: true })
  })
  return new Promise((resolve, reject) => {
    let text = ''
    daemon.stdout.on('data', (chunk: Buffer) => {
      text += chunk.toString()
      if (text.includes('\n')) resolve(text.trim())
    })
    daemon.on('exit', (code) => reject(new Error(`dbus-daemon exited with status ${code}`)))
  })
}

/** The stand-in portal, answering `colorScheme` until told another. */
async function startPortal(colorScheme: number): Promise<{ set(value: number): Promise<void> }> {
  const portal: ChildProcessWithoutNullStreams = spawn(fakePortalPath, [String(colorScheme)], { env: process.env })
  cleanups.push(() => portal.kill('SIGKILL'))
  let output = ''
  portal.stdout.on('data', (chunk: Buffer) => (output += chunk.toString()))
  await waitFor(async () => output.includes('ready\n'), 10_000, 'the stand-in portal did not start')
  return {
    async set(value) {
      portal.stdin.write(`${value}\n`)
      await waitFor(async () => output.includes(`set ${value}\n`), 10_000, 'the stand-in portal did not take the value')
    },
  }
}

describe('light and dark', () => {
  it.each([
    ['no preference', '', LIGHT],
    ['gtk-application-prefer-dark-theme', 'gtk-application-prefer-dark-theme=1', DARK],
    ['a theme named "-dark"', 'gtk-theme-name=Adwaita-dark', DARK],
  ])('follows GTK\'s settings: %s', async (_, settings, expected) => {
    process.env.XDG_CONFIG_HOME = gtkSettings(settings)
    program = await startProgram([parquetFile])
    const shown = program
    await waitFor(async () => (await looks(shown)).row !== null, 30_000, 'no data rows')
    expect(await looks(program)).toEqual(expected)
    expect(await program.close()).toBe(0)
  }, TIMEOUT)

  it('follows the settings portal\'s color-scheme, and its changes while running', async () => {
    process.env.XDG_CONFIG_HOME = gtkSettings('')
    process.env.DBUS_SESSION_BUS_ADDRESS = await privateSessionBus()
    const portal = await startPortal(1)
    program = await startProgram([parquetFile])
    const shown = program
    await waitFor(async () => (await looks(shown)).row !== null, 30_000, 'no data rows')
    await waitFor(async () => (await looks(shown)).theme === 'dark', 10_000, 'the page did not turn dark')
    expect(await looks(program)).toEqual(DARK)
    // The screen catches up with the page a moment later on a loaded machine.
    await new Promise((settle) => setTimeout(settle, 2000))
    await screenshotScreen(program.display, 'program-dark')

    // 2: prefers light; 0: no preference, which is GTK's own setting (light here).
    for (const [scheme, expected] of [[2, LIGHT], [1, DARK], [0, LIGHT]] as const) {
      await portal.set(scheme)
      await waitFor(async () => (await looks(shown)).theme === expected.theme, 10_000, `the page did not follow color-scheme ${scheme}`)
      expect(await looks(program)).toEqual(expected)
    }
    expect(await program.close()).toBe(0)
  }, TIMEOUT)
})
