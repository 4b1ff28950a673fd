import { describe, expect, it } from 'vitest'
import { computeScrollWindow, firstPixelOfRow, wheelRows, revealRow, viewportHeightOf } from '../scroller/math'
import type { RevealInput } from '../scroller/math'
import { followScroll, moveToPixel, pixelRevealing, scaledRange, scrollTopAtPixel } from '../scroller/scaled'

const MAX = 1_500_000

describe('computeScrollWindow', () => {
  // Viewport 600 → rows viewport 564, 18 rows visible, 17 whole rows.
  it.each([
    ['top of 1,000 rows', 0, 600, 1000, { startIndex: 0, endIndex: 28, visibleCount: 18, offsetY: 0, totalHeight: 32_032 }],
    ['row 100 at the top', 3200, 600, 1000, { startIndex: 90, endIndex: 128, offsetY: 2880, totalHeight: 32_032 }],
    ['half a row down', 16, 600, 1000, { startIndex: 0, endIndex: 28, offsetY: 0 }],
    // 31,468 / 32 = 983.4: row 983 partly hidden at the top, 999 at the bottom.
    ['bottom of 1,000 rows', 32_032 - 564, 600, 1000, { startIndex: 973, endIndex: 1000, offsetY: 973 * 32 }],
    ['no rows', 0, 600, 0, { startIndex: 0, endIndex: 0, offsetY: 0, totalHeight: 32 }],
    ['one row', 0, 600, 1, { startIndex: 0, endIndex: 1, offsetY: 0, totalHeight: 64 }],
    ['exactly 1,500,000 pixels stays linear', 0, 600, 46_875, { totalHeight: MAX + 32 }],
    ['one row more is scaled', 0, 600, 46_876, { totalHeight: MAX, startIndex: 0, endIndex: 28, offsetY: 0 }],
    ['viewport no taller than the header', 0, 20, 1000, { visibleCount: 1, endIndex: 11 }],
    ['stale position past shrunken content', 3200, 600, 5, { startIndex: 5, endIndex: 5 }],
  ])('%s', (_, scrollTop, viewport, rows, expected) => {
    expect(computeScrollWindow(scrollTop, viewport, rows)).toMatchObject(expected)
  })

  describe('scaled mode, viewport 600, 1,000,000 rows', () => {
    const rows = 1_000_000
    const maxScroll = MAX - 564
    const maxFirst = rows - 17

    it.each([
      ['top', 0, 0],
      ['half way', maxScroll / 2, Math.round(maxFirst / 2)],
      ['a third', Math.floor(maxScroll / 3), Math.round((Math.floor(maxScroll / 3) / maxScroll) * maxFirst)],
      ['bottom', maxScroll, maxFirst],
      ['beyond the bottom', maxScroll + 500, maxFirst],
    ])('%s', (_, scrollTop, first) => {
      const w = computeScrollWindow(scrollTop, 600, rows)
      expect(w.mapping).toEqual({ pixel: first * 32, scaled: true, totalHeight: MAX, totalRows: rows })
      expect(w.startIndex).toBe(Math.max(0, first - 10))
      expect(w.endIndex).toBe(Math.min(rows, first + 28))
      // Row `first` sits exactly at the viewport's top.
      expect(w.offsetY + (first - w.startIndex) * 32).toBe(scrollTop)
    })

    it('rounds a half row upward', () => {
      // maxFirst 999,983 is odd, so half the maximum position lands on x.5.
      expect(computeScrollWindow(maxScroll / 2, 600, rows).mapping.pixel).toBe(499_992 * 32)
    })
  })

  it.each([
    [46_876, 600],
    [1_000_000, 600],
    [10_000_000, 333],
    [123_456_789, 1080],
  ])('draws the last row inside the body and viewport at the bottom (%i rows, viewport %i)', (rows, viewport) => {
    const rowsHeight = viewport - 36
    const maxScroll = MAX - rowsHeight
    const w = computeScrollWindow(maxScroll, viewport, rows)
    expect(w.endIndex).toBe(rows)
    const lastRowBottom = w.offsetY + (rows - w.startIndex) * 32
    expect(lastRowBottom).toBeLessThanOrEqual(maxScroll + rowsHeight)
    expect(lastRowBottom).toBeLessThanOrEqual(w.totalHeight)
  })
})

describe('viewportHeightOf', () => {
  it.each([
    [500, 400, 300, 500],
    [0, 400, 300, 400],
    [0, 0, 300, 300],
  ])('client %i, recorded %i, container %i → %i', (client, recorded, container, expected) => {
    expect(viewportHeightOf(client, recorded, container)).toBe(expected)
  })
})

describe('a viewport height change in scaled mode', () => {
  it.each([
    [1_000_000, 600, 900, 123_456],
    [1_000_000, 900, 600, 999_973],
    [1_000_000, 600, 1200, 999_983],
    [5_000_000, 400, 1000, 2_500_001],
    [46_876, 600, 300, 0],
  ])('keeps the first row of %i rows when the viewport goes from %i to %i (first %i)', (rows, before, after, first) => {
    const maxScroll = MAX - (before - 36)
    const scrollTop = (first / (rows - Math.floor((before - 36) / 32))) * maxScroll
    const pixel = computeScrollWindow(scrollTop, before, rows).mapping.pixel
    expect(pixel).toBe(first * 32)
    // The element keeps its position unless the range got shorter than it.
    const kept = Math.min(scrollTop, MAX - (after - 36))
    const step = followScroll(scrollTop, kept, scrollTop - pixel, scaledRange(rows, after - 36, after))
    const expectedFirst = Math.min(first, rows - Math.floor((after - 36) / 32))
    expect(computeScrollWindow(step.top, after, rows, step.top - step.pixel).mapping.pixel).toBe(expectedFirst * 32)
  })

  it('leaves linear mode alone: an offset means nothing there', () => {
    expect(computeScrollWindow(3200, 600, 1000, 5000)).toEqual(computeScrollWindow(3200, 600, 1000))
  })
})

describe('revealRow', () => {
  /** A stand-in element that may round positions as web views do. */
  function reveal(input: RevealInput, settle: (top: number) => number = (top) => top) {
    const calls: number[] = []
    let position = input.scrollTop
    revealRow(input, (top) => {
      position = settle(top)
      calls.push(position)
      return position
    })
    return { calls, position }
  }

  it.each([
    ['row already visible', 5, 1000, 0, []],
    ['row below: its bottom meets the viewport bottom', 17, 1000, 0, [12]],
    ['row above', 0, 1000, 100, [0]],
    ['partly hidden above', 3, 1000, 100, [96]],
    ['last row', 999, 1000, 0, [999 * 32 + 32 - 564]],
    ['beyond the last row clamps', 5000, 1000, 0, [999 * 32 + 32 - 564]],
    ['negative row clamps to the first', -4, 1000, 64, [0]],
    ['no rows, already at the top', 3, 0, 0, []],
    ['no rows, scrolled', 3, 0, 50, [0]],
  ])('linear: %s', (_, row, rowCount, scrollTop, calls) => {
    expect(reveal({ row, rowCount, scrollTop, clientHeight: 600 }).calls).toEqual(calls)
  })

})

describe('revealing a row in scaled mode', () => {
  const range = scaledRange(1_000_000, 564, 600)
  const maxScroll = MAX - 564

  it.each([
    // From the middle, row 0 is a jump back to the top.
    ['first row from the middle', 0, maxScroll / 2, 499_992 * 32, { pixel: 0, top: 0 }],
    // The last row, whole at the bottom: 20 pixels short of the last whole page, the one-to-one end.
    ['last row from the top', 999_999, 0, 0, { pixel: 1_000_000 * 32 - 564, top: maxScroll - 20 }],
    ['the last whole row in view', 16, 0, 0, { pixel: 0, top: 0 }],
    // Near the top the rows move as in a small table: by the 12 pixels that bring its bottom in.
    ['the row cut by the bottom edge', 17, 0, 0, { pixel: 12, top: 12 }],
  ])('%s', (_, row, top, pixel, expected) => {
    expect(moveToPixel(top, top - pixel, pixelRevealing(row, pixel, 564), range)).toEqual(expected)
  })

  it.each([
    [1_000_000, 17],
    [1_000_000, 500_000],
    [1_000_000, 999_999],
    [10_000_000, 17],
    [10_000_000, 1_234_567],
    [10_000_000, 7_777_777],
    [10_000_000, 9_999_999],
  ])('with whole-pixel positions: %i rows, row %i ends up whole in view', (rowCount, row) => {
    const rowsRange = scaledRange(rowCount, 564, 600)
    for (const settle of [Math.floor, Math.round]) {
      const step = moveToPixel(0, 0, pixelRevealing(row, 0, 564), rowsRange)
      const position = settle(step.top)
      // The rows keep the wanted pixel whatever the element rounded the position to.
      const first = computeScrollWindow(position, 600, rowCount, position - step.pixel).mapping.pixel
      expect(row * 32).toBeGreaterThanOrEqual(first)
      expect(row * 32 + 32).toBeLessThanOrEqual(first + 564)
    }
  })
})

describe('firstPixelOfRow', () => {
  it.each([
    ['a row', 40, 1000, 1280],
    ['clamped to the last row', 5000, 1000, 999 * 32],
    ['below zero', -3, 1000, 0],
    ['no rows', 3, 0, 0],
  ])('%s', (_, row, rowCount, expected) => {
    expect(firstPixelOfRow(row, rowCount)).toBe(expected)
  })
})

describe('a row put first in scaled mode', () => {
  it('is the first row as computeScrollWindow reads the position back, from near and far', () => {
    const rowCount = 10_000_000
    const range = scaledRange(rowCount, 564, 600)
    for (const from of [0, 700_000, MAX - 564]) {
      const fromPixel = computeScrollWindow(from, 600, rowCount).mapping.pixel
      for (const row of [0, 1, 4_999_999, rowCount - 30]) {
        const step = moveToPixel(from, from - fromPixel, row * 32, range)
        expect(computeScrollWindow(step.top, 600, rowCount, step.top - step.pixel).mapping.pixel).toBe(row * 32)
      }
    }
  })
})

describe('wheelRows', () => {
  it.each([
    ['a 100-pixel notch', 100, 0, 0, 3, 0.125],
    ['the eighth left over makes the eighth notch 4 rows', 100, 0, 0.875, 4, 0],
    ['upwards', -100, 0, 0, -3, -0.125],
    ['a trackpad step under a row', 4, 0, 0, 0, 0.125],
    ['three lines', 3, 1, 0, 3, 0],
    ['a page of 17 rows', 1, 2, 0, 17, 0],
    ['a reversal eats the carry first', -20, 0, 0.5, 0, -0.125],
  ])('%s', (_, deltaY, deltaMode, carry, rows, left) => {
    const moved = wheelRows(deltaY, deltaMode, carry, 17)
    expect(moved.rows === 0 ? 0 : moved.rows).toBe(rows)
    expect(moved.carry).toBeCloseTo(left, 10)
  })
})

describe('pixelRevealing', () => {
  // Rows viewport 544: 17 whole rows.
  it.each([
    ['inside the view', 105, 100 * 32, 100 * 32],
    ['just below', 117, 100 * 32, 101 * 32],
    ['far below', 1000, 100 * 32, 984 * 32],
    ['just above', 99, 100 * 32, 99 * 32],
    ['cut at the top by a part of a row', 100, 100 * 32 + 5, 100 * 32],
    ['cut at the bottom by a part of a row', 116, 100 * 32 + 5, 100 * 32 + 5],
    ['one below a view cut at the top', 117, 100 * 32 + 5, 101 * 32],
  ])('%s', (_, row, pixel, expected) => {
    expect(pixelRevealing(row, pixel, 544)).toBe(expected)
  })
})

describe('scrollTopAtPixel', () => {
  // Viewport 600: 17 whole rows, 1,499,436 pixels of scroll range.
  it('maps the first row onto the scroll range and back', () => {
    const rows = 10_000_000
    const range = scaledRange(rows, 564, 600)
    for (const first of [0, 1, 5_000_000, 9_999_983]) {
      const top = scrollTopAtPixel(first * 32, range)
      expect(computeScrollWindow(top, 600, rows).mapping.pixel).toBe(first * 32)
    }
    expect(scrollTopAtPixel(20_000_000 * 32, range)).toBe(1_499_436)
    expect(scrollTopAtPixel(-5 * 32, range)).toBe(0)
  })
})
