import { describe, expect, it } from 'vitest'
import { horizontalScrollFor, navigateByKey } from '../navigation'
import type { ActiveCell, NavigabilityTest } from '../navigation'

type Cell = [number, number] | null

function press(key: string, active: Cell, rows: number, cols: number, isNavigable?: NavigabilityTest) {
  const [name, ...mods] = key.split('+').reverse()
  const event = { key: name as string, shiftKey: mods.includes('Shift'), ctrlKey: mods.includes('Ctrl') }
  const current: ActiveCell | null = active === null ? null : { row: active[0], col: active[1] }
  const result = navigateByKey(event, current, rows, cols, isNavigable)
  return { handled: result.handled, moved: result.moved, next: result.next === null ? null : [result.next.row, result.next.col] }
}

describe('keys on a flat grid of 10 rows and 3 columns', () => {
  it.each<[string, Cell, Cell]>([
    ['ArrowDown', [4, 1], [5, 1]],
    ['ArrowUp', [4, 1], [3, 1]],
    ['ArrowRight', [4, 1], [4, 2]],
    ['ArrowLeft', [4, 1], [4, 0]],
    ['ArrowDown', [9, 1], [9, 1]],
    ['ArrowUp', [0, 1], [0, 1]],
    ['ArrowRight', [4, 2], [4, 2]],
    ['ArrowLeft', [4, 0], [4, 0]],
    ['Home', [4, 2], [4, 0]],
    ['Ctrl+Home', [4, 2], [0, 0]],
    ['End', [4, 0], [4, 2]],
    ['Ctrl+End', [4, 0], [9, 2]],
    ['PageDown', [5, 1], [9, 1]],
    ['PageUp', [5, 1], [0, 1]],
    ['Tab', [4, 1], [4, 2]],
    ['Tab', [4, 2], [5, 0]],
    ['Shift+Tab', [4, 1], [4, 0]],
    ['Shift+Tab', [4, 0], [3, 2]],
    // Not limited when the display shrank; the next key limits it.
    ['ArrowDown', [50, 7], [9, 2]],
    ['Home', [50, 7], [9, 0]],
    ['ArrowDown', null, [0, 0]],
    ['ArrowUp', null, [0, 0]],
    ['ArrowLeft', null, [0, 0]],
    ['ArrowRight', null, [0, 0]],
    // Home always brings the first column (and the row numbers) back, also before any cell is active.
    ['Home', null, [0, 0]],
    ['Ctrl+Home', null, [0, 0]],
  ])('%s from %j moves to %j', (key, from, to) => {
    expect(press(key, from, 10, 3)).toEqual({ handled: true, moved: true, next: to })
  })

  it.each<[string, Cell]>([
    ['Tab', [9, 2]],
    ['Shift+Tab', [0, 0]],
  ])('%s at %j stays but keeps the focus in the grid', (key, at) => {
    expect(press(key, at, 10, 3)).toEqual({ handled: true, moved: false, next: at })
  })

  it('clears the active cell on Escape', () => {
    expect(press('Escape', [3, 1], 10, 3)).toEqual({ handled: true, moved: false, next: null })
  })

  it.each<[string, Cell]>([
    ['a', [3, 1]],
    ['Enter', [3, 1]],
    ['Tab', null],
    ['End', null],
    ['Escape', null],
    ['PageDown', null],
  ])('leaves %s alone with active cell %j', (key, at) => {
    expect(press(key, at, 10, 3)).toEqual({ handled: false, moved: false, next: at })
  })

  it.each([
    ['PageDown', [0, 0], 100, [20, 0]],
    ['PageUp', [45, 0], 100, [25, 0]],
    ['ArrowDown', null, 0, [0, 0]],
  ] as const)('%s from %j among %i rows', (key, from, rows, to) => {
    expect(press(key, from as Cell, rows, 3).next).toEqual(to)
  })
})

describe('keys in grouped mode', () => {
  // Display list: 0 header, 1 row, 2 row, 3 header (collapsed), 4 header, 5 row, 6 header (collapsed)
  const dataRows = new Set([1, 2, 5])
  const grouped: NavigabilityTest = (row) => dataRows.has(row)

  it.each<[string, Cell, Cell]>([
    ['ArrowDown', null, [1, 0]],
    ['ArrowDown', [2, 1], [5, 1]],
    ['ArrowUp', [5, 1], [2, 1]],
    ['ArrowUp', [1, 1], [1, 1]],
    ['ArrowDown', [5, 1], [5, 1]],
    ['Ctrl+End', [1, 0], [5, 2]],
    ['Ctrl+Home', [5, 2], [1, 0]],
    ['Tab', [2, 2], [5, 0]],
    ['Shift+Tab', [5, 0], [2, 2]],
    ['PageDown', [1, 0], [5, 0]],
    ['PageUp', [5, 0], [1, 0]],
    // The active cell sits on what became a header: moves continue downward.
    ['ArrowRight', [3, 0], [5, 1]],
  ])('%s from %j lands on %j', (key, from, to) => {
    expect(press(key, from, 7, 3, grouped)).toEqual({ handled: true, moved: true, next: to })
  })

  it('does nothing when every group is collapsed', () => {
    const headersOnly: NavigabilityTest = () => false
    expect(press('ArrowDown', null, 3, 3, headersOnly)).toEqual({ handled: true, moved: false, next: null })
    expect(press('ArrowDown', [1, 0], 3, 3, headersOnly)).toEqual({ handled: true, moved: false, next: [1, 0] })
  })
})

describe('horizontalScrollFor', () => {
  // Row numbers 50 wide and sticky (they cover 50 pixels of the columns
  // scrolled under them), columns 100, 200, 300; viewport 250 wide.
  it.each([
    ['visible column', 0, 0, null],
    ['right edge beyond the viewport', 1, 0, 100],
    ['far right column', 2, 0, 400],
    ['first column from far right: back to the start', 0, 400, 0],
    ['first column scrolled a pixel under the row numbers', 0, 1, 0],
    ['wider than the viewport: right edge aligned', 2, 300, 400],
    ['partly hidden on the left', 1, 200, 100],
    ['hidden under the sticky row numbers only', 1, 120, 100],
    ['just clear of the row numbers', 1, 100, null],
  ])('%s', (_, col, scrollLeft, expected) => {
    expect(horizontalScrollFor(col, 50, [100, 200, 300], scrollLeft, 250)).toBe(expected)
  })
})
