// Record assembly: rows rebuilt from leaf columns. assembleLevels works per
// page as the chunk is decoded; assembleRowGroup, once all leaf columns of a
// top-level group are in, combines them into that group's single column.
import type { DecodedArray, DecodedChunk, PendingColumn, PendingRowGroup, SchemaTree, ValueParsers } from '../types'
import { flattenChunks } from '../helpers'
import { resolveParsers } from '../parsers'
import { assembleGroup } from './assembleGroup'

export { assembleLevels } from './assembleLevels'
export { assembleGroup, unwrapOptional, zipMapEntries, zipStructFields, mapKeyText } from './assembleGroup'

/**
 * Replaces the leaf columns of each top-level group by one assembled column,
 * in the schema order of the root's children. Top-level leaves keep their
 * column; fields without columns in the row group are left out. A group's
 * column waits only for its own leaves.
 */
export function assembleRowGroup(
  pendingRowGroup: PendingRowGroup,
  schemaRoot: SchemaTree,
  parsers?: Partial<ValueParsers>,
): PendingRowGroup {
  const resolved = resolveParsers(parsers)
  const asyncColumns: PendingColumn[] = []
  for (const child of schemaRoot.children) {
    const name = child.element.name
    if (!child.children.length) {
      const column = pendingRowGroup.asyncColumns.find((c) => c.pathInSchema.length === 1 && c.pathInSchema[0] === name)
      if (column) asyncColumns.push(column)
      continue
    }
    const leaves = pendingRowGroup.asyncColumns.filter((c) => c.pathInSchema[0] === name)
    if (!leaves.length) continue
    const data = Promise.all(leaves.map((c) => c.data)).then((chunks) =>
      assembleTopLevelGroup(child, leaves, chunks, resolved),
    )
    asyncColumns.push({ pathInSchema: [name], data })
  }
  return { ...pendingRowGroup, asyncColumns }
}

function assembleTopLevelGroup(
  node: SchemaTree,
  leaves: PendingColumn[],
  chunks: DecodedChunk[],
  parsers: ValueParsers,
): DecodedChunk {
  // Leaves of one group may have skipped different numbers of leading rows
  // (whole pages before the window, cut at each column's own page bounds):
  // line them up at the latest start so that row i means the same row in each.
  let skipped = 0
  for (const chunk of chunks) skipped = Math.max(skipped, chunk.skipped)
  const columns = new Map<string, DecodedArray>()
  leaves.forEach((leaf, i) => {
    const chunk = chunks[i]!
    columns.set(leaf.pathInSchema.join('.'), dropLeading(flattenChunks(chunk.data), skipped - chunk.skipped))
  })
  assembleGroup(columns, node, parsers, 0)
  const assembled = columns.get(node.path.join('.'))
  if (!assembled) throw new Error('parquet column data not assembled')
  return { data: [assembled], skipped }
}

function dropLeading(column: DecodedArray, count: number): DecodedArray {
  if (count === 0) return column
  return Array.isArray(column) ? column.slice(count) : column.subarray(count)
}
