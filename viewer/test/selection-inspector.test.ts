// The pure models behind selecting and inspecting: selection ranges and the
// keys that extend them, column fitting, and a value as the inspector's tree.

import { describe, expect, it } from 'vitest'
import { fittedWidth, MAX_FIT_WIDTH, widestCandidates } from '../columns'
import type { ValueType } from '../format'
import { inspectTree, isGeometryValue, memberPath, valueView, type InspectNode } from '../inspector'
import {
  clampSelection,
  extendSelection,
  rangeCellCount,
  rangeContains,
  selectAll,
  selectColumn,
  selectionAfterKey,
  selectionRange,
  selectRow,
  type CellSelection,
} from '../selection'

const sel = (ar: number, ac: number, fr: number, fc: number): CellSelection => ({ anchor: { row: ar, col: ac }, focus: { row: fr, col: fc } })
const key = (k: string, ctrlKey = false) => ({ key: k, shiftKey: true, ctrlKey })

describe('selection ranges', () => {
  it.each([
    [sel(2, 3, 5, 1), { top: 2, bottom: 5, left: 1, right: 3 }, 12],
    [sel(5, 1, 2, 3), { top: 2, bottom: 5, left: 1, right: 3 }, 12],
    [sel(0, 0, 0, 0), { top: 0, bottom: 0, left: 0, right: 0 }, 1],
  ])('%j covers %j', (selection, range, cells) => {
    expect(selectionRange(selection)).toEqual(range)
    expect(rangeCellCount(selectionRange(selection))).toBe(cells)
  })

  it('selects everything, a row, a column, and nothing in an empty grid', () => {
    expect(selectAll(10, 4)).toEqual(sel(0, 0, 9, 3))
    expect(selectAll(0, 4)).toBeNull()
    expect(selectRow(7, 4)).toEqual(sel(7, 0, 7, 3))
    expect(selectColumn(2, 10)).toEqual(sel(0, 2, 9, 2))
    expect(selectColumn(2, 0)).toBeNull()
  })

  it('extends from the active cell first, then keeps its anchor', () => {
    const first = extendSelection(null, { row: 4, col: 1 }, { row: 6, col: 2 })
    expect(first).toEqual(sel(4, 1, 6, 2))
    expect(extendSelection(first, { row: 9, col: 9 }, { row: 1, col: 0 })).toEqual(sel(4, 1, 1, 0))
    expect(rangeContains(selectionRange(first), 5, 2)).toBe(true)
    expect(rangeContains(selectionRange(first), 7, 2)).toBe(false)
  })

  it('is cut to a grid that shrank, and vanishes with it', () => {
    expect(clampSelection(sel(0, 0, 99, 5), 10, 3)).toEqual(sel(0, 0, 9, 2))
    const kept = sel(1, 1, 2, 2)
    expect(clampSelection(kept, 10, 3)).toBe(kept)
    expect(clampSelection(kept, 0, 3)).toBeNull()
  })
})

describe('keys that extend the selection (10 rows × 4 columns, active cell at row 4, column 1)', () => {
  const active = { row: 4, col: 1 }
  it.each([
    [key('ArrowDown'), null, sel(4, 1, 5, 1)],
    [key('ArrowRight'), sel(4, 1, 5, 1), sel(4, 1, 5, 2)],
    [key('ArrowUp'), sel(4, 1, 0, 1), sel(4, 1, 0, 1)],
    [key('End', true), null, sel(4, 1, 9, 3)],
    [key('Home'), sel(4, 1, 6, 2), sel(4, 1, 6, 0)],
    [key('PageDown'), null, sel(4, 1, 9, 1)],
  ])('%j from %j gives %j', (event, selection, expected) => {
    expect(selectionAfterKey(event, selection, active, 10, 4)).toEqual(expected)
  })

  it('skips group header lines and ignores keys without Shift or without an active cell', () => {
    const isRow = (row: number) => row !== 5
    expect(selectionAfterKey(key('ArrowDown'), null, active, 10, 4, isRow)).toEqual(sel(4, 1, 6, 1))
    expect(selectionAfterKey({ key: 'ArrowDown', shiftKey: false, ctrlKey: false }, null, active, 10, 4)).toBeNull()
    expect(selectionAfterKey(key('Tab'), null, active, 10, 4)).toBeNull()
    expect(selectionAfterKey(key('ArrowDown'), null, null, 10, 4)).toBeNull()
  })
})

describe('column fitting', () => {
  const measure = (text: string) => text.length * 7
  const header = { name: 'id', measure }
  it.each([
    [['1', '22', '333'], 58, 'the header floor when values are short'],
    [['x'.repeat(40)], 306, 'the widest value plus padding'],
    [['x'.repeat(1000)], MAX_FIT_WIDTH, 'at most the maximum'],
    [[], 58, 'the header alone when no row is loaded'],
  ])('%j → %i (%s)', (texts, width) => {
    expect(fittedWidth(texts, measure, header)).toBe(width)
  })
  it('counts the type label under the name', () => {
    expect(fittedWidth([], measure, { name: 'd', type: 'DECIMAL(38,2)', measure })).toBe(13 * 7 + 44)
  })

  // A font whose pairs "AV" and "To" kern by 1.5 pixels, the most a 13-pixel UI font moves a pair;
  // the estimate adds up characters and misses the kerning.
  const charWidth = (char: string) => (char === 'W' || char === 'M' ? 11 : char === 'i' || char === 'l' || char === '1' ? 3.5 : 7)
  const kerned = Object.assign(
    (text: string) => [...text].reduce((sum, char) => sum + charWidth(char), 0) - 1.5 * (text.match(/AV|To/g)?.length ?? 0),
    { estimate: (text: string) => ([...text].some((char) => char > 'ÿ') ? undefined : [...text].reduce((sum, char) => sum + charWidth(char), 0)) },
  )
  const plain = (text: string) => kerned(text)
  it.each([
    // Estimated 70 but drawn 62.5: the widest is the text estimated 66.5.
    ['a kerned text whose estimate is the widest', ['AVAVAVAVAV', 'xxxxxxxxxi', 'xxx'], 93],
    ['narrow and wide letters of one length', ['iiiiiiiiii', 'WWWWWWWWWW', 'MMMMMMMMMM'], 136],
    ['the widest text is the only one the estimate cannot judge', ['abc', 'de', '漢字漢字漢字漢字漢字漢字漢字漢字漢字'], 152],
    ['numbers', ['1', '1111111111', '99', '-1,234.5'], 79],
    ['no texts', [], 55],
  ])('measuring the likely widest gives the same width as measuring all: %s', (_, texts, width) => {
    const all = fittedWidth(texts, plain, { name: 'id', measure: plain })
    expect(fittedWidth(texts, kerned, { name: 'id', measure: plain })).toBe(all)
    expect(all).toBe(width)
  })
  it('measures only the texts near the widest estimate', () => {
    const seen: string[] = []
    const counting = Object.assign((text: string) => (seen.push(text), kerned(text)), { estimate: kerned.estimate })
    const texts = Array.from({ length: 50 }, (_, i) => 'x'.repeat(1 + (i % 20)))
    fittedWidth(texts, counting, { name: 'id', measure: plain })
    expect([...new Set(seen)]).toEqual(['x'.repeat(18), 'x'.repeat(19), 'x'.repeat(20)])
    expect(widestCandidates(['abc', '漢', 'abcdef'], kerned.estimate)).toEqual(['漢', 'abcdef'])
  })
})

const STRUCT: ValueType = {
  kind: 'struct',
  fields: [
    { name: 'seen', type: { kind: 'list', element: { kind: 'date' } } },
    { name: 'amount', type: { kind: 'decimal', precision: 10, scale: 2 } },
    { name: 'odd key', type: { kind: 'text', label: 'STRING' } },
  ],
}

/** Path, label, kind and text of every node, depth first. */
function flatten(node: InspectNode): string[] {
  return [`${node.path} | ${node.label} | ${node.kind} | ${node.text}`, ...(node.children ?? []).flatMap(flatten)]
}

describe('the inspector tree', () => {
  it('writes a typed struct with a list, a decimal and an odd field name, each node with its path', () => {
    const value = { seen: [19782, null], amount: 1250n, 'odd key': 'x' }
    expect(flatten(inspectTree(value, STRUCT, 'visit', 'visit'))).toEqual([
      'visit | visit | struct | {seen: [2024-02-29, null], amount: 12.50, "odd key": "x"}',
      'visit.seen | seen | list | [2024-02-29, null]',
      'visit.seen[0] | [0] | scalar | 2024-02-29',
      'visit.seen[1] | [1] | null | ∅',
      'visit.amount | amount | scalar | 12.50',
      'visit["odd key"] | odd key | scalar | x',
    ])
    expect(inspectTree(value, STRUCT, 'visit', 'visit').children?.[1]?.type).toBe('DECIMAL(10,2)')
  })

  it('keys a map by its typed keys, and reads JSON text and untyped (Variant) values by their own form', () => {
    const map: ValueType = { kind: 'map', key: { kind: 'date' }, value: { kind: 'integer', label: 'INT32' } }
    expect(flatten(inspectTree({ 19782: 5 }, map, 'm', 'm'))).toEqual(['m | m | map | {2024-02-29: 5}', 'm["2024-02-29"] | 2024-02-29 | scalar | 5'])
    expect(flatten(inspectTree('{"a": [true]}', { kind: 'json' }, 'j', 'j'))).toEqual([
      'j | j | struct | {a: [true]}',
      'j.a | a | list | [true]',
      'j.a[0] | [0] | scalar | true',
    ])
    expect(flatten(inspectTree({ n: 12345678901234567890n }, { kind: 'other', label: 'VARIANT' }, 'v', 'v'))).toEqual([
      'v | v | struct | {n: 12345678901234567890}',
      'v.n | n | scalar | 12345678901234567890',
    ])
  })

  it.each([
    ['plain', 'seen', 'p.seen'],
    ['two words', 'two words', 'p["two words"]'],
    ['quote', 'a"b', 'p["a\\"b"]'],
  ])('names a member (%s)', (_, name, path) => {
    expect(memberPath('p', name)).toBe(path)
  })
})

describe('how a whole value is shown', () => {
  const text: ValueType = { kind: 'text', label: 'STRING' }
  const bytes: ValueType = { kind: 'bytes', label: 'BYTE_ARRAY' }
  it.each([
    ['long text with its length', 'a\tb\n'.repeat(3), text, { kind: 'text', text: 'a\tb\n'.repeat(3), length: 12 }],
    ['printable bytes as hex and text', new Uint8Array([104, 105]), bytes, { kind: 'bytes', hex: '0x6869', text: 'hi', length: 2 }],
    ['binary bytes as hex only', new Uint8Array([0, 255]), bytes, { kind: 'bytes', hex: '0x00FF', text: null, length: 2 }],
    ['a decimal by its exact text', 123456789012345678901234567890n, { kind: 'decimal', precision: 38, scale: 10 }, { kind: 'scalar', text: '12345678901234567890.1234567890' }],
    ['a timestamp to its unit', 1706702400123456n, { kind: 'timestamp', unit: 'MICROS', utc: true }, { kind: 'scalar', text: '2024-01-31 12:00:00.123456+00' }],
    ['null', null, text, { kind: 'null' }],
  ] as const)('%s', (_, value, type, view) => {
    expect(valueView(value as never, type as ValueType, 'c')).toEqual(view)
  })

  it('shows a geometry as GeoJSON text', () => {
    const point = { type: 'Point', coordinates: [1.5, -2] }
    expect(isGeometryValue(point)).toBe(true)
    expect(isGeometryValue({ type: 'Point' })).toBe(false)
    expect(valueView(point, { kind: 'other', label: 'GEOMETRY' }, 'geom')).toEqual({
      kind: 'geojson',
      text: '{\n  "type": "Point",\n  "coordinates": [\n    1.5,\n    -2\n  ]\n}',
    })
  })
})
