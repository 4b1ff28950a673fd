import { describe, expect, it } from 'vitest'
import {
  NO_DRAG,
  defaultColumns,
  dragOver,
  dragOverEnd,
  moveColumn,
  resizedWidth,
  sameKeys,
  totalWidthOf,
  visibleColumnsOf,
  type ColumnState,
} from '../columns'

/** Columns from a compact spec: "a b- c" is a, hidden b, c, all 150 wide. */
function cols(spec: string): ColumnState[] {
  return spec.split(' ').map((name) => ({ key: name.replace('-', ''), width: 150, visible: !name.endsWith('-') }))
}
const order = (columns: ColumnState[]) => columns.map((c) => (c.visible ? c.key : `${c.key}-`)).join(' ')

describe('moveColumn', () => {
  it.each([
    ['a b c', 'a', 2, 'b a c'],
    ['a b c', 'a', 1, 'a b c'], // left half of its right neighbour: already there
    ['a b c', 'a', 0, 'a b c'],
    ['a b c', 'a', 3, 'b c a'], // end zone
    ['a b c', 'c', 0, 'c a b'],
    ['a b c', 'c', 1, 'a c b'],
    ['a b c', 'b', 3, 'a c b'],
    ['a b- c', 'c', 0, 'c a b-'],
    ['a b- c', 'a', 2, 'b- c a'], // end: right after the last visible column
    ['a b- c d- e', 'e', 1, 'a b- e c d-'], // directly before c,
    ['a b- c d- e', 'a', 2, 'b- c d- a e'], // directly before e,
    ['a b c', 'x', 0, 'a b c'],
  ])('%s: %s to %i gives %s', (start, key, insertIndex, expected) => {
    expect(order(moveColumn(cols(start), key, insertIndex))).toBe(expected)
  })

  it('keeps each entry, width included', () => {
    const start = cols('a b c').map((c, i) => ({ ...c, width: 60 + i }))
    expect(moveColumn(start, 'c', 0).map((c) => c.width)).toEqual([62, 60, 61])
  })
})

describe('dragOver', () => {
  const columns = cols('a b- c d')
  const dragging = { dragKey: 'a', insertIndex: null }

  it.each([
    ['c', 74, 1], // left half of c, visible position 1
    ['c', 75, 2], // the middle counts as the right half
    ['d', 149, 3],
  ])('over %s at x %i: insert position %i', (key, x, expected) => {
    expect(dragOver(dragging, columns, key, x, 150).insertIndex).toBe(expected)
  })

  it('clears the insert position over the dragged column and ignores hidden ones', () => {
    const shown = { dragKey: 'a', insertIndex: 2 }
    expect(dragOver(shown, columns, 'a', 10, 150)).toEqual({ dragKey: 'a', insertIndex: null })
    expect(dragOver(shown, columns, 'b', 10, 150)).toBe(shown)
  })

  it('does nothing without a drag, also at the end zone', () => {
    expect(dragOver(NO_DRAG, columns, 'c', 10, 150)).toBe(NO_DRAG)
    expect(dragOverEnd(NO_DRAG, columns)).toBe(NO_DRAG)
    expect(dragOverEnd(dragging, columns).insertIndex).toBe(3)
  })
})

describe('widths', () => {
  it.each([
    [150, 100, 160, 210],
    [150, 100, 40, 90],
    [150, 100, 0, 50], // floor
    [150, 100, -500, 50],
    [150, 100, 100, 150], // back to the press position restores the width
  ])('start width %i at x %i, pointer at %i: %i', (startWidth, startX, x, expected) => {
    expect(resizedWidth({ columnKey: 'a', startX, startWidth }, x)).toBe(expected)
  })

  it('totals only visible columns', () => {
    const columns = cols('a b- c').map((c, i) => ({ ...c, width: 100 * (i + 1) }))
    expect(totalWidthOf(visibleColumnsOf(columns))).toBe(400)
  })
})

describe('key lists', () => {
  it.each([
    [['a', 'b'], ['a', 'b'], true],
    [['a', 'b'], ['b', 'a'], false],
    [['a', 'b'], ['a'], false],
    [[], [], true],
  ])('%j vs %j: same %s', (a, b, expected) => {
    expect(sameKeys(a, b)).toBe(expected)
  })

  it('starts every key visible at 150 pixels', () => {
    expect(defaultColumns(['x', 'y'])).toEqual([
      { key: 'x', width: 150, visible: true },
      { key: 'y', width: 150, visible: true },
    ])
  })
})
