// Scaled mode's mapping: small moves shift the rows by pixels, jumps follow
// the proportional mapping, and the position is moved back when it strays,
// without a row ever skipped and with both ends reached.

import { describe, expect, it } from 'vitest'
import { computeScrollWindow } from '../scroller/math'
import {
  driftLimit,
  followScroll,
  jumpDistance,
  jumpPixel,
  moveToPixel,
  ONE_TO_ONE_END,
  pixelAtScrollTop,
  scaledRange,
  scrollTopAtPixel,
  type ScaledRange,
} from '../scroller/scaled'

const MAX = 1_500_000

/** Viewport 600 (rows 564, 17 whole rows) over ten million rows: 1,499,436 pixels of range, 9,999,983 first rows. */
const TEN_M = scaledRange(10_000_000, 564, 600)

describe('the proportional mapping', () => {
  it.each([
    ['10,000,000 rows, viewport 600', 10_000_000, 600],
    ['46,876 rows (one more than fits), viewport 600', 46_876, 600],
    ['123,456,789 rows, viewport 1080', 123_456_789, 1080],
  ])('%s: ends one to one, proportional between, increasing, and its own inverse', (_, rows, viewport) => {
    const range = scaledRange(rows, viewport - 36, viewport)
    const { maxScroll: m, maxPixel: v } = range
    expect(m).toBe(MAX - (viewport - 36))
    expect(v).toBe((rows - Math.floor((viewport - 36) / 32)) * 32)
    for (const x of [0, 1, 31, 500, ONE_TO_ONE_END]) {
      expect(pixelAtScrollTop(x, range)).toBe(x)
      expect(pixelAtScrollTop(m - x, range)).toBe(v - x)
    }
    expect(pixelAtScrollTop(m / 2, range)).toBeCloseTo(v / 2, 6)
    expect(pixelAtScrollTop(m / 3, range)).toBeCloseTo(((m / 3) / m) * v, 6)
    let previous = -1
    for (let top = 0; top <= m; top += 997) {
      const pixel = pixelAtScrollTop(top, range)
      expect(pixel).toBeGreaterThan(previous)
      previous = pixel
      expect(scrollTopAtPixel(pixel, range)).toBeCloseTo(top, 4)
    }
    expect(pixelAtScrollTop(-10, range)).toBe(0)
    expect(pixelAtScrollTop(m + 10, range)).toBe(v)
  })

  it('puts a whole row first after a jump between the ends, the nearest one', () => {
    // Half the range: row 4,999,991.5 rounds up.
    expect(jumpPixel(TEN_M.maxScroll / 2, TEN_M)).toBe(4_999_992 * 32)
    expect(jumpPixel(700_000, TEN_M)).toBe(Math.round((700_000 / 1_499_436) * 9_999_983) * 32)
    expect(jumpPixel(0, TEN_M)).toBe(0)
    expect(jumpPixel(TEN_M.maxScroll, TEN_M)).toBe(9_999_983 * 32)
    expect(jumpPixel(TEN_M.maxScroll - 5, TEN_M)).toBe(9_999_983 * 32 - 5)
  })
})

describe('followScroll', () => {
  const middle = 700_000
  const pixel = jumpPixel(middle, TEN_M)
  const offset = middle - pixel

  it('has a jump distance under a pixel of the track and no longer than the viewport', () => {
    expect(jumpDistance(TEN_M)).toBe(564)
    // A window of 1,400: a pixel of the track is about 1,071 pixels of range.
    const tall = scaledRange(10_000_000, 1364, 1400)
    expect(jumpDistance(tall)).toBeCloseTo(tall.maxScroll / 1400 / 2, 6)
    expect(driftLimit(tall)).toBe(1364)
  })

  it.each([
    ['a pixel down shifts the rows by a pixel', middle + 1, { pixel: pixel + 1, top: middle + 1 }],
    ['40 pixels up shift them by 40', middle - 40, { pixel: pixel - 40, top: middle - 40 }],
    ['just under the jump distance is still a shift', middle + 563, { pixel: pixel + 563, top: middle + 563 }],
    ['the jump distance is a jump', middle + 564, { pixel: jumpPixel(middle + 564, TEN_M), top: middle + 564 }],
    ['a drag to the end shows the last rows', TEN_M.maxScroll, { pixel: TEN_M.maxPixel, top: TEN_M.maxScroll }],
    ['a drag to the top shows the first', 0, { pixel: 0, top: 0 }],
  ])('%s', (_, to, expected) => {
    expect(followScroll(middle, to, offset, TEN_M)).toEqual(expected)
  })

  it('moves the position back, not the rows, once it strays too far', () => {
    // As if many small moves had gone before: the position is 1,300 pixels ahead of the rows' place (the limit is 1,249.53).
    expect(driftLimit(TEN_M)).toBe(1_499_436 / 600 / 2)
    const top = scrollTopAtPixel(pixel, TEN_M) + 1300
    const step = followScroll(top - 1, top, top - pixel, TEN_M)
    expect(step).toEqual({ pixel, top: scrollTopAtPixel(pixel, TEN_M) })
    // 1,200 ahead may stay.
    const near = scrollTopAtPixel(pixel, TEN_M) + 1200
    expect(followScroll(near - 1, near, near - pixel, TEN_M)).toEqual({ pixel, top: near })
  })
})

/** A scroll element: whole-pixel positions within the range. */
function element(range: ScaledRange) {
  return (top: number) => Math.min(range.maxScroll, Math.max(0, Math.round(top)))
}

/**
 * Moves the position by `by` pixels at a time, as the browser's own
 * scrolling does, for `steps` steps or until it stops at an end; each step's
 * first pixel and position, and how many times the position was moved back.
 */
function scrollBy(range: ScaledRange, start: number, by: number, steps: number) {
  const settle = element(range)
  let top = settle(start)
  let offset = top - jumpPixel(top, range)
  const pixels = [top - offset]
  const tops = [top]
  // How far the element moved each step: less than `by` where it stops at an end.
  const moves = [0]
  let movedBack = 0
  for (let i = 0; i < steps; i++) {
    const to = settle(top + by)
    if (to === top) break
    const step = followScroll(top, to, offset, range)
    const at = settle(step.top)
    if (at !== to) movedBack++
    offset = at - step.pixel
    moves.push(to - top)
    top = at
    pixels.push(step.pixel)
    tops.push(top)
  }
  return { pixels, tops, moves, movedBack }
}

describe('scrolling by small moves in scaled mode', () => {
  it.each([1, 8, 40, -1, -40])('by %i pixels a step from 0.3 of the range: the rows move exactly as far each step, the position never strays far', (by) => {
    const { pixels, tops, movedBack } = scrollBy(TEN_M, 0.3 * TEN_M.maxScroll, by, 20_000)
    expect(pixels).toHaveLength(20_001)
    for (let i = 1; i < pixels.length; i++) expect(pixels[i]! - pixels[i - 1]!).toBe(by)
    // The position was moved back to its place now and then (with the rows staying), never far from it.
    expect(movedBack).toBeGreaterThan(Math.abs(by) * 20_000 / (driftLimit(TEN_M) + Math.abs(by)) - 1)
    for (let i = 0; i < tops.length; i += 97) expect(Math.abs(tops[i]! - scrollTopAtPixel(pixels[i]!, TEN_M))).toBeLessThanOrEqual(driftLimit(TEN_M) + 1)
  })

  it.each([
    // From 3,000 pixels before the end: through the ramp into the one-to-one end.
    ['down to the last row', 10_000_000, 1 - 3000 / 1_499_436, 3],
    ['up to the first row', 10_000_000, 3000 / 1_499_436, -3],
    ['down, 46,876 rows', 46_876, 0.99, 7],
    ['up, 123,456,789 rows', 123_456_789, 3000 / 1_499_436, -40],
  ])('%s by small moves: no row skipped, and the end reached', (_, rows, from, by) => {
    const range = scaledRange(rows, 564, 600)
    const { pixels, tops, moves, movedBack } = scrollBy(range, from * range.maxScroll, by, 10_000_000)
    expect(movedBack).toBeGreaterThan(0)
    expect(pixels.at(-1)).toBe(by > 0 ? range.maxPixel : 0)
    expect(tops.at(-1)).toBe(by > 0 ? range.maxScroll : 0)
    // Every step moves the rows as far as the element moved: the step, or less where the element met the end of its range.
    const wrong = pixels.flatMap((pixel, i) => (i > 0 && pixel - pixels[i - 1]! !== moves[i] ? [i] : []))
    expect(wrong).toEqual([])
    expect(moves.filter((move) => move !== by).length).toBeLessThan(Math.abs(by) * (movedBack + 1))
  })
})

describe('moveToPixel', () => {
  it('moves the position with the rows, as the wheel does notch by notch, moving it back now and then', () => {
    const settle = element(TEN_M)
    let top = 700_000
    let offset = top - jumpPixel(top, TEN_M)
    let movedBack = 0
    for (let notch = 0; notch < 100; notch++) {
      const pixel = top - offset
      const step = moveToPixel(top, offset, pixel + 96, TEN_M)
      expect(step.pixel).toBe(pixel + 96)
      const at = settle(step.top)
      if (at !== top + 96) movedBack++
      offset = at - step.pixel
      top = at
      const window = computeScrollWindow(top, 600, 10_000_000, offset)
      expect(window.mapping.pixel).toBe(step.pixel)
    }
    // 9,600 pixels of rows; the position strays at most the limit (1,249.53) before it is moved back.
    expect(movedBack).toBeGreaterThanOrEqual(Math.floor(9600 / (driftLimit(TEN_M) + 96)))
    expect(movedBack).toBeLessThanOrEqual(9600 / driftLimit(TEN_M))
  })

  it.each([
    ['past the top', 100, 0, 0],
    ['past the last row', 9_999_990 * 32, TEN_M.maxPixel, TEN_M.maxScroll],
  ])('stops %s', (_, from, pixel, top) => {
    const step = moveToPixel(scrollTopAtPixel(from, TEN_M), scrollTopAtPixel(from, TEN_M) - from, from + (pixel === 0 ? -5000 : 5000), TEN_M)
    expect(step).toEqual({ pixel, top })
  })
})

describe('computeScrollWindow with an offset', () => {
  it('keeps the rows where they are in the body while the position moves within a row', () => {
    const offset = 700_000 - jumpPixel(700_000, TEN_M)
    const windows = [0, 1, 15, 31].map((d) => computeScrollWindow(700_000 + d, 600, 10_000_000, offset))
    for (const w of windows) expect({ start: w.startIndex, offsetY: w.offsetY }).toEqual({ start: windows[0]!.startIndex, offsetY: windows[0]!.offsetY })
    // The next pixel brings a new row in at the top of the drawn block: the block grows, the rows stay.
    const next = computeScrollWindow(700_032, 600, 10_000_000, offset)
    expect(next.startIndex).toBe(windows[0]!.startIndex + 1)
    expect(next.offsetY).toBe(windows[0]!.offsetY + 32)
  })

  it('draws no row below the body, where the scroll range would grow', () => {
    // The position near the end, the rows 2,000 pixels behind their place.
    const top = TEN_M.maxScroll - 100
    const w = computeScrollWindow(top, 600, 10_000_000, top - (TEN_M.maxPixel - 2100))
    expect(w.offsetY + (w.endIndex - w.startIndex) * 32).toBeLessThan(MAX + 32)
    expect(w.offsetY + (w.endIndex - w.startIndex) * 32).toBeGreaterThanOrEqual(top + 564)
  })
})
