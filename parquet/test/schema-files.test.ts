// Schemas of real files from other writers, as DuckDB lists them: the tree's
// leaf order must be the column chunk order DuckDB reports, and the levels and
// layouts of the nested ones must come out as the files mean them.
import { DuckDBInstance, type DuckDBConnection } from '@duckdb/node-api'
import { readdirSync } from 'node:fs'
import { join } from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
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
import type { SchemaElement } from '../types'
import { PARQUET_TESTING_DATA } from './parquetTestingDir'

const DATA = PARQUET_TESTING_DATA

let instance: DuckDBInstance
let connection: DuckDBConnection

beforeAll(async () => {
  instance = await DuckDBInstance.create(':memory:')
  connection = await instance.connect()
})

afterAll(() => {
  connection.closeSync()
  instance.closeSync()
})

const quoted = (path: string) => `'${path.replaceAll("'", "''")}'`

async function schemaOf(file: string): Promise<SchemaElement[]> {
  const reader = await connection.runAndReadAll(
    `select name, type, repetition_type, num_children, converted_type from parquet_schema(${quoted(file)})`,
  )
  return reader.getRowObjectsJS().map((row) => {
    const element: SchemaElement = { name: row.name as string }
    if (row.type != null) element.type = row.type as SchemaElement['type']
    if (row.repetition_type != null) element.repetition_type = row.repetition_type as SchemaElement['repetition_type']
    if (row.num_children != null) element.num_children = Number(row.num_children)
    if (row.converted_type != null) element.converted_type = row.converted_type as SchemaElement['converted_type']
    return element
  })
}

/** Column chunk paths of the first row group, in chunk order. */
async function chunkPathsOf(file: string): Promise<string[]> {
  const reader = await connection.runAndReadAll(
    `select path_in_schema from parquet_metadata(${quoted(file)}) where row_group_id = 0 order by column_id`,
  )
  return reader.getRowObjectsJS().map((row) => (row.path_in_schema as string).split(', ').join('.'))
}

describe('schemas of real files', () => {
  it('lists leaves in column chunk order for every file DuckDB can read', async () => {
    let checked = 0
    for (const name of readdirSync(DATA).filter((f) => f.endsWith('.parquet'))) {
      const file = join(DATA, name)
      let schema: SchemaElement[]
      let chunks: string[]
      try {
        schema = await schemaOf(file)
        chunks = await chunkPathsOf(file)
      } catch {
        continue // files DuckDB itself refuses
      }
      if (chunks.length === 0) continue
      const root = schemaTreeOf({ schema })
      expect(root.count, name).toBe(schema.length)
      expect(leafColumnPaths(root), name).toEqual(chunks)
      for (const path of chunks) {
        const nodes = resolveSchemaPath(schema, path.split('.'))
        expect(nodes.at(-1)!.children, `${name} ${path}`).toEqual([])
      }
      checked++
    }
    expect(checked).toBeGreaterThan(50)
  })

  it.each([
    // file, column path, definition, repetition, flat, top-level list, top-level map
    ['list_columns', 'int64_list.list.item', 3, 1, false, true, false],
    ['nested_lists.snappy', 'a.list.element.list.element.list.element', 7, 3, false, true, false],
    ['nested_lists.snappy', 'b', 0, 0, true, false, false],
    // two-level list whose repeated group is itself marked LIST
    ['old_list_structure', 'a.array.array', 2, 2, false, true, false],
    ['nested_maps.snappy', 'a.key_value.value.key_value.value', 4, 2, false, false, true],
    ['nested_maps.snappy', 'c', 0, 0, true, false, false],
    ['incorrect_map_schema', 'my_map.key_value.value', 3, 1, false, false, true],
    ['repeated_no_annotation', 'phoneNumbers.phone.kind', 3, 1, false, false, false],
    ['repeated_primitive_no_list', 'Int32_list', 1, 1, false, false, false],
    ['repeated_primitive_no_list', 'group_of_lists.String_list_in_group', 1, 1, false, false, false],
  ] as const)('%s %s: def %i rep %i flat %s list %s map %s', async (file, path, def, rep, flat, list, map) => {
    const schema = await schemaOf(join(DATA, `${file}.parquet`))
    const nodes = resolveSchemaPath(schema, path.split('.'))
    expect(maxDefinitionLevel(nodes)).toBe(def)
    expect(maxRepetitionLevel(nodes)).toBe(rep)
    expect(isFlatLeafPath(nodes)).toBe(flat)
    expect(isListNode(nodes[1])).toBe(list)
    expect(isMapNode(nodes[1])).toBe(map)
  })
})
