import { describe, expect, it } from 'vitest'
import { assembleGroup, assembleLevels, unwrapOptional, zipMapEntries, zipStructFields } from '../assemble'
import { standardParsers } from '../../parsers'
import { resolveSchemaPath, schemaTreeOf } from '../../schema'
import type { DecodedArray, ParquetValue, SchemaElement } from '../../types'

/** One leaf column's page: (definition, repetition) entries and values. */
type Leaf = [entries: [number, number][], values: DecodedArray]

/** Runs every leaf through assembleLevels, then assembles the top-level node. */
function assemble(schema: SchemaElement[], leaves: Record<string, Leaf>): DecodedArray | undefined {
  const columns = new Map<string, DecodedArray>()
  for (const [dotted, [entries, values]] of Object.entries(leaves)) {
    const path = resolveSchemaPath(schema, dotted.split('.'))
    const definitions = entries.map((e) => e[0])
    const repetitions = entries.map((e) => e[1])
    columns.set(dotted, assembleLevels([], definitions, repetitions, values, path))
  }
  const top = schemaTreeOf({ schema }).children[0]!
  assembleGroup(columns, top, standardParsers, 0)
  expect([...columns.keys()]).toEqual([top.element.name])
  return columns.get(top.element.name)
}

const s = (entries: number[]): [number, number][] => entries.map((d) => [d, 0])

// s: OPTIONAL struct { x: OPTIONAL int }
const optionalStruct: SchemaElement[] = [
  { name: 'root', num_children: 1 },
  { name: 's', repetition_type: 'OPTIONAL', num_children: 1 },
  { name: 'x', repetition_type: 'OPTIONAL', type: 'INT32' },
]

function mapSchema(repetition: 'OPTIONAL' | 'REQUIRED', keyName = 'key', valueName = 'value'): SchemaElement[] {
  return [
    { name: 'root', num_children: 1 },
    { name: 'm', repetition_type: repetition, converted_type: 'MAP', num_children: 1 },
    { name: 'key_value', repetition_type: 'REPEATED', num_children: 2 },
    { name: keyName, repetition_type: 'REQUIRED', type: 'BYTE_ARRAY' },
    { name: valueName, repetition_type: 'OPTIONAL', type: 'INT32' },
  ]
}

describe('assembleGroup', () => {
  it('makes records of an optional struct; a null struct is absent', () => {
    expect(assemble(optionalStruct, { 's.x': [s([2, 1, 0]), [5]] })).toEqual([{ x: 5 }, { x: null }, undefined])
  })

  it('makes a required struct of required leaves from packed columns', () => {
    const schema: SchemaElement[] = [
      { name: 'root', num_children: 1 },
      { name: 'p', repetition_type: 'REQUIRED', num_children: 2 },
      { name: 'a', repetition_type: 'REQUIRED', type: 'INT32' },
      { name: 'b', repetition_type: 'REQUIRED', type: 'DOUBLE' },
    ]
    const columns = new Map<string, DecodedArray>([
      ['p.a', new Int32Array([1, 2])],
      ['p.b', new Float64Array([0.5, 1.5])],
    ])
    assembleGroup(columns, schemaTreeOf({ schema }).children[0]!, standardParsers, 0)
    expect(columns.get('p')).toEqual([{ a: 1, b: 0.5 }, { a: 2, b: 1.5 }])
  })

  it('makes records of a required map: two entries, an empty map', () => {
    const rows = assemble(mapSchema('REQUIRED'), {
      'm.key_value.key': [[[1, 0], [1, 1], [0, 0]], ['a', 'b']],
      'm.key_value.value': [[[2, 0], [1, 1], [0, 0]], [1]],
    })
    expect(rows).toEqual([{ a: 1, b: null }, {}])
  })

  it('gives an absent value for a null optional map and an empty record for an empty one', () => {
    const rows = assemble(mapSchema('OPTIONAL'), {
      'm.key_value.key': [[[0, 0], [1, 0], [2, 0]], ['k']],
      'm.key_value.value': [[[0, 0], [1, 0], [3, 0]], [9]],
    })
    expect(rows).toEqual([undefined, {}, { k: 9 }])
  })

  it('writes integer keys in decimal and lets a later equal key replace the earlier', () => {
    const schema = mapSchema('REQUIRED')
    schema[3] = { name: 'key', repetition_type: 'REQUIRED', type: 'INT64' }
    const rows = assemble(schema, {
      'm.key_value.key': [[[1, 0], [1, 1], [1, 1]], [10n, -2n, 10n]],
      'm.key_value.value': [[[2, 0], [2, 1], [2, 1]], [1, 2, 3]],
    })
    expect(rows).toEqual([{ '10': 3, '-2': 2 }])
    expect(Object.keys(rows![0] as object)).toEqual(['10', '-2'])
  })

  it('fails on a map whose children are not named key and value', () => {
    const schema = mapSchema('REQUIRED', 'k', 'v')
    expect(() =>
      assemble(schema, { 'm.key_value.k': [[[1, 0]], ['a']], 'm.key_value.v': [[[2, 0]], [1]] }),
    ).toThrow('parquet map column missing keys')
  })

  it('makes a map of lists', () => {
    // m: OPTIONAL MAP<key, OPTIONAL LIST<OPTIONAL int>>
    const schema: SchemaElement[] = [
      { name: 'root', num_children: 1 },
      { name: 'm', repetition_type: 'OPTIONAL', converted_type: 'MAP', num_children: 1 },
      { name: 'key_value', repetition_type: 'REPEATED', num_children: 2 },
      { name: 'key', repetition_type: 'REQUIRED', type: 'BYTE_ARRAY' },
      { name: 'value', repetition_type: 'OPTIONAL', converted_type: 'LIST', num_children: 1 },
      { name: 'list', repetition_type: 'REPEATED', num_children: 1 },
      { name: 'element', repetition_type: 'OPTIONAL', type: 'INT32' },
    ]
    // row 0: {a: [1, null], b: null, c: []}; row 1: null map
    const rows = assemble(schema, {
      'm.key_value.key': [[[2, 0], [2, 1], [2, 1], [0, 0]], ['a', 'b', 'c']],
      'm.key_value.value.list.element': [[[5, 0], [4, 2], [2, 1], [3, 1], [0, 0]], [1]],
    })
    expect(rows).toEqual([{ a: [1, null], b: null, c: [] }, undefined])
  })

  it('makes a list of structs', () => {
    // l: OPTIONAL LIST<OPTIONAL struct {a: OPTIONAL int, b: REQUIRED int}>
    const schema: SchemaElement[] = [
      { name: 'root', num_children: 1 },
      { name: 'l', repetition_type: 'OPTIONAL', converted_type: 'LIST', num_children: 1 },
      { name: 'list', repetition_type: 'REPEATED', num_children: 1 },
      { name: 'element', repetition_type: 'OPTIONAL', num_children: 2 },
      { name: 'a', repetition_type: 'OPTIONAL', type: 'INT32' },
      { name: 'b', repetition_type: 'REQUIRED', type: 'INT32' },
    ]
    // row 0: [{a: 1, b: 2}, {a: null, b: 3}, null]; row 1: []
    const rows = assemble(schema, {
      'l.list.element.a': [[[4, 0], [3, 1], [2, 1], [1, 0]], [1]],
      'l.list.element.b': [[[3, 0], [3, 1], [2, 1], [1, 0]], [2, 3]],
    })
    expect(rows).toEqual([[{ a: 1, b: 2 }, { a: null, b: 3 }, undefined], []])
  })

  it('makes a list of records of a repeated group outside a list, empty when the row has none', () => {
    // g: REPEATED group {a: OPTIONAL int, t: REPEATED leaf}
    const schema: SchemaElement[] = [
      { name: 'root', num_children: 1 },
      { name: 'g', repetition_type: 'REPEATED', num_children: 2 },
      { name: 'a', repetition_type: 'OPTIONAL', type: 'INT32' },
      { name: 't', repetition_type: 'REPEATED', type: 'BYTE_ARRAY' },
    ]
    // row 0: [{a: 1, t: ['x', 'y']}, {a: null, t: null}]; row 1: []
    const rows = assemble(schema, {
      'g.a': [[[2, 0], [1, 1], [0, 0]], [1]],
      'g.t': [[[2, 0], [2, 2], [1, 1], [0, 0]], ['x', 'y']],
    })
    expect(rows).toEqual([[{ a: 1, t: ['x', 'y'] }, { a: null, t: null }], []])
  })

  it('decodes a VARIANT group; a null variant is absent', () => {
    const schema: SchemaElement[] = [
      { name: 'root', num_children: 1 },
      { name: 'v', repetition_type: 'OPTIONAL', logical_type: { type: 'VARIANT' }, num_children: 2 },
      { name: 'metadata', repetition_type: 'REQUIRED', type: 'BYTE_ARRAY' },
      { name: 'value', repetition_type: 'OPTIONAL', type: 'BYTE_ARRAY' },
    ]
    const metadata = new Uint8Array([0x01, 0x00, 0x00]) // empty dictionary
    const rows = assemble(schema, {
      'v.metadata': [s([1, 0, 1]), [metadata, metadata]],
      'v.value': [s([2, 0, 1]), [new Uint8Array([0x0c, 0x2a])]], // int8 42
    })
    expect(rows).toEqual([42, undefined, null])
  })

  it('decodes a shredded VARIANT group', () => {
    // v: REQUIRED VARIANT {metadata, value, typed_value: OPTIONAL group {b: REQUIRED group {value, typed_value}}}
    const schema: SchemaElement[] = [
      { name: 'root', num_children: 1 },
      { name: 'v', repetition_type: 'REQUIRED', logical_type: { type: 'VARIANT' }, num_children: 3 },
      { name: 'metadata', repetition_type: 'REQUIRED', type: 'BYTE_ARRAY' },
      { name: 'value', repetition_type: 'OPTIONAL', type: 'BYTE_ARRAY' },
      { name: 'typed_value', repetition_type: 'OPTIONAL', num_children: 1 },
      { name: 'b', repetition_type: 'REQUIRED', num_children: 2 },
      { name: 'value', repetition_type: 'OPTIONAL', type: 'BYTE_ARRAY' },
      { name: 'typed_value', repetition_type: 'OPTIONAL', type: 'BYTE_ARRAY', converted_type: 'UTF8' },
    ]
    // names a, b
    const metadata = new Uint8Array([0x11, 0x02, 0x00, 0x01, 0x02, 0x61, 0x62])
    // {a: int8 1}
    const objectA1 = new Uint8Array([0x02, 0x01, 0x00, 0x00, 0x02, 0x0c, 0x01])
    // row 0: value {a: 1} + shredded b 'x'; row 1: value 'str' (not an object), typed_value null
    const rows = assemble(schema, {
      'v.metadata': [[], [metadata, metadata]],
      'v.value': [s([1, 1]), [objectA1, new Uint8Array([0x0d, 0x73, 0x74, 0x72])]],
      'v.typed_value.b.value': [s([1, 0]), []],
      'v.typed_value.b.typed_value': [s([2, 0]), ['x']],
    })
    expect(rows).toEqual([{ a: 1, b: 'x' }, 'str'])
  })

  it.each<[string, SchemaElement[], Record<string, DecodedArray>, string]>([
    ['a list without its element column', [
      { name: 'root', num_children: 1 },
      { name: 'l', repetition_type: 'OPTIONAL', converted_type: 'LIST', num_children: 1 },
      { name: 'list', repetition_type: 'REPEATED', num_children: 1 },
      { name: 'element', repetition_type: 'OPTIONAL', type: 'INT32' },
    ], {}, 'parquet list column missing values'],
    ['a map without its value column', mapSchema('REQUIRED'), { 'm.key_value.key': [['a']] }, 'parquet map column missing values'],
    ['a map whose key and value columns differ in rows', mapSchema('REQUIRED'), {
      'm.key_value.key': [['a'], ['b']],
      'm.key_value.value': [[1]],
    }, 'parquet map column key/value length mismatch'],
    ['a struct without a child column', optionalStruct, {}, 'parquet struct missing child data'],
  ])('fails on %s', (_, schema, leaves, message) => {
    const columns = new Map(Object.entries(leaves))
    expect(() => assembleGroup(columns, schemaTreeOf({ schema }).children[0]!, standardParsers, 0)).toThrow(message)
  })
})

describe('group helpers', () => {
  it('zips struct fields by row and fails on children of different lengths', () => {
    expect(zipStructFields(new Map([['a', [1, 2]], ['b', ['x', 'y']]]), 0)).toEqual([
      { a: 1, b: 'x' },
      { a: 2, b: 'y' },
    ])
    expect(zipStructFields(new Map([['a', [[1], []]], ['b', [['x'], []]]]), 1)).toEqual([[{ a: 1, b: 'x' }], []])
    expect(() => zipStructFields(new Map([['a', [1, 2]], ['b', ['x']]]), 0)).toThrow('parquet struct parsing error')
    expect(() => zipStructFields(new Map([['a', [[1]]], ['b', [['x', 'y']]]]), 1)).toThrow('parquet struct parsing error')
  })

  it('unwraps optional wrappers at a depth', () => {
    expect(unwrapOptional([[1], [], [null]], 0)).toEqual([1, undefined, null])
    expect(unwrapOptional([[[1], []], []], 1)).toEqual([[1, undefined], []])
  })

  it('zips map entries; a row without keys is absent; missing values are null', () => {
    expect(zipMapEntries([['a', 'b'], undefined], [[1], undefined], 0)).toEqual([{ a: 1, b: null }, undefined])
    expect(zipMapEntries([[['k']]], [[[true]]], 1)).toEqual([[{ k: true }]])
  })

  it('keeps a map key __proto__ as an own entry', () => {
    const [record] = zipMapEntries([['__proto__']], [[1]], 0) as Record<string, ParquetValue>[]
    expect(Object.getPrototypeOf(record)).toBe(Object.prototype)
    expect(Object.keys(record!)).toEqual(['__proto__'])
  })
})
