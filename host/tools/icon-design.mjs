// The program's icon, drawn once here for every form it takes: the window's
// 32-pixel array (make-icon.mjs), and the desktop's PNGs and SVG (make-icons.mjs).
// Coordinates are in a 32-unit square, one unit per pixel of the window icon.

export const DESIGN = 32
export const indigo = [0x63, 0x66, 0xf1]
export const violet = [0x8b, 0x5c, 0xf6]
export const light = [0xf5, 0xf3, 0xff]

// Rounded square 1..31 with radius 7.
export const square = { lo: 1, hi: 31, radius: 7 }

// The table: a header row over four rows of three cells, drawn as a light
// filled header and light grid lines, then a short bar beneath it.
export const grid = { left: 7, right: 25, top: 6, header: 10, bottom: 22 }
export const rowLineTops = [10, 13, 16, 19, 22]
export const columnLineLefts = [7, 13, 19, 25]
export const LINE_COVER = 0.9
export const mark = { left: 13, right: 20, top: 25, bottom: 27, cover: 0.8 }

function inRoundedSquare(x, y) {
  const { lo, hi, radius: r } = square
  const cx = Math.min(Math.max(x, lo + r), hi - r)
  const cy = Math.min(Math.max(y, lo + r), hi - r)
  return x >= lo && x <= hi && y >= lo && y <= hi && (x - cx) ** 2 + (y - cy) ** 2 <= r * r
}

// How much of the light colour lies over the gradient at a design point.
function lightCoverage(x, y) {
  const inX = x >= grid.left && x < grid.right + 1
  const inY = y >= grid.top && y < grid.bottom + 1
  if (inX && y >= grid.top && y < grid.header) return 1 // header row
  if (inX && inY && rowLineTops.some((top) => y >= top && y < top + 1)) return LINE_COVER
  if (inX && inY && columnLineLefts.some((left) => x >= left && x < left + 1)) return LINE_COVER
  if (x >= mark.left && x < mark.right && y >= mark.top && y < mark.bottom) return mark.cover
  return 0
}

/**
 * The icon at `size` pixels, 8-bit RGBA row by row. Each pixel averages
 * `samples`² points; at 32 pixels the light shapes fall on whole pixels, as
 * they were first drawn.
 */
export function drawIcon(size, samples = 4) {
  const scale = DESIGN / size
  const pixels = []
  for (let py = 0; py < size; py++) {
    for (let px = 0; px < size; px++) {
      let cover = 0
      let lightSum = 0
      for (let sy = 0; sy < samples; sy++) {
        for (let sx = 0; sx < samples; sx++) {
          const x = (px + (sx + 0.5) / samples) * scale
          const y = (py + (sy + 0.5) / samples) * scale
          if (inRoundedSquare(x, y)) cover++
          lightSum += lightCoverage(x, y)
        }
      }
      cover /= samples * samples
      const k = lightSum / (samples * samples)
      const t = (px + py) / (2 * (size - 1)) // diagonal gradient, top left to bottom right
      const base = indigo.map((c, i) => c + (violet[i] - c) * t)
      const rgb = base.map((c, i) => Math.round(c + (light[i] - c) * k))
      pixels.push(...rgb, Math.round(255 * cover))
    }
  }
  return pixels
}

const hex = (rgb) => '#' + rgb.map((c) => c.toString(16).padStart(2, '0')).join('')

/** The same design as an SVG document. */
export function iconSvg() {
  const { lo, hi, radius } = square
  const width = grid.right + 1 - grid.left
  const lines = [
    ...rowLineTops.map((top) => `<rect x="${grid.left}" y="${top}" width="${width}" height="1"/>`),
    ...columnLineLefts.map((left) => `<rect x="${left}" y="${grid.top}" width="1" height="${grid.bottom + 1 - grid.top}"/>`),
  ]
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${DESIGN}" height="${DESIGN}" viewBox="0 0 ${DESIGN} ${DESIGN}">
  <!-- Tabrix: a table on an indigo-to-violet rounded square. Made by host/tools/make-icons.mjs. -->
  <defs>
    <linearGradient id="fill" gradientUnits="userSpaceOnUse" x1="0.5" y1="0.5" x2="${DESIGN - 0.5}" y2="${DESIGN - 0.5}">
      <stop offset="0" stop-color="${hex(indigo)}"/>
      <stop offset="1" stop-color="${hex(violet)}"/>
    </linearGradient>
  </defs>
  <rect x="${lo}" y="${lo}" width="${hi - lo}" height="${hi - lo}" rx="${radius}" fill="url(#fill)"/>
  <g fill="${hex(light)}">
    <g opacity="${LINE_COVER}">
      ${lines.join('\n      ')}
    </g>
    <rect x="${grid.left}" y="${grid.top}" width="${width}" height="${grid.header - grid.top}"/>
    <rect x="${mark.left}" y="${mark.top}" width="${mark.right - mark.left}" height="${mark.bottom - mark.top}" opacity="${mark.cover}"/>
  </g>
</svg>
`
}
