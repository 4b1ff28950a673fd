// Text in any script draws with real glyphs in the real program: cells of a
// file holding CJK, Arabic, Hebrew, Devanagari and emoji text are compared,
// pixel by pixel on the screen, with the same text drawn in a named Noto font
// beside the grid, and with a row of boxes for characters no font has.
import { execFile, execFileSync } from 'node:child_process'
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { DuckDBInstance } from '@duckdb/node-api'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { repoRoot, startProgram, waitFor, type Program } from './harness'
import { execute, windowRect } from './webdriver'

const TIMEOUT = 180_000
const SCREEN = { width: 1280, height: 900 }

// Each text, one word (a space may come from another font than the word), with the family fontconfig should draw it in, from the packages scripts/setup.sh installs.
const SAMPLES = [
  { script: 'CJK', text: '漢字かなカナ한글', family: 'Noto Sans CJK SC' },
  { script: 'Arabic', text: 'مرحبا', family: 'Noto Sans Arabic' },
  { script: 'Hebrew', text: 'שלום', family: 'Noto Sans Hebrew' },
  { script: 'Devanagari', text: 'नमस्ते', family: 'Noto Sans Devanagari' },
  { script: 'emoji', text: '😀🎉🚀🌍', family: 'Noto Color Emoji' },
]

let dir: string
let file: string
let program: Program | undefined

beforeAll(async () => {
  dir = mkdtempSync(join(tmpdir(), 'tabrix-e2e-fonts-'))
  file = join(dir, 'scripts.parquet')
  const db = await DuckDBInstance.create(':memory:', { threads: '1' })
  const connection = await db.connect()
  const rows = SAMPLES.map((s, i) => `(${i}, '${s.script}', '${s.text}')`).join(', ')
  await connection.run(`COPY (SELECT script, text FROM (VALUES ${rows}) t(n, script, text) ORDER BY n) TO '${file}' (FORMAT parquet)`)
  connection.closeSync()
}, TIMEOUT)

afterAll(async () => {
  await program?.stop()
  if (dir) rmSync(dir, { recursive: true, force: true })
})

interface Box {
  x: number
  y: number
  width: number
  height: number
}

/** The whole Xvfb screen as RGB bytes, row by row. */
function grabScreen(display: string, name: string): Promise<Buffer> {
  const png = join(repoRoot, 'build', 'screenshots', `${name}.png`)
  mkdirSync(join(repoRoot, 'build', 'screenshots'), { recursive: true })
  return new Promise((resolve, reject) => {
    execFile('import', ['-display', display, '-window', 'root', png], (error) => {
      if (error) return reject(error)
      execFile('convert', [png, '-depth', '8', 'rgb:-'], { encoding: 'buffer', maxBuffer: 64 << 20 }, (convertError, raw) =>
        convertError ? reject(convertError) : resolve(raw),
      )
    })
  })
}

/** Per pixel of a box, how far it lies from the box's background (its top-left pixel), 0 to 255. */
function inkOf(screen: Buffer, box: Box): Ink {
  const at = (x: number, y: number) => (y * SCREEN.width + x) * 3
  const origin = at(box.x, box.y)
  const values: number[] = []
  for (let y = box.y; y < box.y + box.height; y++) {
    for (let x = box.x; x < box.x + box.width; x++) {
      const p = at(x, y)
      values.push(Math.max(...[0, 1, 2].map((c) => Math.abs(screen[p + c]! - screen[origin + c]!))))
    }
  }
  return { width: box.width, height: box.height, values }
}

interface Ink {
  width: number
  height: number
  values: number[]
}

const INK = 40

/** The ink cut to its bounding box: the same drawing gives the same cut wherever its baseline lies in its box. */
function trimmed(ink: Ink): Ink {
  let [left, top, right, bottom] = [ink.width, ink.height, -1, -1]
  ink.values.forEach((v, i) => {
    if (v < INK) return
    const x = i % ink.width
    const y = Math.floor(i / ink.width)
    ;[left, top, right, bottom] = [Math.min(left, x), Math.min(top, y), Math.max(right, x), Math.max(bottom, y)]
  })
  if (right < 0) return { width: 0, height: 0, values: [] }
  const values: number[] = []
  for (let y = top; y <= bottom; y++) for (let x = left; x <= right; x++) values.push(ink.values[y * ink.width + x]!)
  return { width: right - left + 1, height: bottom - top + 1, values }
}

/** How different two drawings are, relative to the ink of the first: 0 for the same drawing. */
function difference(a: Ink, b: Ink): number {
  let diff = 0
  let total = 0
  for (let y = 0; y < Math.max(a.height, b.height); y++) {
    for (let x = 0; x < Math.max(a.width, b.width); x++) {
      const va = x < a.width && y < a.height ? a.values[y * a.width + x]! : 0
      const vb = x < b.width && y < b.height ? b.values[y * b.width + x]! : 0
      diff += Math.abs(va - vb)
      total += va
    }
  }
  return total === 0 ? Infinity : diff / total
}

describe('fonts', () => {
  it('draws CJK, Arabic, Hebrew, Devanagari and emoji cells as the named Noto fonts draw them, not as boxes', async () => {
    // The reference is only worth something when its family is there to draw it.
    const installed = execFileSync('fc-list', [':', 'family'], { encoding: 'utf8' }).split('\n').flatMap((line) => line.split(','))
    expect(SAMPLES.map((s) => s.family).filter((family) => !installed.includes(family))).toEqual([])
    program = await startProgram([file])
    const { session } = program
    expect(await windowRect(session)).toMatchObject({ x: 0, y: 0 })
    await waitFor(async () => (await execute<number>(session, "return document.querySelectorAll('.tabrix-row').length")) === SAMPLES.length, 30_000, 'no rows')
    // Columns take their widths from the first rows once they arrive: measure after the layout has settled.
    let widths = ''
    await waitFor(async () => {
      const now = await execute<string>(session, "return [...document.querySelectorAll('[data-column-key]')].map((c) => c.getBoundingClientRect().width).join(',')")
      const settled = now === widths
      widths = now
      if (!settled) await new Promise((pause) => setTimeout(pause, 300))
      return settled || undefined
    }, 30_000, 'the column widths did not settle')

    // Beside the grid, for each text: the same text in its named family, and as
    // many characters from the private use area, which no font has, in the page's font.
    const boxes = await execute<{ cell: Box; reference: Box; boxes: Box }[]>(session, `
      const samples = arguments[0]
      const rows = [...document.querySelectorAll('.tabrix-row')]
      const integer = (r) => ({ x: Math.round(r.left), y: Math.round(r.top), width: Math.round(r.width), height: Math.round(r.height) })
      return samples.map((sample, i) => {
        const cell = rows[i].querySelectorAll('.tabrix-cell')[1].querySelector('.tabrix-cell-text')
        const style = getComputedStyle(cell)
        const place = (text, family, left) => {
          const span = document.body.appendChild(document.createElement('span'))
          span.textContent = text
          Object.assign(span.style, {
            position: 'fixed', left: left + 'px', top: (420 + i * 40) + 'px', whiteSpace: 'nowrap',
            fontFamily: family, fontSize: style.fontSize, fontWeight: style.fontWeight, lineHeight: style.lineHeight,
            color: style.color, background: getComputedStyle(rows[i]).backgroundColor, padding: '0',
          })
          return integer(span.getBoundingClientRect())
        }
        const privateUse = [...sample.text].map((c, k) => (c === ' ' ? c : String.fromCodePoint(0xe000 + k))).join('')
        return {
          cell: integer(cell.getBoundingClientRect()),
          reference: place(sample.text, "'" + sample.family + "'", 100),
          boxes: place(privateUse, style.fontFamily, 500),
        }
      })`, [SAMPLES])
    await new Promise((settle) => setTimeout(settle, 2000)) // the screen catches up with the page
    const screen = await grabScreen(program.display, 'fonts-scripts')

    const measured = SAMPLES.map((sample, i) => {
      const { cell, reference, boxes: notdef } = boxes[i]!
      const cellInk = trimmed(inkOf(screen, cell))
      const referenceInk = trimmed(inkOf(screen, reference))
      const boxesInk = trimmed(inkOf(screen, notdef))
      return {
        script: sample.script,
        sizes: [cellInk, referenceInk, boxesInk].map((ink) => `${ink.width}x${ink.height}`).join(' '),
        toReference: Number(difference(cellInk, referenceInk).toFixed(3)),
        toBoxes: Number(difference(cellInk, boxesInk).toFixed(3)),
      }
    })
    console.table(measured)
    for (const m of measured) {
      expect(m.toReference, m.script).toBeLessThan(0.05)
      expect(m.toBoxes, m.script).toBeGreaterThan(0.3)
    }
    expect(await program.close()).toBe(0)
  }, TIMEOUT)
})
