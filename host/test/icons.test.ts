// The desktop's icons are one picture: each committed PNG against the SVG
// drawn by Chromium at the same size, and against a fresh run of the drawing.
import { readFileSync } from 'node:fs'
import { join } from 'node:path'
import { inflateSync } from 'node:zlib'
import type { Browser } from 'playwright-core'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { launchChromium, repoRoot } from '../../app/test/harness'
// @ts-expect-error: a plain script of the build tools, without types
import { drawIcon } from '../tools/icon-design.mjs'

const ICONS = join(repoRoot, 'host/data/icons/hicolor')
const NAME = 'dev.tabrix.desktop'
const SIZES = [16, 24, 32, 48, 64, 128, 256, 512]

let browser: Browser

beforeAll(async () => {
  browser = await launchChromium()
})
afterAll(async () => {
  await browser?.close()
})

const dataUrl = (path: string, type: string) => `data:${type};base64,${readFileSync(path).toString('base64')}`

describe('icons', () => {
  it.each(SIZES)('the %i-pixel PNG shows what the SVG shows at that size', async (size) => {
    const page = await browser.newPage()
    try {
      // Both drawn into canvases of the icon's size; the mean difference per channel, 0 to 255, and the share of pixels far apart.
      const figures = await page.evaluate(
        async ([png, svg, size]) => {
          const pixels = async (url: string) => {
            const image = new Image(size, size)
            image.src = url
            await image.decode()
            const canvas = document.createElement('canvas')
            canvas.width = canvas.height = size
            const context = canvas.getContext('2d')!
            context.drawImage(image, 0, 0, size, size)
            return context.getImageData(0, 0, size, size).data
          }
          const [a, b] = [await pixels(png), await pixels(svg)]
          let sum = 0
          let far = 0
          for (let i = 0; i < a.length; i += 4) {
            const worst = Math.max(...[0, 1, 2, 3].map((c) => Math.abs(a[i + c]! - b[i + c]!)))
            sum += [0, 1, 2, 3].reduce((s, c) => s + Math.abs(a[i + c]! - b[i + c]!), 0) / 4
            if (worst > 64) far++
          }
          return { mean: sum / (size * size), far: far / (size * size) }
        },
        [
          dataUrl(join(ICONS, `${size}x${size}/apps/${NAME}.png`), 'image/png'),
          dataUrl(join(ICONS, `scalable/apps/${NAME}.svg`), 'image/svg+xml'),
          size,
        ] as const,
      )
      expect(figures.mean).toBeLessThan(6)
      expect(figures.far).toBeLessThan(0.02)
    } finally {
      await page.close()
    }
  })

  it('match a fresh drawing, so a change to the design is not left unwritten', () => {
    // The PNG's pixels, unfiltered rows as make-icons.mjs writes them, compared with drawIcon's.
    for (const size of [16, 32]) {
      const png = readFileSync(join(ICONS, `${size}x${size}/apps/${NAME}.png`))
      const idat = png.subarray(png.indexOf('IDAT') + 4, png.indexOf('IEND') - 8)
      const rows = inflateSync(idat)
      const pixels: number[] = []
      for (let y = 0; y < size; y++) pixels.push(...rows.subarray(y * (size * 4 + 1) + 1, (y + 1) * (size * 4 + 1)))
      expect(pixels).toEqual(drawIcon(size))
    }
  })
})
