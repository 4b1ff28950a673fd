// The Debian package as a desktop would have it: built by CPack, unpacked into
// a temporary root, checked by the desktop's own tools, and the installed
// program opened on a file the way `gio open` does.
//
// The package is unpacked, not installed: the program finds its web-process
// extension relative to its own directory (host/cmake/install.cmake), so the
// unpacked tree runs as it would under /usr, and the test needs no root
// rights and leaves the machine as it was.
import { execFileSync, spawn, spawnSync, type ChildProcess } from 'node:child_process'
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, readlinkSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { dirname, join } from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { repoRoot, startXvfb, waitFor } from './harness'
import { PARQUET_TESTING_DATA } from '../parquet/test/parquetTestingDir'

const TIMEOUT = 120_000
const buildDir = join(repoRoot, 'build', 'host')
const APP_ID = 'dev.tabrix.desktop'
const MIME_TYPE = 'application/vnd.apache.parquet'
const ICON_SIZES = [16, 24, 32, 48, 64, 128, 256, 512]
// The light palette's chromeSunken, #edf2f7.
const CORNER_COLOUR = [0xed, 0xf2, 0xf7]

let work: string
let deb: string
let root: string

beforeAll(() => {
  work = mkdtempSync(join(tmpdir(), 'tabrix-package-'))
  execFileSync('cpack', ['-B', join(work, 'package')], { cwd: buildDir, stdio: 'pipe' })
  const built = readdirSync(join(work, 'package')).filter((name) => name.endsWith('.deb'))
  expect(built).toEqual([expect.stringMatching(/^tabrix-desktop_\d+\.\d+\.\d+_amd64\.deb$/)])
  deb = join(work, 'package', built[0]!)
  root = join(work, 'root')
  execFileSync('dpkg-deb', ['-x', deb, root])
}, TIMEOUT)

afterAll(() => {
  if (work) rmSync(work, { recursive: true, force: true })
})

function controlField(name: string): string {
  return execFileSync('dpkg-deb', ['-f', deb, name], { encoding: 'utf8' }).trim()
}

/** Width and height from a PNG's header. */
function pngSize(path: string): [number, number] {
  const bytes = readFileSync(path)
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)]
}

describe('the Debian package', () => {
  it('holds the released program, its extension and its desktop files in the standard places, and nothing else', () => {
    const files = execFileSync('dpkg-deb', ['--fsys-tarfile', deb], { maxBuffer: 64 << 20 })
    const listed = execFileSync('tar', ['-t'], { input: files, encoding: 'utf8' })
      .split('\n')
      .filter((line) => line !== '' && !line.endsWith('/'))
      .map((line) => line.replace(/^\./, ''))
      .sort()
    expect(listed).toEqual(
      [
        '/usr/bin/tabrix-desktop',
        '/usr/lib/tabrix-desktop/web-extension/libtabrix-web-extension.so',
        `/usr/share/applications/${APP_ID}.desktop`,
        `/usr/share/metainfo/${APP_ID}.metainfo.xml`,
        '/usr/share/mime/packages/tabrix-desktop.xml',
        ...ICON_SIZES.map((n) => `/usr/share/icons/hicolor/${n}x${n}/apps/${APP_ID}.png`),
        `/usr/share/icons/hicolor/scalable/apps/${APP_ID}.svg`,
      ].sort(),
    )
    for (const n of ICON_SIZES) expect(pngSize(join(root, `usr/share/icons/hicolor/${n}x${n}/apps/${APP_ID}.png`))).toEqual([n, n])
    // The released binary, not the automation build: the same bytes as build/host/tabrix-desktop, stripped.
    const strings = execFileSync('strings', [join(root, 'usr/bin/tabrix-desktop')], { encoding: 'utf8', maxBuffer: 64 << 20 })
    expect(strings).not.toContain('automation-started')
  })

  it('depends on the libraries the program links, found by dpkg-shlibdeps, and recommends the fonts', () => {
    const depends = controlField('Depends').split(', ').map((entry) => entry.split(' ')[0])
    expect(depends).toEqual(expect.arrayContaining(['libgl1-mesa-dri', 'libgtk-3-0', 'libwebkit2gtk-4.1-0', 'libjson-glib-1.0-0', 'libbrotli1', 'libc6']))
    expect(controlField('Recommends')).toBe('fonts-noto-core, fonts-noto-cjk, fonts-noto-color-emoji')
    expect(controlField('Package')).toBe('tabrix-desktop')
  })

  it('passes desktop-file-validate and appstreamcli validate', () => {
    for (const [tool, args] of [
      ['desktop-file-validate', [join(root, `usr/share/applications/${APP_ID}.desktop`)]],
      ['appstreamcli', ['validate', '--no-net', '--pedantic', join(root, `usr/share/metainfo/${APP_ID}.metainfo.xml`)]],
    ] as const) {
      const run = spawnSync(tool, args, { encoding: 'utf8' })
      expect({ tool, status: run.status, output: run.stdout + run.stderr }).toMatchObject({ tool, status: 0 })
      expect(run.stdout + run.stderr).not.toMatch(/^[EW]: /m)
    }
  })

  it('answers --version and --help from the installed program without a display', () => {
    const env = { ...process.env }
    delete env.DISPLAY
    delete env.WAYLAND_DISPLAY
    for (const [option, start] of [['--version', /^tabrix-desktop \d+\.\d+\.\d+\n$/], ['--help', /^Usage: tabrix-desktop /]] as const) {
      const run = spawnSync(join(root, 'usr/bin/tabrix-desktop'), [option], { env, encoding: 'utf8', timeout: 10_000 })
      expect(run.status).toBe(0)
      expect(run.stdout).toMatch(start)
    }
  })
})

describe('the installed file type and application', () => {
  let desktop: NodeJS.ProcessEnv
  let files: string

  beforeAll(() => {
    // The desktop's databases, as the package's triggers would bring them up to date, in the temporary root only.
    execFileSync('update-mime-database', [join(root, 'usr/share/mime')], { stdio: 'pipe' })
    execFileSync('update-desktop-database', [join(root, 'usr/share/applications')], { stdio: 'pipe' })
    const home = join(work, 'home')
    for (const dir of ['data', 'config']) mkdirSync(join(home, dir), { recursive: true })
    desktop = {
      ...process.env,
      HOME: home,
      XDG_DATA_HOME: join(home, 'data'),
      XDG_CONFIG_HOME: join(home, 'config'),
      // The machine's own database only after the package's, for the base types.
      XDG_DATA_DIRS: `${join(root, 'usr/share')}:/usr/share`,
      XDG_CURRENT_DESKTOP: '',
      PATH: `${join(root, 'usr/bin')}:${process.env.PATH}`,
    }
    files = join(work, 'files')
    mkdirSync(files)
  })

  function contentType(path: string): string {
    const out = execFileSync('gio', ['info', '--attributes=standard::content-type', path], { env: desktop, encoding: 'utf8' })
    return /standard::content-type: (\S+)/.exec(out)?.[1] ?? out
  }

  it('names a .parquet file, and a Parquet file by its first bytes, application/vnd.apache.parquet', () => {
    const named = join(files, 'named.parquet')
    writeFileSync(named, 'not really parquet')
    const unnamed = join(files, 'table-without-extension')
    writeFileSync(unnamed, readFileSync(PARQUET_TESTING_DATA + 'alltypes_plain.parquet'))
    const other = join(files, 'notes.txt')
    writeFileSync(other, 'PAR2 is not a Parquet file\n')
    expect([named, unnamed, other].map(contentType)).toEqual([MIME_TYPE, MIME_TYPE, 'text/plain'])
  })

  it('makes Tabrix the default application for Parquet files', () => {
    const answer = execFileSync('xdg-mime', ['query', 'default', MIME_TYPE], { env: desktop, encoding: 'utf8' })
    expect(answer.trim()).toBe(`${APP_ID}.desktop`)
  })

  it('opens a file handed over by `gio open` in the installed program, which loads its installed extension', async () => {
    const xvfb = await startXvfb(30_000)
    const children: ChildProcess[] = [xvfb.process]
    const installedProgram = join(root, 'usr/bin/tabrix-desktop')
    const file = join(files, 'opened by gio.parquet')
    writeFileSync(file, readFileSync(PARQUET_TESTING_DATA + 'alltypes_plain.parquet'))
    try {
      const env = { ...desktop, DISPLAY: xvfb.display, NO_AT_BRIDGE: '1' }
      // gio hands its output on to the program it starts: not waited for here.
      execFileSync('gio', ['open', file], { env, stdio: 'ignore' })
      const pid = await waitFor(async () => processRunning(installedProgram), 60_000, 'the installed program did not start')
      // The command line it got is the desktop entry's Exec line with %f filled in.
      expect(readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0').slice(1, -1)).toEqual([file])
      // Its web process loaded the extension from the installed location, under the temporary root.
      const extension = join(root, 'usr/lib/tabrix-desktop/web-extension/libtabrix-web-extension.so')
      await waitFor(async () => webProcessesOf(xvfb.display).some((web) => mapsFile(web, extension)), 60_000, 'no web process mapped the installed extension')
      // The page shows the file's grid: the corner above the row numbers, which the drop zone
      // shown without a file does not have, is drawn in its colour (the host holds the file
      // open only while it reads a slice, too briefly to be seen from here).
      const shot = join(repoRoot, 'build/screenshots/installed-gio-open.png')
      mkdirSync(dirname(shot), { recursive: true })
      const corner = () => {
        execFileSync('import', ['-display', xvfb.display, '-window', 'root', shot])
        return [...execFileSync('convert', [shot, '-crop', '1x1+5+45', '-depth', '8', 'rgb:-'])]
      }
      await waitFor(async () => corner().join() === CORNER_COLOUR.join(), 60_000, 'the program did not show the file')
      const closer = spawn(join(buildDir, 'close-window'), ['Tabrix'], { env, stdio: 'ignore' })
      children.push(closer)
      await waitFor(async () => !existsSync(`/proc/${pid}`) || readFileSync(`/proc/${pid}/stat`, 'utf8').includes(') Z'), 30_000, 'the program did not exit')
    } finally {
      const pid = processRunning(installedProgram)
      if (pid) process.kill(pid, 'SIGKILL')
      for (const child of children) child.kill('SIGKILL')
    }
  }, TIMEOUT)
})

function processRunning(executable: string): number | undefined {
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue
    try {
      if (readlinkSync(`/proc/${entry}/exe`) === executable) return Number(entry)
    } catch {
      // gone meanwhile, or not ours to read
    }
  }
  return undefined
}

function webProcessesOf(display: string): number[] {
  const found: number[] = []
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue
    try {
      if (!readFileSync(`/proc/${entry}/comm`, 'utf8').startsWith('WebKitWebProces')) continue
      if (readFileSync(`/proc/${entry}/environ`, 'utf8').split('\0').includes(`DISPLAY=${display}`)) found.push(Number(entry))
    } catch {
      // gone meanwhile
    }
  }
  return found
}

function mapsFile(pid: number, path: string): boolean {
  try {
    return readFileSync(`/proc/${pid}/maps`, 'utf8').split('\n').some((line) => line.endsWith(` ${path}`))
  } catch {
    return false
  }
}
