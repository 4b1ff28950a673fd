import { describe, expect, it } from 'vitest'
import { assembleRowGroup } from '../assemble'
import { schemaTreeOf } from '../../schema'
import type { DecodedArray, DecodedChunk, PendingColumn, PendingRowGroup, SchemaElement } from '../../types'

// root: a (flat), s: OPTIONAL struct {x, y}, c (flat), v: VARIANT {metadata, value}
const schema: SchemaElement[] = [
  { name: 'root', num_children: 4 },
  { name: 'a', repetition_type: 'REQUIRED', type: 'INT32' },
  { name: 's', repetition_type: 'OPTIONAL', num_children: 2 },
  { name: 'x', repetition_type: 'OPTIONAL', type: 'INT32' },
  { name: 'y', repetition_type: 'OPTIONAL', type: 'INT32' },
  { name: 'c', repetition_type: 'OPTIONAL', type: 'INT32' },
  { name: 'v', repetition_type: 'OPTIONAL', logical_type: { type: 'VARIANT' }, num_children: 2 },
  { name: 'metadata', repetition_type: 'REQUIRED', type: 'BYTE_ARRAY' },
  { name: 'value', repetition_type: 'OPTIONAL', type: 'BYTE_ARRAY' },
]
const root = schemaTreeOf({ schema })

function column(path: string, data: DecodedArray[], skipped = 0): PendingColumn {
  return { pathInSchema: path.split('.'), data: Promise.resolve({ data, skipped }) }
}

function group(columns: PendingColumn[]): PendingRowGroup {
  return { groupStart: 100, groupRows: 3, asyncColumns: columns }
}

async function resolved(pending: PendingRowGroup): Promise<[string, DecodedChunk][]> {
  return Promise.all(pending.asyncColumns.map(async (c) => [c.pathInSchema.join('.'), await c.data] as [string, DecodedChunk]))
}

describe('assembleRowGroup', () => {
  it('replaces the leaves of each group by one column, in schema order, keeping flat columns as they are', async () => {
    const flatC = column('c', [[7, null, 9]])
    // leaf rows as assembleLevels gives them: s wrapper lists, pages of one chunk joined
    const pending = group([
      flatC,
      column('s.y', [[[1], [null]], [[]]]),
      column('s.x', [[[null], [2], []]]),
      column('a', [new Int32Array([1, 2, 3])]),
    ])
    const result = assembleRowGroup(pending, root)
    expect(result.groupStart).toBe(100)
    expect(result.groupRows).toBe(3)
    expect(result.asyncColumns[2]).toBe(flatC)
    expect(await resolved(result)).toEqual([
      ['a', { data: [new Int32Array([1, 2, 3])], skipped: 0 }],
      ['s', { data: [[{ x: null, y: 1 }, { x: 2, y: null }, undefined]], skipped: 0 }],
      ['c', { data: [[7, null, 9]], skipped: 0 }],
    ])
  })

  it('leaves out fields without columns', async () => {
    const result = assembleRowGroup(group([column('c', [[1]])]), root)
    expect(result.asyncColumns.map((c) => c.pathInSchema)).toEqual([['c']])
  })

  it("lines up a group's leaves that skipped different numbers of leading rows", async () => {
    // x skipped 2 rows (rows 2..4), y skipped 3 (rows 3..4): the group starts at row 3
    const pending = group([column('s.x', [[[20]], [[30], [40]]], 2), column('s.y', [[[31], [41]]], 3)])
    expect(await resolved(assembleRowGroup(pending, root))).toEqual([['s', { data: [[{ x: 30, y: 31 }, { x: 40, y: 41 }]], skipped: 3 }]])
  })

  it("decodes variant groups with the caller's parsers laid over the standard ones", async () => {
    const metadata = new Uint8Array([0x01, 0x00, 0x00])
    const date = new Uint8Array([0x2c, 0x02, 0x00, 0x00, 0x00]) // date primitive, 2 days
    const pending = group([column('v.metadata', [[[metadata]]]), column('v.value', [[[date]]])])
    const result = assembleRowGroup(pending, root, { dateFromDays: (days) => `day ${days}` })
    expect(await resolved(result)).toEqual([['v', { data: [['day 2']], skipped: 0 }]])
  })

  it('passes an assembly error to the group column only', async () => {
    const result = assembleRowGroup(group([column('s.x', [[[1], [2]]]), column('s.y', [[[1]]]), column('c', [[1]])]), root)
    await expect(result.asyncColumns[0]!.data).rejects.toThrow('parquet struct parsing error')
    await expect(result.asyncColumns[1]!.data).resolves.toEqual({ data: [[1]], skipped: 0 })
  })
})
