import { describe, expect, it } from 'vitest'
import { assembleGroup, assembleLevels } from '../assemble'
import { standardParsers } from '../../parsers'
import { resolveSchemaPath, schemaTreeOf } from '../../schema'
import type { DecodedArray, ParquetValue, SchemaElement } from '../../types'

/** (definition, repetition) per entry; a bare number is a definition level alone. */
type Entry = number | [number, number]

function levels(
  schema: SchemaElement[],
  dotted: string,
  entries: Entry[],
  values: DecodedArray,
  output: ParquetValue[] = [],
): DecodedArray {
  const definitions = entries.map((e) => (typeof e === 'number' ? e : e[0]))
  const repetitions = entries.some((e) => typeof e !== 'number') ? entries.map((e) => (e as [number, number])[1]) : []
  return assembleLevels(output, definitions, repetitions, values, resolveSchemaPath(schema, dotted.split('.')))
}

function assembled(schema: SchemaElement[], leafPath: string, column: DecodedArray): DecodedArray | undefined {
  const columns = new Map([[leafPath, column]])
  const top = schemaTreeOf({ schema }).children[0]!
  assembleGroup(columns, top, standardParsers, 0)
  return columns.get(top.element.name)
}

// l: OPTIONAL LIST > REPEATED list > OPTIONAL element (max definition 3, max repetition 1)
const threeLevelList: SchemaElement[] = [
  { name: 'root', num_children: 1 },
  { name: 'l', repetition_type: 'OPTIONAL', converted_type: 'LIST', num_children: 1 },
  { name: 'list', repetition_type: 'REPEATED', num_children: 1 },
  { name: 'element', repetition_type: 'OPTIONAL', type: 'INT32' },
]

// l: OPTIONAL LIST > REPEATED item leaf (max definition 2)
const twoLevelList: SchemaElement[] = [
  { name: 'root', num_children: 1 },
  { name: 'l', repetition_type: 'OPTIONAL', converted_type: 'LIST', num_children: 1 },
  { name: 'item', repetition_type: 'REPEATED', type: 'INT32' },
]

// r: REPEATED leaf under the root
const repeatedLeaf: SchemaElement[] = [
  { name: 'root', num_children: 1 },
  { name: 'r', repetition_type: 'REPEATED', type: 'BYTE_ARRAY' },
]

// o: OPTIONAL LIST of OPTIONAL LIST of OPTIONAL int (max definition 5, max repetition 2)
const listOfLists: SchemaElement[] = [
  { name: 'root', num_children: 1 },
  { name: 'o', repetition_type: 'OPTIONAL', converted_type: 'LIST', num_children: 1 },
  { name: 'list', repetition_type: 'REPEATED', num_children: 1 },
  { name: 'element', repetition_type: 'OPTIONAL', converted_type: 'LIST', num_children: 1 },
  { name: 'list', repetition_type: 'REPEATED', num_children: 1 },
  { name: 'element', repetition_type: 'OPTIONAL', type: 'INT32' },
]

describe('assembleLevels', () => {
  it.each<[string, Entry[], ParquetValue[], ParquetValue, ParquetValue]>([
    ['[1, 2]', [[3, 0], [3, 1]], [1, 2], [[1, 2]], [1, 2]],
    ['[]', [[1, 0]], [], [[]], []],
    ['null list', [[0, 0]], [], [], undefined],
    ['[null]', [[2, 0]], [], [[null]], [null]],
    ['[null, 3, null]', [[2, 0], [3, 1], [2, 1]], [3], [[null, 3, null]], [null, 3, null]],
  ])('three-level list row %s', (_, entries, values, leafEntry, value) => {
    const column = levels(threeLevelList, 'l.list.element', entries, values)
    expect(column).toEqual([leafEntry])
    expect(assembled(threeLevelList, 'l.list.element', column)).toEqual([value])
  })

  it.each<[string, Entry[], ParquetValue[], ParquetValue]>([
    ['empty list', [[1, 0]], [], null],
    ['null list', [[0, 0]], [], undefined],
    ['two elements', [[2, 0], [2, 1]], [7, 8], [7, 8]],
  ])('two-level list row: %s', (_, entries, values, value) => {
    const column = levels(twoLevelList, 'l.item', entries, values)
    expect(assembled(twoLevelList, 'l.item', column)).toEqual([value])
  })

  it('gives a repeated leaf under the root null for no values and a list otherwise', () => {
    expect(levels(repeatedLeaf, 'r', [[0, 0], [1, 0], [1, 1]], ['a', 'b'])).toEqual([null, ['a', 'b']])
  })

  it('puts nulls and empty lists at every level of a list of lists', () => {
    const entries: Entry[] = [
      [0, 0], // null
      [1, 0], // []
      [2, 0], // [null]
      [3, 0], // [[]]
      [4, 0], [5, 2], [5, 1], // [[null, 1], [2]]
      [3, 0], [2, 1], [5, 1], // [[], null, [3]]
    ]
    const column = levels(listOfLists, 'o.list.element.list.element', entries, [1, 2, 3])
    // a null inner list is a null element group: absent in its list
    expect(assembled(listOfLists, 'o.list.element.list.element', column)).toEqual([
      undefined,
      [],
      [undefined],
      [[]],
      [[null, 1], [2]],
      [[], undefined, [3]],
    ])
  })

  it('reads an optional flat column with nulls', () => {
    const schema: SchemaElement[] = [
      { name: 'root', num_children: 1 },
      { name: 'x', repetition_type: 'OPTIONAL', type: 'BYTE_ARRAY' },
    ]
    expect(levels(schema, 'x', [1, 0, 1], ['a', 'b'])).toEqual(['a', null, 'b'])
  })

  it.each<[string, number[], ParquetValue[], string]>([
    ['more present entries than values', [1, 1], ['a'], 'parquet page levels need more than its 1 values'],
    ['a definition level above the maximum', [1, 2], ['a', 'b'], 'definition 2 (max 1)'],
  ])('fails on an optional flat column with %s, leaving earlier rows intact', (_, definitions, values, message) => {
    const schema: SchemaElement[] = [
      { name: 'root', num_children: 1 },
      { name: 'x', repetition_type: 'OPTIONAL', type: 'BYTE_ARRAY' },
    ]
    const output: ParquetValue[] = ['earlier']
    expect(() => assembleLevels(output, definitions, [], values, resolveSchemaPath(schema, ['x']))).toThrow(message)
    expect(output).toEqual(['earlier', 'a'])
  })

  it('returns a required flat page as it is, packed', () => {
    const schema: SchemaElement[] = [
      { name: 'root', num_children: 1 },
      { name: 'x', repetition_type: 'REQUIRED', type: 'INT32' },
    ]
    const values = new Int32Array([1, 2, 3])
    expect(assembleLevels([], [], [], values, resolveSchemaPath(schema, ['x']))).toBe(values)
  })

  it('reads a page without levels of an optional column as all present, appended to the output', () => {
    const schema: SchemaElement[] = [
      { name: 'root', num_children: 1 },
      { name: 'x', repetition_type: 'OPTIONAL', type: 'INT32' },
    ]
    const output: ParquetValue[] = [null]
    const result = assembleLevels(output, [], [], new Int32Array([4, 5]), resolveSchemaPath(schema, ['x']))
    expect(result).toBe(output)
    expect(output).toEqual([null, 4, 5])
  })

  it('continues a list row that a page boundary cut', () => {
    const path = 'l.list.element'
    const output: ParquetValue[] = []
    levels(threeLevelList, path, [[3, 0], [3, 1]], [1, 2], output)
    // the next page starts with repetition level 1: more elements of the last row
    const result = levels(threeLevelList, path, [[3, 1], [2, 1], [3, 0], [1, 0]], [3, 4], output)
    expect(result).toBe(output)
    expect(assembled(threeLevelList, path, output)).toEqual([[1, 2, 3, null], [4], []])
  })

  it('continues a repeated leaf row that a page boundary cut', () => {
    const output: ParquetValue[] = []
    levels(repeatedLeaf, 'r', [[1, 0], [1, 0]], ['a', 'b'], output)
    levels(repeatedLeaf, 'r', [[1, 1], [0, 0]], ['c'], output)
    expect(output).toEqual([['a'], ['b', 'c'], null])
  })

  it('continues an inner list of a list of lists', () => {
    const path = 'o.list.element.list.element'
    const output: ParquetValue[] = []
    levels(listOfLists, path, [[5, 0], [5, 1]], [1, 2], output)
    levels(listOfLists, path, [[5, 2], [5, 1]], [3, 4], output)
    expect(assembled(listOfLists, path, output)).toEqual([[[1], [2, 3], [4]]])
  })

  it.each<[string, Entry[], ParquetValue[], string]>([
    ['a page that begins inside a row with no row before it', [[3, 1]], [1], 'parquet page begins inside a row (repetition level 1) but no row precedes it'],
    ['a definition level above the maximum', [[4, 0]], [1], 'definition 4 (max 3)'],
    ['a repetition level above the maximum', [[3, 0], [3, 2]], [1, 2], 'repetition 2 (max 1)'],
    ['levels that need more values than the page has', [[3, 0], [3, 1]], [1], 'parquet page levels need more than its 1 values'],
  ])('fails on %s', (_, entries, values, message) => {
    expect(() => levels(threeLevelList, 'l.list.element', entries, values)).toThrow(message)
  })

  it('fails to continue a row whose list was null', () => {
    const output: ParquetValue[] = []
    levels(repeatedLeaf, 'r', [[0, 0]], [], output)
    expect(() => levels(repeatedLeaf, 'r', [[1, 1]], ['a'], output)).toThrow('has no list at repetition level 1')
  })
})
