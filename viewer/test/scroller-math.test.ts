import { describe, expect, it } from 'vitest'
import {
  computeScrollWindow,
  firstRowRevealing,
  scaledScrollTopFor,
  wheelRows,
  revealRow,
  scrollTopForFirstRow,
  scrollTopKeepingFirstRow,
  viewportHeightOf,
} from '../scroller/math'
import type { RevealInput } from '../scroller/math'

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
      expect(w.mapping).toEqual({ rawStart: first, scaled: true, totalHeight: MAX, totalRows: rows })
      expect(w.startIndex).toBe(Math.max(0, first - 10))
      expect(w.endIndex).toBe(Math.min(rows, first + 28))
      // Row `first` sits exactly at the viewport's top.
      expect(w.offsetY + (first - w.startIndex) * 32).toBe(scrollTop)
    })

    it('rounds a half row upward', () => {
      // maxFirst 999,983 is odd, so half the maximum position lands on x.5.
      expect(computeScrollWindow(maxScroll / 2, 600, rows).mapping.rawStart).toBe(499_992)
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

describe('scrollTopKeepingFirstRow', () => {
  it.each([
    [1_000_000, 600, 900, 123_456],
    [1_000_000, 900, 600, 999_973],
    [1_000_000, 600, 1200, 999_983],
    [5_000_000, 400, 1000, 2_500_001],
    [46_876, 600, 300, 0],
  ])('keeps the first row of %i rows when the viewport goes from %i to %i (first %i)', (rows, before, after, first) => {
    const maxScroll = MAX - (before - 36)
    const scrollTop = (first / (rows - Math.floor((before - 36) / 32))) * maxScroll
    const mapping = computeScrollWindow(scrollTop, before, rows).mapping
    expect(mapping.rawStart).toBe(first)
    const next = scrollTopKeepingFirstRow(mapping, after)
    expect(next).not.toBeNull()
    const expectedFirst = Math.min(first, rows - Math.floor((after - 36) / 32))
    expect(computeScrollWindow(next as number, after, rows).mapping.rawStart).toBe(expectedFirst)
  })

  it.each([
    ['linear mode', 1000],
    ['no rows', 0],
  ])('leaves the position alone in %s', (_, rows) => {
    expect(scrollTopKeepingFirstRow(computeScrollWindow(0, 600, rows).mapping, 900)).toBeNull()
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

  const maxScroll = MAX - 564

  it.each([
    ['first row from the middle', 0, maxScroll / 2, [0]],
    ['last row from the top', 999_999, 0, [maxScroll]],
    ['the last whole row in view', 16, 0, []],
    ['the row cut by the bottom edge', 17, 0, [maxScroll / 999_983]],
  ])('scaled: %s', (_, row, scrollTop, calls) => {
    expect(reveal({ row, rowCount: 1_000_000, scrollTop, clientHeight: 600 }).calls).toEqual(calls)
  })

  it.each([
    [1_000_000, 17],
    [1_000_000, 500_000],
    [1_000_000, 999_999],
    [10_000_000, 17],
    [10_000_000, 1_234_567],
    [10_000_000, 7_777_777],
    [10_000_000, 9_999_999],
  ])('scaled with whole-pixel positions: %i rows, row %i ends up in view', (rowCount, row) => {
    for (const settle of [Math.floor, Math.round]) {
      const { position } = reveal({ row, rowCount, scrollTop: 0, clientHeight: 600 }, settle)
      const first = computeScrollWindow(position, 600, rowCount).mapping.rawStart
      expect(row).toBeGreaterThanOrEqual(first)
      expect(row).toBeLessThan(first + 17)
    }
  })

  it('moves one pixel further when rounding left the row below the viewport', () => {
    const { calls } = reveal({ row: 1_234_567, rowCount: 10_000_000, scrollTop: 0, clientHeight: 600 }, Math.floor)
    expect(calls).toHaveLength(2)
    expect((calls[1] as number) - (calls[0] as number)).toBe(1)
  })
})

describe('scrollTopForFirstRow', () => {
  it.each([
    ['linear', 40, 1000, 1280],
    ['linear, clamped to the last row', 5000, 1000, 999 * 32],
    ['linear, below zero', -3, 1000, 0],
  ])('%s', (_, row, rowCount, expected) => {
    expect(scrollTopForFirstRow(row, rowCount, 600)).toBe(expected)
  })

  it('puts the row at the top in scaled mode, as computeScrollWindow reads the position back', () => {
    const rowCount = 10_000_000
    for (const row of [0, 1, 4_999_999, rowCount - 30]) {
      const top = scrollTopForFirstRow(row, rowCount, 600)
      expect(computeScrollWindow(top, 600, rowCount).mapping.rawStart).toBe(row)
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

describe('firstRowRevealing', () => {
  it.each([
    ['inside the view', 105, 100, 17, 100],
    ['just below', 117, 100, 17, 101],
    ['far below', 1000, 100, 17, 984],
    ['just above', 99, 100, 17, 99],
  ])('%s', (_, row, first, perView, expected) => {
    expect(firstRowRevealing(row, first, perView)).toBe(expected)
  })
})

describe('scaledScrollTopFor', () => {
  // Viewport 600: 17 whole rows, 1,499,436 pixels of scroll range.
  it('maps the first row onto the scroll range and back', () => {
    const rows = 10_000_000
    for (const first of [0, 1, 5_000_000, 9_999_983]) {
      const top = scaledScrollTopFor(first, rows, 600)
      expect(computeScrollWindow(top, 600, rows).mapping.rawStart).toBe(first)
    }
    expect(scaledScrollTopFor(20_000_000, rows, 600)).toBe(1_499_436)
    expect(scaledScrollTopFor(-5, rows, 600)).toBe(0)
  })
})
