import { MAX_CONTENT_HEIGHT, ROW_HEIGHT } from './constants'

/*
 * Scaled mode: tables too tall for the body. The rows are drawn one under
 * another at 32 pixels each, like an unscaled table, but shifted in the body
 * by an offset: row r's top is at offset + r × 32. The "first pixel" is the
 * rows' own pixel at the viewport's top (scroll position − offset).
 *
 * Small moves of the scroll position keep the offset, so the web view just
 * moves what it painted, as with any box. A jump (a drag of the scroll bar,
 * a far row) sets the offset from the proportional mapping below. The
 * position strays from that mapping as small moves add up (one pixel of it
 * stands for about 7 rows on ten million); once it strays further than about
 * half a pixel of the scroll bar's track, or near either end, the position is
 * moved back to its proportional place with the rows left where they are on
 * screen. The first and last 32 rows map one to one, so the ends are reached
 * by pixels without skipping a row, and the top is at 0 and the last row at
 * the end.
 *
 *   scroll position   0 … 1,024 … 2,048 …… proportional …… m − 2,048 … m − 1,024 … m
 *   first pixel       0 … 1,024 … ramp …………………………………… ramp … v − 1,024 … v
 */

/** Pixels at each end of the range that map one to one. */
export const ONE_TO_ONE_END = 32 * ROW_HEIGHT

export interface ScaledRange {
  /** Largest scroll position: the body less the rows' viewport. */
  maxScroll: number
  /** Largest first pixel: the last rows fill the viewport, the first of them whole at its top. */
  maxPixel: number
  /** Height left for rows under the header. */
  rowsHeight: number
  /** Scroll pixels one pixel of the scroll bar's track stands for, about. */
  trackScale: number
}

/** Where a scroll position leaves the rows: the first pixel, and the position to be at (moved when it strayed). */
export interface ScrollStep {
  pixel: number
  top: number
}

export function scaledRange(rowCount: number, rowsHeight: number, clientHeight: number): ScaledRange {
  const maxScroll = Math.max(1, MAX_CONTENT_HEIGHT - rowsHeight)
  const maxPixel = Math.max(0, rowCount - Math.floor(rowsHeight / ROW_HEIGHT)) * ROW_HEIGHT
  return { maxScroll, maxPixel, rowsHeight, trackScale: maxScroll / Math.max(1, clientHeight) }
}

/** A move of the scroll position at least this long is a jump: moving the thumb by one pixel of its track goes farther. */
export function jumpDistance(range: ScaledRange): number {
  return Math.max(ROW_HEIGHT, Math.min(range.rowsHeight, range.trackScale / 2))
}

/** How far the position may stray from its proportional place before it is moved back. */
export function driftLimit(range: ScaledRange): number {
  return Math.max(range.rowsHeight, range.trackScale / 2)
}

function knots(range: ScaledRange): { tops: number[]; pixels: number[] } {
  const { maxScroll: m, maxPixel: v } = range
  // A range too short for the one-to-one ends (or rows too few to be scaled) is all proportional.
  if (m < 4 * ONE_TO_ONE_END || v < m) return { tops: [0, m], pixels: [0, v] }
  const at = (top: number) => (top / m) * v
  const end = ONE_TO_ONE_END
  return {
    tops: [0, end, 2 * end, m - 2 * end, m - end, m],
    pixels: [0, end, at(2 * end), at(m - 2 * end), v - end, v],
  }
}

function interpolate(x: number, xs: number[], ys: number[]): number {
  const last = xs.length - 1
  if (x <= (xs[0] as number)) return ys[0] as number
  if (x >= (xs[last] as number)) return ys[last] as number
  let i = 1
  while (x > (xs[i] as number)) i++
  const x0 = xs[i - 1] as number
  const x1 = xs[i] as number
  const y0 = ys[i - 1] as number
  const y1 = ys[i] as number
  return y0 + ((x - x0) / (x1 - x0)) * (y1 - y0)
}

/** The proportional mapping: the first pixel a scroll position stands for. */
export function pixelAtScrollTop(top: number, range: ScaledRange): number {
  const { tops, pixels } = knots(range)
  // Between the ramps, exactly as the proportion reads (interpolating would round half rows either way).
  if (tops.length > 2 && top >= (tops[2] as number) && top <= (tops[3] as number)) return (top / range.maxScroll) * range.maxPixel
  return interpolate(top, tops, pixels)
}

/** The proportional mapping backwards: the scroll position that stands for a first pixel. */
export function scrollTopAtPixel(pixel: number, range: ScaledRange): number {
  const { tops, pixels } = knots(range)
  if (pixels.length > 2 && pixel >= (pixels[2] as number) && pixel <= (pixels[3] as number)) return (pixel / range.maxPixel) * range.maxScroll
  return interpolate(pixel, pixels, tops)
}

function inOneToOneEnd(pixel: number, range: ScaledRange): boolean {
  return pixel <= ONE_TO_ONE_END || pixel >= range.maxPixel - ONE_TO_ONE_END
}

/**
 * The first pixel after a jump to `top`: a whole row at the viewport's top
 * (the row nearest the proportional place), except in the one-to-one ends.
 */
export function jumpPixel(top: number, range: ScaledRange): number {
  const exact = pixelAtScrollTop(top, range)
  if (inOneToOneEnd(exact, range)) return Math.round(exact)
  return Math.min(range.maxPixel, Math.round(exact / ROW_HEIGHT) * ROW_HEIGHT)
}

/**
 * Shows `pixel` first with the scroll position at `top` if it may stay there:
 * within the range, not strayed too far, and, near the ends, exactly at its
 * proportional place. Otherwise the position moves there.
 */
function settle(top: number, pixel: number, range: ScaledRange): ScrollStep {
  const p = Math.min(range.maxPixel, Math.max(0, pixel))
  const atTop = top <= 0
  const atEnd = top >= range.maxScroll
  // Less than a pixel from an end the position reached: the end it is.
  if (atTop && p < 1) return { pixel: 0, top: 0 }
  if (atEnd && range.maxPixel - p < 1) return { pixel: range.maxPixel, top: range.maxScroll }
  const home = scrollTopAtPixel(p, range)
  const drift = top - home
  if (atTop || atEnd || Math.abs(drift) > driftLimit(range) || (inOneToOneEnd(p, range) && Math.abs(drift) >= 1)) return { pixel: p, top: home }
  return { pixel: p, top }
}

/**
 * The scroll element moved from `from` to `to` by itself (a drag, the
 * browser's own scrolling), with the rows at `offset`. A short move keeps
 * the offset; a long one is a jump.
 */
export function followScroll(from: number, to: number, offset: number, range: ScaledRange): ScrollStep {
  if (Math.abs(to - from) >= jumpDistance(range)) return { pixel: jumpPixel(to, range), top: to }
  return settle(to, to - offset, range)
}

/** The wheel or the keys want `target` as the first pixel: the rows move by the difference, and the position with them. */
export function moveToPixel(top: number, offset: number, target: number, range: ScaledRange): ScrollStep {
  const pixel = Math.min(range.maxPixel, Math.max(0, target))
  return settle(pixel + offset, pixel, range)
}

/** The first pixel that shows `row` whole after the least move from `pixel`. */
export function pixelRevealing(row: number, pixel: number, rowsHeight: number): number {
  const top = row * ROW_HEIGHT
  const bottom = top + ROW_HEIGHT
  if (top < pixel) return top
  if (bottom > pixel + rowsHeight) return bottom - rowsHeight
  return pixel
}
