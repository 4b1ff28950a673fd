// Levels to rows: one leaf column's repetition and definition levels and its
// non-null values become one entry per row. Every node strictly between the
// root and the leaf that is not REQUIRED adds one list level (an OPTIONAL
// node a wrapper of zero or one element, a REPEATED node the list of its
// repetitions), and a REPEATED leaf adds one more. Values, or null for a null
// leaf, stand at the deepest level.
import type { DecodedArray, ParquetValue, SchemaTree } from '../types'
import { maxDefinitionLevel, maxRepetitionLevel } from '../schema'

/**
 * Appends one entry per row to `output`, which may hold the rows of earlier
 * pages of the same chunk: a page whose first repetition level is not 0
 * continues the last of them. A column without levels returns `values` itself.
 */
export function assembleLevels(
  output: ParquetValue[],
  definitionLevels: ArrayLike<number> | undefined,
  repetitionLevels: ArrayLike<number> | undefined,
  values: DecodedArray,
  schemaPath: SchemaTree[],
): DecodedArray {
  const maxDefinition = maxDefinitionLevel(schemaPath)
  const definitions = definitionLevels && definitionLevels.length ? definitionLevels : undefined
  const repetitions = repetitionLevels && repetitionLevels.length ? repetitionLevels : undefined
  // A required column's page stays its own (possibly packed) array.
  if (!definitions && !repetitions && (maxDefinition === 0 || values.length === 0)) return values

  const maxRepetition = maxRepetitionLevel(schemaPath)
  const entries = definitions ? definitions.length : repetitions ? repetitions.length : values.length
  const leaf = schemaPath.length - 1
  const required: boolean[] = []
  const repeated: boolean[] = []
  for (const node of schemaPath) {
    required.push(node.element.repetition_type === 'REQUIRED')
    repeated.push(node.element.repetition_type === 'REPEATED')
  }
  // Descent stops above the leaf unless the leaf itself is repeated.
  const deepest = repeated[leaf] ? leaf : leaf - 1
  const items = values as ArrayLike<ParquetValue>

  if (leaf === 1 && !repeated[1] && !repetitions) {
    // A page without nulls that starts the chunk's rows keeps its values as
    // they are: a packed array stays packed instead of becoming a list.
    if (output.length === 0 && values.length === entries && allAt(definitions, maxDefinition)) return values
    return assembleFlatOptional(output, definitions, entries, maxDefinition, items)
  }

  const stack: ParquetValue[][] = [output]
  let open = output
  let position = 0
  let definition = 0
  let repetition = 0
  let next = 0

  const firstRepetition = repetitions ? repetitions[0]! : 0
  if (firstRepetition !== 0) {
    // The page begins inside the last row of an earlier page: reopen its lists.
    if (output.length === 0) {
      throw new Error(`parquet page begins inside a row (repetition level ${firstRepetition}) but no row precedes it`)
    }
    while (repetition < firstRepetition && position < deepest) {
      position++
      if (!required[position]) {
        const last = open[open.length - 1]
        if (!Array.isArray(last)) {
          throw new Error(`parquet page continues a row that has no list at repetition level ${repetition + 1}`)
        }
        open = last
        stack.push(open)
        definition++
      }
      if (repeated[position]) repetition++
    }
  }

  for (let i = 0; i < entries; i++) {
    const d = definitions ? definitions[i]! : maxDefinition
    // Without repetition levels nothing counts as below, so every entry starts at the root.
    const r = repetitions ? repetitions[i]! : Infinity
    if (d > maxDefinition || (repetitions && r > maxRepetition)) {
      throw new Error(
        `parquet level out of range at entry ${i}: definition ${d} (max ${maxDefinition}), repetition ${r} (max ${maxRepetition})`,
      )
    }
    // Ascend to the node at which this entry repeats (the root for a new row).
    while (position > 0 && (r < repetition || !repeated[position])) {
      if (!required[position]) {
        stack.pop()
        open = stack[stack.length - 1]!
        definition--
      }
      if (repeated[position]) repetition--
      position--
    }
    // Descend through the nodes this entry defines, opening their lists.
    while (position < deepest && (definition < d || required[position + 1])) {
      position++
      if (!required[position]) {
        const list: ParquetValue[] = []
        open.push(list)
        stack.push(list)
        open = list
        definition++
      }
      if (repeated[position]) repetition++
    }
    if (d === maxDefinition) {
      if (next >= items.length) {
        throw new Error(`parquet page levels need more than its ${items.length} values`)
      }
      open.push(items[next++])
    } else if (position === leaf - 1) {
      open.push(null)
    } else {
      open.push([])
    }
  }
  return output
}

/**
 * An optional leaf under the root: one value or null per entry. Sized once and
 * filled by index, which is several times faster than pushing per entry.
 */
function assembleFlatOptional(
  output: ParquetValue[],
  definitions: ArrayLike<number> | undefined,
  entries: number,
  maxDefinition: number,
  items: ArrayLike<ParquetValue>,
): ParquetValue[] {
  const start = output.length
  output.length = start + entries
  let next = 0
  for (let i = 0; i < entries; i++) {
    const d = definitions ? definitions[i]! : maxDefinition
    if (d === maxDefinition) {
      if (next >= items.length) {
        output.length = start + i
        throw new Error(`parquet page levels need more than its ${items.length} values`)
      }
      output[start + i] = items[next++]
    } else if (d < maxDefinition) {
      output[start + i] = null
    } else {
      output.length = start + i
      throw new Error(`parquet level out of range at entry ${i}: definition ${d} (max ${maxDefinition})`)
    }
  }
  return output
}

function allAt(levels: ArrayLike<number> | undefined, level: number): boolean {
  if (!levels) return true
  for (let i = 0; i < levels.length; i++) if (levels[i] !== level) return false
  return true
}
