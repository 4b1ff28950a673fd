import { describe, expect, it } from 'vitest'
import { parquetPlan } from '../plan'
import type { ColumnChunk, FileMetaData, RowGroup, SchemaElement, Statistics } from '../types'

const MiB = 1 << 20
const range = (startByte: number, endByte: number) => ({ startByte, endByte })

// root(x: INT32, y: INT32, a: group(b: INT32), z: INT32), leaves x, y, a.b, z
const schema: SchemaElement[] = [
  { name: 'root', num_children: 4 },
  { name: 'x', type: 'INT32', repetition_type: 'OPTIONAL' },
  { name: 'y', type: 'INT32', repetition_type: 'OPTIONAL' },
  { name: 'a', repetition_type: 'OPTIONAL', num_children: 1 },
  { name: 'b', type: 'INT32', repetition_type: 'OPTIONAL' },
  { name: 'z', type: 'INT32', repetition_type: 'OPTIONAL' },
]
const paths = [['x'], ['y'], ['a', 'b'], ['z']]

function chunk(path: string[], start: number, size: number, extra: Partial<ColumnChunk> = {}, statistics?: Statistics): ColumnChunk {
  return {
    meta_data: {
      type: 'INT32', path_in_schema: path, codec: 'UNCOMPRESSED', num_values: 100n,
      data_page_offset: BigInt(start), total_compressed_size: BigInt(size), statistics,
    },
    ...extra,
  }
}

/** Row groups of the given row counts, each with four adjacent chunks of `size` bytes. */
function file(rowCounts: number[], size = 1000): FileMetaData {
  let offset = 4
  const row_groups: RowGroup[] = rowCounts.map(rows => ({
    num_rows: BigInt(rows),
    columns: paths.map(path => {
      const c = chunk(path, offset, size)
      offset += size
      return c
    }),
  }))
  return { schema: schema.map(e => ({ ...e })), row_groups, num_rows: BigInt(rowCounts.reduce((a, b) => a + b, 0)), metadata_length: 0 }
}

describe('parquetPlan row selection', () => {
  it.each([
    // rowStart, rowEnd, expected [groupStart, selectStart, selectEnd] per selected group, plan rowEnd
    [undefined, undefined, [[0, 0, 100], [100, 0, 100], [200, 0, 100]], 300],
    [150, 160, [[100, 50, 60]], 160],
    [100, undefined, [[100, 0, 100], [200, 0, 100]], 300],
    [0, 1000, [[0, 0, 100], [100, 0, 100], [200, 0, 100]], 1000],
    [99, 101, [[0, 99, 100], [100, 0, 1]], 101],
    [300, undefined, [], 300],
    [150, 150, [[100, 50, 50]], 150],
  ])('window %s..%s', (rowStart, rowEnd, expected, planEnd) => {
    const plan = parquetPlan({ metadata: file([100, 100, 100]), rowStart, rowEnd })
    expect(plan.groups.map(g => [g.groupStart, g.selectStart, g.selectEnd])).toEqual(expected)
    expect(plan.rowEnd).toBe(planEnd)
    expect(plan.rowStart).toBe(rowStart ?? 0)
  })

  it('never selects an empty row group, but counts past it', () => {
    const plan = parquetPlan({ metadata: file([100, 0, 100]) })
    expect(plan.groups.map(g => [g.groupStart, g.groupRows])).toEqual([[0, 100], [100, 100]])
    expect(plan.rowEnd).toBe(200)
  })

  it('fails without metadata, and on chunks in other files or without metadata', () => {
    expect(() => parquetPlan({})).toThrow('parquetPlan requires metadata')
    const elsewhere = file([10])
    elsewhere.row_groups[0]!.columns[3]!.file_path = 'other.parquet'
    // checked even for a chunk the caller didn't ask for
    expect(() => parquetPlan({ metadata: elsewhere, columns: ['x'] })).toThrow('parquet file_path not supported')
    const bare = file([10])
    delete bare.row_groups[0]!.columns[1]!.meta_data
    expect(() => parquetPlan({ metadata: bare })).toThrow('parquet column metadata is undefined')
  })

  it('fails on a window that is not whole rows, and takes a negative start as the first row', () => {
    expect(() => parquetPlan({ metadata: file([100]), rowStart: 1650.0000000000002 })).toThrow('parquet rowStart must be a whole number of rows, got 1650.0000000000002')
    expect(() => parquetPlan({ metadata: file([100]), rowStart: NaN })).toThrow('parquet rowStart must be a whole number of rows, got NaN')
    expect(() => parquetPlan({ metadata: file([100]), rowEnd: 10.5 })).toThrow('parquet rowEnd must be a whole number of rows, got 10.5')
    expect(parquetPlan({ metadata: file([100]), rowStart: -5, rowEnd: 10 }).groups.map(g => [g.selectStart, g.selectEnd])).toEqual([[0, 10]])
  })

  it('fails on a chunk whose size would make a reversed range', () => {
    const forged = file([10])
    forged.row_groups[0]!.columns[0]!.meta_data!.total_compressed_size = -5n
    expect(() => parquetPlan({ metadata: forged })).toThrow('parquet column chunk byte range 4 to -1 is invalid')
  })
})

describe('parquetPlan fetches', () => {
  it.each([
    ['all columns merge up to 2 MiB from the range start', undefined, [range(4, 4 + 2 * MiB), range(4 + 2 * MiB, 4 + 4 * MiB)]],
    ['named columns fetch one range each', ['x', 'y', 'a', 'z'], [0, 1, 2, 3].map(i => range(4 + i * MiB, 4 + (i + 1) * MiB))],
    ['a group name selects its leaves', ['a'], [range(4 + 2 * MiB, 4 + 3 * MiB)]],
    ['no columns fetch nothing', [], []],
  ])('%s', (_, columns, fetches) => {
    const plan = parquetPlan({ metadata: file([10], MiB), columns })
    expect(plan.fetches).toEqual(fetches)
    expect(plan.groups).toHaveLength(1)
  })

  it('merges small chunks of a row group into one range, never across row groups', () => {
    const plan = parquetPlan({ metadata: file([10, 10], 100) })
    expect(plan.fetches).toEqual([range(4, 404), range(404, 804)])
  })

  it('fetches the gap between chunks it merges, and covers chunks out of file order', () => {
    const metadata = file([10], 100)
    metadata.row_groups[0]!.columns[1] = chunk(['y'], 1000, 100) // x 4..104, y 1000..1100, a.b 204..304, z 304..404
    expect(parquetPlan({ metadata }).fetches).toEqual([range(4, 1100)])
  })

  it('starts a new range for a chunk that lies before the merged one', () => {
    const metadata = file([10], 100)
    const columns = metadata.row_groups[0]!.columns
    columns[0] = chunk(['x'], 5000, 100)
    const { fetches } = parquetPlan({ metadata })
    expect(fetches).toEqual([range(5000, 5100), range(104, 404)])
    for (const f of fetches) expect(f.endByte).toBeGreaterThanOrEqual(f.startByte)
  })

  it('plans from the dictionary page when there is one, from the data page when its offset is 0', () => {
    const metadata = file([10], 100)
    const [x, y] = metadata.row_groups[0]!.columns
    x!.meta_data!.dictionary_page_offset = 4n
    x!.meta_data!.data_page_offset = 40n
    y!.meta_data!.dictionary_page_offset = 0n
    const plan = parquetPlan({ metadata, columns: ['x', 'y'] })
    expect(plan.fetches).toEqual([range(4, 104), range(104, 204)])
  })
})

describe('parquetPlan offset index', () => {
  function indexed(): FileMetaData {
    const metadata = file([10, 10], 100)
    metadata.row_groups.forEach((group, g) => group.columns.forEach((c, i) => {
      c.offset_index_offset = BigInt(10000 + g * 100 + i * 10)
      c.offset_index_length = 10
    }))
    return metadata
  }

  it('fetches only offset indexes, after the data ranges, and keeps the chunk bounds', () => {
    const metadata = indexed()
    metadata.row_groups[1]!.columns[0]!.offset_index_length = 0 // planned whole
    const plan = parquetPlan({ metadata, columns: ['x', 'y'], useOffsetIndex: true })
    expect(plan.fetches).toEqual([
      range(404, 504),
      range(10000, 10010), range(10010, 10020), range(10110, 10120),
    ])
    expect(plan.groups[0]!.chunks[0]).toEqual({
      columnMetadata: metadata.row_groups[0]!.columns[0]!.meta_data,
      offsetIndex: range(10000, 10010),
      bounds: range(4, 104),
    })
    expect(plan.groups[1]!.chunks[0]!.range).toEqual(range(404, 504))
  })

  it('ignores offset indexes unless asked', () => {
    const plan = parquetPlan({ metadata: indexed(), columns: ['x'] })
    expect(plan.fetches).toEqual([range(4, 104), range(404, 504)])
    expect(plan.groups[0]!.chunks[0]!.offsetIndex).toBeUndefined()
  })
})

describe('parquetPlan statistics pruning', () => {
  function withStats(stats: (Statistics | undefined)[]): FileMetaData {
    const metadata = file(stats.map(() => 10))
    metadata.row_groups.forEach((group, i) => { group.columns[0]!.meta_data!.statistics = stats[i] })
    return metadata
  }

  it.each([
    ['$gt 10 with max 10 is excluded', { x: { $gt: 10 } }, { min: 0, max: 10 }, 0],
    ['$gt 10 with max 11 is kept', { x: { $gt: 10 } }, { min: 0, max: 11 }, 1],
    ['absent statistics keep the group', { x: { $gt: 10 } }, undefined, 1],
    ['min_value/max_value win over min/max', { x: { $lt: 5 } }, { min: 0, max: 9, min_value: 5, max_value: 9 }, 0],
    ['$or with one excluding member is kept', { $or: [{ x: { $gt: 10 } }, { x: { $lt: 5 } }] }, { min: 0, max: 10 }, 1],
    ['$and with one excluding member is excluded', { $and: [{ x: { $gt: 10 } }, { x: { $lt: 5 } }] }, { min: 0, max: 10 }, 0],
    ['an empty $or excludes', { $or: [] }, { min: 0, max: 10 }, 0],
    ['an empty $and keeps', { $and: [] }, { min: 0, max: 10 }, 1],
    ['$nor never excludes', { $nor: [{ x: { $gt: 0 } }] }, { min: 0, max: 10 }, 1],
    ['$ne 5 with min = max = 5 is excluded', { x: { $ne: 5 } }, { min: 5, max: 5, null_count: 0n }, 0],
    ['$ne 5 with min 5, max 6 is kept', { x: { $ne: 5 } }, { min: 5, max: 6 }, 1],
    ['$ne 5 is kept when nulls could match', { x: { $ne: 5 } }, { min: 5, max: 5, null_count: 3n }, 1],
    ['$eq outside the bounds is excluded', { x: { $eq: 11 } }, { min: 0, max: 10 }, 0],
    ['$in all outside is excluded', { x: { $in: [-1, 11] } }, { min: 0, max: 10 }, 0],
    ['$in with one inside is kept', { x: { $in: [-1, 3] } }, { min: 0, max: 10 }, 1],
    ['$nin of the only value is excluded', { x: { $nin: [7, 8] } }, { min: 7, max: 7 }, 0],
    ['a plain value never excludes', { x: 99 }, { min: 0, max: 10 }, 1],
    ['$not never excludes', { x: { $not: { $lt: 100 } } }, { min: 0, max: 10 }, 1],
    ['64-bit bounds compare with numbers', { x: { $gte: 11 } }, { min: 0n, max: 10n }, 0],
    ['a path that is no leaf is passed over', { a: { $gt: 10 } }, { min: 0, max: 10 }, 1],
  ])('%s', (_, filter, stats, groups) => {
    expect(parquetPlan({ metadata: withStats([stats]), filter }).groups).toHaveLength(groups)
  })

  it('prunes by a nested leaf path and fetches nothing for excluded groups', () => {
    const metadata = file([10, 10])
    metadata.row_groups[0]!.columns[2]!.meta_data!.statistics = { min: 0, max: 3 }
    metadata.row_groups[1]!.columns[2]!.meta_data!.statistics = { min: 4, max: 9 }
    const plan = parquetPlan({ metadata, filter: { 'a.b': { $gt: 3 } } })
    expect(plan.groups.map(g => g.groupStart)).toEqual([10])
    expect(plan.fetches).toEqual([{ startByte: 4004, endByte: 8004 }])
  })

  it('does not prune integer decimals or unsigned integers, whose bounds are raw', () => {
    const decimal = withStats([{ min: 500, max: 900 }]) // 5.00 .. 9.00
    decimal.schema[1] = { ...decimal.schema[1]!, converted_type: 'DECIMAL', scale: 2, precision: 5 }
    expect(parquetPlan({ metadata: decimal, filter: { x: { $lt: 10 } } }).groups).toHaveLength(1)
    const unsigned = withStats([{ min: -1, max: -1 }]) // 4294967295
    unsigned.schema[1] = { ...unsigned.schema[1]!, converted_type: 'UINT_32' }
    expect(parquetPlan({ metadata: unsigned, filter: { x: { $gt: 0 } } }).groups).toHaveLength(1)
  })

  it('compares date-time bounds with date-times and numbers', () => {
    const metadata = withStats([{ min: new Date(1000), max: new Date(2000) }])
    expect(parquetPlan({ metadata, filter: { x: { $gt: new Date(2000) } } }).groups).toHaveLength(0)
    expect(parquetPlan({ metadata, filter: { x: { $lt: 1500 } } }).groups).toHaveLength(1)
  })
})
