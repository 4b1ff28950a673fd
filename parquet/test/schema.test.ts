import { describe, expect, it } from 'vitest'
import {
  isFlatLeafPath,
  isListNode,
  isMapNode,
  leafColumnPaths,
  maxDefinitionLevel,
  maxRepetitionLevel,
  resolveSchemaPath,
  schemaTreeOf,
} from '../schema'
import type { SchemaElement, SchemaTree } from '../types'

const treeOf = (schema: SchemaElement[]) => schemaTreeOf({ schema })

/**
 * root
 *   id            REQUIRED INT64
 *   name          OPTIONAL BYTE_ARRAY
 *   tags          OPTIONAL group LIST          (three-level list)
 *     list        REPEATED group
 *       element   OPTIONAL BYTE_ARRAY
 *   scores        OPTIONAL group LIST          (two-level list)
 *     score       REPEATED INT32
 *   attrs         OPTIONAL group MAP
 *     key_value   REPEATED group
 *       key       REQUIRED BYTE_ARRAY
 *       value     OPTIONAL INT32
 *   point         OPTIONAL group               (struct)
 *     x           REQUIRED DOUBLE
 *     y           OPTIONAL DOUBLE
 *   codes         REPEATED INT32               (bare repeated leaf)
 */
const nested: SchemaElement[] = [
  { name: 'root', num_children: 7 },
  { name: 'id', type: 'INT64', repetition_type: 'REQUIRED' },
  { name: 'name', type: 'BYTE_ARRAY', repetition_type: 'OPTIONAL', converted_type: 'UTF8' },
  { name: 'tags', repetition_type: 'OPTIONAL', converted_type: 'LIST', num_children: 1 },
  { name: 'list', repetition_type: 'REPEATED', num_children: 1 },
  { name: 'element', type: 'BYTE_ARRAY', repetition_type: 'OPTIONAL' },
  { name: 'scores', repetition_type: 'OPTIONAL', converted_type: 'LIST', num_children: 1 },
  { name: 'score', type: 'INT32', repetition_type: 'REPEATED' },
  { name: 'attrs', repetition_type: 'OPTIONAL', converted_type: 'MAP', num_children: 1 },
  { name: 'key_value', repetition_type: 'REPEATED', num_children: 2 },
  { name: 'key', type: 'BYTE_ARRAY', repetition_type: 'REQUIRED' },
  { name: 'value', type: 'INT32', repetition_type: 'OPTIONAL' },
  { name: 'point', repetition_type: 'OPTIONAL', num_children: 2 },
  { name: 'x', type: 'DOUBLE', repetition_type: 'REQUIRED' },
  { name: 'y', type: 'DOUBLE', repetition_type: 'OPTIONAL' },
  { name: 'codes', type: 'INT32', repetition_type: 'REPEATED' },
]

describe('schemaTreeOf', () => {
  it('builds counts, paths and children from the flat list', () => {
    // root(2 children), a(group, 1 child), b(leaf), c(leaf)
    const schema: SchemaElement[] = [
      { name: 'root', num_children: 2 },
      { name: 'a', num_children: 1 },
      { name: 'b', type: 'INT32' },
      { name: 'c', type: 'INT32' },
    ]
    const root = treeOf(schema)
    const a = root.children[0]!
    expect(root.count).toBe(4)
    expect(root.path).toEqual([])
    expect(a.count).toBe(2)
    expect(a.children[0]!.path).toEqual(['a', 'b'])
    expect(a.children[0]!.count).toBe(1)
    expect(root.children[1]!.path).toEqual(['c'])
    expect(leafColumnPaths(root)).toEqual(['a.b', 'c'])
    // elements are shared with the metadata, not copied
    expect(a.element).toBe(schema[1])
  })

  it('lists the nested schema leaves in order and ignores elements past the root subtree', () => {
    const root = treeOf([...nested, { name: 'stray', type: 'INT32' }])
    expect(root.count).toBe(nested.length)
    expect(leafColumnPaths(root)).toEqual([
      'id',
      'name',
      'tags.list.element',
      'scores.score',
      'attrs.key_value.key',
      'attrs.key_value.value',
      'point.x',
      'point.y',
      'codes',
    ])
  })

  it('gives a root without children one empty leaf path', () => {
    expect(leafColumnPaths(treeOf([{ name: 'root' }]))).toEqual([''])
    expect(leafColumnPaths(treeOf([{ name: 'root', num_children: 0 }]))).toEqual([''])
  })

  it.each([
    [
      'root announces more children than follow',
      [{ name: 'root', num_children: 3 }, { name: 'a', type: 'INT32' }, { name: 'b', type: 'INT32' }],
      'parquet schema element 0 announces 3 children, list ends after 2 (schema has 3 elements)',
    ],
    [
      'a nested group runs past the end',
      [{ name: 'root', num_children: 1 }, { name: 'g', num_children: 2 }, { name: 'a', type: 'INT32' }],
      'parquet schema element 1 announces 2 children, list ends after 1 (schema has 3 elements)',
    ],
    ['an empty schema', [], 'parquet schema element 0 missing, schema has 0 elements'],
    [
      'negative num_children',
      [{ name: 'root', num_children: -1 }],
      'parquet schema element 0 has invalid num_children -1',
    ],
  ] as [string, SchemaElement[], string][])('fails on %s', (_name, schema, message) => {
    expect(() => treeOf(schema)).toThrow(new Error(message))
    expect(() => resolveSchemaPath(schema, [])).toThrow(new Error(message))
  })
})

describe('resolveSchemaPath', () => {
  it('returns the root followed by one node per name', () => {
    const path = resolveSchemaPath(nested, ['attrs', 'key_value', 'value'])
    expect(path.map((n) => n.element.name)).toEqual(['root', 'attrs', 'key_value', 'value'])
    expect(path[3]!.element).toBe(nested[11])
    expect(resolveSchemaPath(nested, []).map((n) => n.element.name)).toEqual(['root'])
  })

  it.each([
    [['a', 'x']],
    [['point', 'X']], // names are case-sensitive
    [['point', 'x', 'deeper']],
  ])('fails for %j with all requested names', (names) => {
    const expected = `parquet schema element not found: ${names.join(',')}`
    expect(() => resolveSchemaPath(nested, names)).toThrow(new Error(expected))
  })

  it('names the missing path as a,x on the small schema', () => {
    const schema: SchemaElement[] = [
      { name: 'root', num_children: 2 },
      { name: 'a', num_children: 1 },
      { name: 'b', type: 'INT32' },
      { name: 'c', type: 'INT32' },
    ]
    expect(() => resolveSchemaPath(schema, ['a', 'x'])).toThrow(
      new Error('parquet schema element not found: a,x'),
    )
  })
})

describe('levels and flatness', () => {
  it.each([
    // path                              def rep flat
    [['id'], 0, 0, true],
    [['name'], 1, 0, true],
    [['tags', 'list', 'element'], 3, 1, false],
    [['scores', 'score'], 2, 1, false],
    [['attrs', 'key_value', 'key'], 2, 1, false],
    [['attrs', 'key_value', 'value'], 3, 1, false],
    [['point', 'x'], 1, 0, false],
    [['point', 'y'], 2, 0, false],
    [['codes'], 1, 1, false],
    [['point'], 1, 0, false], // a group is not a flat leaf
  ])('%j: definition %i, repetition %i, flat %s', (names, def, rep, flat) => {
    const path = resolveSchemaPath(nested, names)
    expect(maxDefinitionLevel(path)).toBe(def)
    expect(maxRepetitionLevel(path)).toBe(rep)
    expect(isFlatLeafPath(path)).toBe(flat)
  })

  it('counts an absent repetition type as optional, never the root', () => {
    const schema: SchemaElement[] = [
      { name: 'root', num_children: 1, repetition_type: 'REPEATED' },
      { name: 'v', type: 'INT32' },
    ]
    const path = resolveSchemaPath(schema, ['v'])
    expect(maxDefinitionLevel(path)).toBe(1)
    // the root's own repetition counts toward repetition only
    expect(maxRepetitionLevel(path)).toBe(1)
  })
})

describe('list and map layouts', () => {
  const child = (root: SchemaTree, name: string) => root.children.find((c) => c.element.name === name)
  const nestedRoot = treeOf(nested)

  it.each([
    ['tags', true, false],
    ['scores', true, false],
    ['attrs', false, true],
    ['point', false, false],
    ['codes', false, false],
  ])('%s: list %s, map %s', (name, list, map) => {
    expect(isListNode(child(nestedRoot, name))).toBe(list)
    expect(isMapNode(child(nestedRoot, name))).toBe(map)
  })

  it('answers false for an absent node', () => {
    expect(isListNode(undefined)).toBe(false)
    expect(isMapNode(undefined)).toBe(false)
  })

  /** A top-level group followed by the given elements, as a tree's first child. */
  const groupOf = (elements: SchemaElement[]) =>
    treeOf([{ name: 'root', num_children: 1 }, ...elements]).children[0]!

  it.each([
    ['LIST without children', [{ name: 'l', converted_type: 'LIST' }]],
    ['LIST with two children', [
      { name: 'l', converted_type: 'LIST', num_children: 2 },
      { name: 'a', type: 'INT32', repetition_type: 'REPEATED' },
      { name: 'b', type: 'INT32', repetition_type: 'REPEATED' },
    ]],
    ['LIST whose child is not repeated', [
      { name: 'l', converted_type: 'LIST', num_children: 1 },
      { name: 'a', type: 'INT32', repetition_type: 'OPTIONAL' },
    ]],
    ['LIST whose repeated child has two children', [
      { name: 'l', converted_type: 'LIST', num_children: 1 },
      { name: 'list', repetition_type: 'REPEATED', num_children: 2 },
      { name: 'a', type: 'INT32' },
      { name: 'b', type: 'INT32' },
    ]],
    ['logical type LIST without the converted type', [
      { name: 'l', logical_type: { type: 'LIST' }, num_children: 1 },
      { name: 'list', repetition_type: 'REPEATED', num_children: 1 },
      { name: 'element', type: 'INT32' },
    ]],
  ] as [string, SchemaElement[]][])('not a list: %s', (_name, elements) => {
    expect(isListNode(groupOf(elements))).toBe(false)
  })

  const mapOf = (entries: SchemaElement[], group: Partial<SchemaElement> = {}): SchemaElement[] => [
    { name: 'm', converted_type: 'MAP', num_children: 1, ...group },
    { name: 'key_value', repetition_type: 'REPEATED', num_children: entries.length },
    ...entries,
  ]
  const key: SchemaElement = { name: 'key', type: 'BYTE_ARRAY', repetition_type: 'REQUIRED' }
  const value: SchemaElement = { name: 'value', type: 'INT32', repetition_type: 'OPTIONAL' }

  it.each([
    ['key and value', mapOf([key, value]), true],
    ['children with other names', mapOf([{ ...key, name: 'k' }, { ...value, name: 'v' }]), true],
    ['three children', mapOf([key, value, { ...value, name: 'extra' }]), false],
    ['a REPEATED key', mapOf([{ ...key, repetition_type: 'REPEATED' }, value]), false],
    ['a REPEATED value', mapOf([key, { ...value, repetition_type: 'REPEATED' }]), false],
    ['a REPEATED child not named key or value', mapOf([key, { ...value, name: 'v', repetition_type: 'REPEATED' }]), true],
    ['MAP_KEY_VALUE converted type', mapOf([key, value], { converted_type: 'MAP_KEY_VALUE' }), false],
    ['logical type MAP only', mapOf([key, value], { converted_type: undefined, logical_type: { type: 'MAP' } }), false],
  ] as [string, SchemaElement[], boolean][])('map node with %s: %s', (_name, elements, expected) => {
    expect(isMapNode(groupOf(elements))).toBe(expected)
  })

  it('a MAP group whose entries are not repeated is not a map', () => {
    const elements = mapOf([key, value])
    elements[1] = { ...elements[1]!, repetition_type: 'OPTIONAL' }
    expect(isMapNode(groupOf(elements))).toBe(false)
  })
})
