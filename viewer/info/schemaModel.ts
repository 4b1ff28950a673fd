// The schema as the information view's tree: the footer's flat, depth-first
// element list turned into rows with their depth and the extent of their
// subtree, so expanding and collapsing only walks the rows that are shown.

import type { FileMetaData } from '../../parquet/types'
import { convertedTypeText, logicalTypeText, physicalTypeText } from './typeText'

export interface SchemaNode {
  name: string
  /** Dotted path from the first level down. */
  path: string
  /** 0 for a top-level column. */
  depth: number
  /** Direct children (0 for a leaf). */
  childCount: number
  /** Index of the first node after this one's subtree. */
  end: number
  /** Leaf column index, for an element with a physical type. */
  leaf?: number
  repetition: string
  physical: string
  logical: string
  converted: string
  fieldId?: number
  /** Compressed bytes of the node's column chunks over all row groups. */
  compressed: number
}

export interface SchemaModel {
  nodes: SchemaNode[]
  topLevelCount: number
  leafCount: number
}

/** Compressed bytes of each leaf column, summed over the row groups. */
export function leafCompressedSizes(metadata: FileMetaData): Float64Array {
  const leafCount = metadata.schema.reduce((n, element) => n + (element.type !== undefined ? 1 : 0), 0)
  const sizes = new Float64Array(leafCount)
  for (const group of metadata.row_groups) {
    const columns = group.columns
    for (let k = 0; k < columns.length && k < leafCount; k++) {
      sizes[k]! += Number(columns[k]!.meta_data?.total_compressed_size ?? 0n)
    }
  }
  return sizes
}

/** Every element after the root, depth-first as stored, with its subtree's end. */
export function schemaModelOf(metadata: FileMetaData): SchemaModel {
  const { schema } = metadata
  const sizes = leafCompressedSizes(metadata)
  const nodes: SchemaNode[] = []
  // Open groups: their node index and the children still to come.
  const open: { node: number; left: number }[] = []
  const names: string[] = []
  let leaf = 0
  for (let i = 1; i < schema.length; i++) {
    const element = schema[i]!
    while (open.length > 0 && open[open.length - 1]!.left === 0) closeGroup()
    const parent = open[open.length - 1]
    if (parent !== undefined) parent.left -= 1
    const depth = open.length
    names.length = depth
    names.push(element.name)
    const childCount = element.num_children ?? 0
    const isLeaf = element.type !== undefined
    const node: SchemaNode = {
      name: element.name,
      path: names.join('.'),
      depth,
      childCount,
      end: nodes.length + 1,
      leaf: isLeaf ? leaf : undefined,
      repetition: element.repetition_type ?? '',
      physical: physicalTypeText(element),
      logical: logicalTypeText(element.logical_type),
      converted: convertedTypeText(element),
      fieldId: element.field_id,
      compressed: isLeaf ? (sizes[leaf] ?? 0) : 0,
    }
    if (isLeaf) leaf += 1
    nodes.push(node)
    if (!isLeaf && childCount > 0) open.push({ node: nodes.length - 1, left: childCount })
  }
  while (open.length > 0) closeGroup()

  function closeGroup(): void {
    const index = open.pop()!.node
    const group = nodes[index]!
    group.end = nodes.length
    for (let k = index + 1; k < group.end; k = nodes[k]!.end) {
      group.compressed += nodes[k]!.compressed
    }
  }

  const topLevelCount = nodes.reduce((n, node) => n + (node.depth === 0 ? 1 : 0), 0)
  return { nodes, topLevelCount, leafCount: leaf }
}

/** Indices of the nodes shown when the groups in `expanded` (node indices) are open. */
export function visibleSchemaRows(nodes: readonly SchemaNode[], expanded: ReadonlySet<number>): number[] {
  const rows: number[] = []
  let i = 0
  while (i < nodes.length) {
    rows.push(i)
    const node = nodes[i]!
    i = node.childCount > 0 && !expanded.has(i) ? node.end : i + 1
  }
  return rows
}

/** Every group's node index: what "expand all" opens. */
export function groupNodes(nodes: readonly SchemaNode[]): Set<number> {
  const groups = new Set<number>()
  nodes.forEach((node, i) => {
    if (node.childCount > 0) groups.add(i)
  })
  return groups
}
