import { describe, expect, it } from 'vitest'
import { nextContainerSize } from '../grid/ContainerSizeObserver'
import { buildDisplayList, displayItemAt, displayPositionOfFileRow, rowNumberWidth, rowPositionsIn } from '../grid/displayList'
import type { DisplayList } from '../grid/displayList'
import { FIRST_KEY_WINDOW, nextRowKeyWindow } from '../grid/rowKeys'
import { toggledGroup } from '../pipeline'
import type { GroupInfo, GroupList } from '../pipeline'

const group = (label: string, start: number, count: number, expanded: boolean): GroupInfo => ({ key: label, label, count, start, expanded })

/** Groups given one after another as a list. */
function listOf(groups: GroupInfo[]): GroupList {
  const starts = Uint32Array.from([...groups.map((g) => g.start), groups.reduce((end, g) => g.start + g.count, 0)])
  const expanded = groups.flatMap((g, i) => (g.expanded ? [i] : []))
  return { length: groups.length, starts, keyAt: (g) => groups[g]?.key, expanded }
}

/** Every line of the list, and one past its end. */
const linesOf = (list: DisplayList) => Array.from({ length: list.length + 1 }, (_, i) => displayItemAt(list, i))

describe('rowNumberWidth', () => {
  it.each([
    [0, 50],
    [99, 50],
    [100, 51],
    [999, 51],
    [1000, 60],
    [9999, 60],
    [1_000_000, 87],
    [9_999_999, 87],
    [10_000_000, 96],
  ])('%d rows → %d pixels', (rows, width) => {
    expect(rowNumberWidth(rows)).toBe(width)
  })
})

describe('buildDisplayList', () => {
  it('gives each group its header, followed by its rows only when expanded', () => {
    const groups = listOf([group('a', 0, 2, true), group('b', 2, 1, false), group('(null)', 3, 2, true)])
    expect(linesOf(buildDisplayList(groups))).toEqual([
      { type: 'header', groupIndex: 0 },
      { type: 'row', displayIndex: 0 },
      { type: 'row', displayIndex: 1 },
      { type: 'header', groupIndex: 1 },
      { type: 'header', groupIndex: 2 },
      { type: 'row', displayIndex: 3 },
      { type: 'row', displayIndex: 4 },
      undefined,
    ])
  })

  it('is only headers while every group is collapsed, and empty without groups', () => {
    expect(linesOf(buildDisplayList(listOf([group('a', 0, 2, false), group('b', 2, 1, false)])))).toEqual([
      { type: 'header', groupIndex: 0 },
      { type: 'header', groupIndex: 1 },
      undefined,
    ])
    expect(linesOf(buildDisplayList(listOf([])))).toEqual([undefined])
  })
})

describe('toggledGroup', () => {
  it('opens a group among closed ones and closes it again, the lines around it following', () => {
    const closed = listOf([0, 1, 2, 3, 4].map((g) => group(String(g), 2 * g, 2, false)))
    const opened = toggledGroup(toggledGroup(closed, 3), 2)
    expect(opened.expanded).toEqual([2, 3])
    const header = (groupIndex: number) => ({ type: 'header', groupIndex })
    const row = (displayIndex: number) => ({ type: 'row', displayIndex })
    expect(linesOf(buildDisplayList(opened))).toEqual([header(0), header(1), header(2), row(4), row(5), header(3), row(6), row(7), header(4), undefined])
    expect(linesOf(buildDisplayList(toggledGroup(toggledGroup(opened, 2), 3)))).toEqual([0, 1, 2, 3, 4].map(header).concat([undefined as never]))
  })
})

describe('rowPositionsIn', () => {
  const items = buildDisplayList(listOf([group('a', 0, 2, true), group('b', 2, 1, false), group('c', 3, 2, true)]))

  it.each<[number, number, number[]]>([
    [0, 7, [0, 1, 3, 4]],
    [1, 3, [0, 1]],
    [3, 6, [3]],
    [3, 5, []],
    [5, 100, [3, 4]],
    [-3, 2, [0]],
  ])('entries %d … %d−1 ask for %j', (start, end, positions) => {
    expect(rowPositionsIn(items, start, end)).toEqual(positions)
  })
})

describe('nextContainerSize', () => {
  const stored = { width: 800, height: 600 }

  it.each([
    [{ width: 800.5, height: 600.9 }, stored],
    [{ width: 801, height: 600 }, { width: 801, height: 600 }],
    [{ width: 800, height: 599 }, { width: 800, height: 599 }],
  ])('a report of %j keeps or replaces the stored size', (reported, expected) => {
    const next = nextContainerSize(stored, reported)
    expect(next).toEqual(expected)
    if (expected === stored) expect(next).toBe(stored)
  })
})

describe('nextRowKeyWindow', () => {
  const keys = (w: { startIndex: number; endIndex: number; anchor: number }) =>
    Array.from({ length: w.endIndex - w.startIndex }, (_, k) => w.startIndex + k - w.anchor)
  const from = { startIndex: 100, endIndex: 140, anchor: 60 }

  it.each([
    ['a small move down keeps the keys of the rows that stay', 110, 150, 60],
    ['a small move up likewise', 90, 130, 60],
    ['the same window is the same record', 100, 140, 60],
    ['a long move gives each place on screen the key it had', 400, 440, 360],
    ['a move past a quarter of the window reuses the places too', 111, 151, 71],
    ['a window cut short at the end keeps its first key', 5000, 5030, 4960],
  ])('%s', (_, start, end, anchor) => {
    const next = nextRowKeyWindow(from, start, end)
    expect(next).toEqual({ startIndex: start, endIndex: end, anchor })
    expect(new Set(keys(next)).size).toBe(end - start)
  })

  it('starts with flat positions as keys', () => {
    expect(keys(nextRowKeyWindow(FIRST_KEY_WINDOW, 0, 3))).toEqual([0, 1, 2])
  })
})

describe('displayPositionOfFileRow', () => {
  // File rows 0..5 sorted as 5 3 1 4 2 0; grouped into [5 3 1] expanded and [4 2 0] collapsed.
  const order = Uint32Array.from([5, 3, 1, 4, 2, 0])
  const grouped = buildDisplayList(listOf([group('odd', 0, 3, true), group('even', 3, 3, false)]))
  it.each([
    ['file order', 4, null, null, 4],
    ['sorted', 1, order, null, 2],
    ['filtered out', 7, order, null, -1],
    // header 0, rows 0 1 2 at 1 2 3, header 4
    ['grouped, in an open group', 1, order, grouped, 3],
    ['grouped, in a closed group', 2, order, grouped, -1],
    // header 0, header 1, rows 3 4 5 at 2 3 4
    ['grouped, in an open group after a closed one', 2, order, buildDisplayList(listOf([group('odd', 0, 3, false), group('even', 3, 3, true)])), 3],
    // A closed group's places are not placed yet (fresh memory, zeros): row 0 is found in the open group only.
    ['grouped, a row of an open group after a closed one never placed', 0, Uint32Array.from([0, 0, 0, 4, 2, 0]), buildDisplayList(listOf([group('odd', 0, 3, false), group('even', 3, 3, true)])), 4],
  ])('%s', (_, row, displayOrder, displayList, expected) => {
    expect(displayPositionOfFileRow(row, displayOrder, displayList)).toBe(expected)
  })
})
