// The footer's flat, depth-first schema list as a tree, and the queries on it.
// Each group element says how many children follow it (`num_children`); a
// child's subtree starts right after its previous sibling's subtree.
import type { FileMetaData, SchemaElement, SchemaTree } from './types'

/** Builds the node for `schema[index]`; children sit at index + the count covered so far. */
function buildSchemaNode(schema: SchemaElement[], index: number, path: string[]): SchemaTree {
  const element = schema[index]
  if (!element) {
    throw new Error(`parquet schema element ${index} missing, schema has ${schema.length} elements`)
  }
  const children: SchemaTree[] = []
  let count = 1
  const numChildren = element.num_children ?? 0
  if (!Number.isInteger(numChildren) || numChildren < 0) {
    throw new Error(`parquet schema element ${index} has invalid num_children ${numChildren}`)
  }
  while (children.length < numChildren) {
    const childIndex = index + count
    const child = schema[childIndex]
    if (!child) {
      throw new Error(
        `parquet schema element ${index} announces ${numChildren} children, list ends after ${children.length} (schema has ${schema.length} elements)`,
      )
    }
    const node = buildSchemaNode(schema, childIndex, [...path, child.name])
    count += node.count
    children.push(node)
  }
  return { element, children, count, path }
}

function rootOf(schema: SchemaElement[]): SchemaTree {
  return buildSchemaNode(schema, 0, [])
}

/** The root node of the file's schema, built afresh from the flat list. */
export function schemaTreeOf(metadata: Pick<FileMetaData, 'schema'>): SchemaTree {
  return rootOf(metadata.schema)
}

/** The root followed by one node per name, each a child of the one before. */
export function resolveSchemaPath(schema: SchemaElement[], names: string[]): SchemaTree[] {
  let node = rootOf(schema)
  const path = [node]
  for (const name of names) {
    const child = node.children.find((c) => c.element.name === name)
    if (!child) throw new Error(`parquet schema element not found: ${names.join(',')}`)
    path.push(child)
    node = child
  }
  return path
}

/** Dotted paths of every leaf under the node, in schema order. */
export function leafColumnPaths(node: SchemaTree): string[] {
  const paths: string[] = []
  collectLeafPaths(node, paths)
  return paths
}

function collectLeafPaths(node: SchemaTree, out: string[]): void {
  if (node.children.length === 0) {
    out.push(node.path.join('.'))
    return
  }
  for (const child of node.children) collectLeafPaths(child, out)
}

/** Nodes on the path, root included, that are REPEATED. */
export function maxRepetitionLevel(schemaPath: SchemaTree[]): number {
  let level = 0
  for (const node of schemaPath) {
    if (node.element.repetition_type === 'REPEATED') level++
  }
  return level
}

/** Nodes on the path, root excluded, that are not REQUIRED (absent counts as optional). */
export function maxDefinitionLevel(schemaPath: SchemaTree[]): number {
  let level = 0
  for (let i = 1; i < schemaPath.length; i++) {
    if (schemaPath[i]!.element.repetition_type !== 'REQUIRED') level++
  }
  return level
}

/**
 * A LIST group with one REPEATED child that has at most one child: the
 * three-level list (repeated group holding the element) or the two-level one
 * (repeated leaf). Only the converted type is consulted.
 */
export function isListNode(node: SchemaTree | undefined): boolean {
  if (!node || node.element.converted_type !== 'LIST' || node.children.length !== 1) return false
  const repeated = node.children[0]!
  return repeated.element.repetition_type === 'REPEATED' && repeated.children.length <= 1
}

/**
 * A MAP group with one REPEATED child of exactly two children, neither the
 * first one named "key" nor the first named "value" being REPEATED.
 */
export function isMapNode(node: SchemaTree | undefined): boolean {
  if (!node || node.element.converted_type !== 'MAP' || node.children.length !== 1) return false
  const entries = node.children[0]!
  if (entries.element.repetition_type !== 'REPEATED' || entries.children.length !== 2) return false
  const key = entries.children.find((c) => c.element.name === 'key')
  const value = entries.children.find((c) => c.element.name === 'value')
  return key?.element.repetition_type !== 'REPEATED' && value?.element.repetition_type !== 'REPEATED'
}

/** Root plus one top-level, non-repeated leaf: rows map one-to-one to values. */
export function isFlatLeafPath(schemaPath: SchemaTree[]): boolean {
  if (schemaPath.length !== 2) return false
  const leaf = schemaPath[1]!
  return leaf.children.length === 0 && leaf.element.repetition_type !== 'REPEATED'
}
