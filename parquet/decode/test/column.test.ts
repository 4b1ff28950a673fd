import { describe, expect, it } from 'vitest'
import { standardParsers } from '../../parsers'
import { resolveSchemaPath } from '../../schema'
import type { CompressionCodec, DecodedArray, SchemaElement } from '../../types'
import { decodeColumnChunk } from '../column'
import type { ColumnDecodeContext, PageEvent } from '../column'
import { chunkCursor, dataPageV1, dataPageV2, dictionaryPage, int32s, rleRun, thriftStruct, withLength } from './pageWriter'

// root: r (required INT32), o (optional INT32), s (optional UTF8), bool (required BOOLEAN),
// t (required BYTE_ARRAY), l (optional LIST of optional INT32: def 3, rep 1)
const schema: SchemaElement[] = [
  { name: 'root', num_children: 6 },
  { name: 'r', type: 'INT32', repetition_type: 'REQUIRED' },
  { name: 'o', type: 'INT32', repetition_type: 'OPTIONAL' },
  { name: 's', type: 'BYTE_ARRAY', repetition_type: 'OPTIONAL', converted_type: 'UTF8' },
  { name: 'bool', type: 'BOOLEAN', repetition_type: 'REQUIRED' },
  { name: 't', type: 'BYTE_ARRAY', repetition_type: 'REQUIRED' },
  { name: 'l', repetition_type: 'OPTIONAL', converted_type: 'LIST', num_children: 1 },
  { name: 'list', repetition_type: 'REPEATED', num_children: 1 },
  { name: 'element', type: 'INT32', repetition_type: 'OPTIONAL' },
]

function contextFor(path: string[], codec: CompressionCodec = 'UNCOMPRESSED', extra: Partial<ColumnDecodeContext> = {}): ColumnDecodeContext {
  const schemaPath = resolveSchemaPath(schema, path)
  const element = schemaPath[schemaPath.length - 1]!.element
  return { pathInSchema: path, type: element.type, element, schemaPath, codec, parsers: standardParsers, ...extra }
}

const text = (s: string) => [...int32s(s.length), ...new TextEncoder().encode(s)]
const whole = { groupStart: 0, selectStart: 0, selectEnd: Infinity }
const plain = (data: DecodedArray[]) => data.map(a => Array.from(a as ArrayLike<unknown>))

/** A required INT32 page of the given values. */
const requiredPage = (...values: number[]) => dataPageV1({ numValues: values.length, body: int32s(...values) })
/** An optional INT32 page; null entries are missing values (definition level 0). */
function optionalPage(...values: (number | null)[]): number[] {
  const levels = values.flatMap(v => rleRun(1, v === null ? 0 : 1))
  return dataPageV1({ numValues: values.length, body: [...withLength(levels), ...int32s(...values.filter(v => v !== null) as number[])] })
}

describe('decodeColumnChunk', () => {
  it('reads dictionary pages by lookup and fallback plain pages directly, in order', () => {
    const bytes = [
      ...dictionaryPage(2, [...text('a'), ...text('b')]),
      // indices 1, 1, 0 at bit width 1, every value present
      ...dataPageV1({ numValues: 3, encoding: 'RLE_DICTIONARY', body: [...withLength(rleRun(3, 1)), 1, ...rleRun(2, 1), ...rleRun(1, 0)] }),
      // a writer's fallback: c, then a null
      ...dataPageV1({ numValues: 2, body: [...withLength([...rleRun(1, 1), ...rleRun(1, 0)]), ...text('c')] }),
    ]
    const chunk = decodeColumnChunk(chunkCursor(bytes), whole, contextFor(['s']))
    expect(chunk).toEqual({ data: [['b', 'b', 'a', 'c', null]], skipped: 0 })
  })

  it('skips pages of a flat column wholly before the window', () => {
    const bytes = [...requiredPage(1, 2), ...requiredPage(3, 4), ...requiredPage(5, 6)]
    const chunk = decodeColumnChunk(chunkCursor(bytes), { groupStart: 0, selectStart: 5, selectEnd: 6 }, contextFor(['r']))
    expect(chunk.skipped).toBe(4)
    expect(plain(chunk.data)).toEqual([[5, 6]])
    expect(chunk.data[0]).toBeInstanceOf(Int32Array)
  })

  it('still decodes a page that ends exactly where the window begins', () => {
    const bytes = [...requiredPage(1, 2), ...requiredPage(3, 4), ...requiredPage(5, 6)]
    const chunk = decodeColumnChunk(chunkCursor(bytes), { groupStart: 0, selectStart: 2, selectEnd: 3 }, contextFor(['r']))
    expect(chunk.skipped).toBe(0)
    expect(plain(chunk.data)).toEqual([[1, 2], [3, 4]])
  })

  it('stops after the page that reaches the window end, leaving the rest unread', () => {
    const bytes = [...requiredPage(1, 2), ...requiredPage(3, 4), 0xff, 0xff, 0xff, 0xff]
    const chunk = decodeColumnChunk(chunkCursor(bytes), { groupStart: 0, selectStart: 0, selectEnd: 3 }, contextFor(['r']))
    expect(plain(chunk.data)).toEqual([[1, 2], [3, 4]])
  })

  it('reports each array of a required column, and one grown array of an optional column', () => {
    const events: PageEvent[] = []
    const required = decodeColumnChunk(chunkCursor([...requiredPage(1, 2), ...requiredPage(3), ...requiredPage(4, 5, 6)]),
      { ...whole, groupStart: 100 }, contextFor(['r']), e => events.push(e))
    expect(required.data).toHaveLength(3)
    expect(events.map(e => [e.pathInSchema, e.rowStart, e.rowEnd, Array.from(e.columnData as Int32Array)])).toEqual([
      [['r'], 100, 102, [1, 2]], [['r'], 102, 103, [3]], [['r'], 103, 106, [4, 5, 6]],
    ])
    events.length = 0
    const optional = decodeColumnChunk(chunkCursor([...optionalPage(1, null), ...optionalPage(3), ...optionalPage(null, 5)]),
      { ...whole, groupStart: 100 }, contextFor(['o']), e => events.push(e))
    expect(optional.data).toEqual([[1, null, 3, null, 5]])
    expect(events.map(e => [e.rowStart, e.rowEnd, e.columnData])).toEqual([[100, 105, [1, null, 3, null, 5]]])
  })

  it('reads an optional page without nulls as one value per row, still packed; a later page with nulls as a list', () => {
    const full = dataPageV1({ numValues: 3, body: [...withLength(rleRun(3, 1)), ...int32s(7, 8, 9)] })
    // levels 1, 0: one bit-packed group (0b01)
    const withNull = dataPageV1({ numValues: 2, body: [...withLength([0x03, 0x01]), ...int32s(4)] })
    const { data } = decodeColumnChunk(chunkCursor([...full, ...withNull]), whole, contextFor(['o']))
    expect(data).toEqual([new Int32Array([7, 8, 9]), [4, null]])
  })

  it('gives every row dictionary entry 0 at bit width 0', () => {
    const bytes = [...dictionaryPage(2, [...text('x'), ...text('y')]), ...dataPageV1({ numValues: 3, encoding: 'PLAIN_DICTIONARY', body: [0] })]
    expect(decodeColumnChunk(chunkCursor(bytes), whole, contextFor(['t'])).data).toEqual([['x', 'x', 'x']])
  })

  it('reads RLE booleans of a version-1 page behind their length prefix', () => {
    // length 2, then one RLE run: 3 copies of 1
    const bytes = dataPageV1({ numValues: 3, encoding: 'RLE', body: [2, 0, 0, 0, 0x06, 0x01] })
    expect(decodeColumnChunk(chunkCursor(bytes), whole, contextFor(['bool'])).data).toEqual([[true, true, true]])
  })

  it('uses the stored values of a version-2 page that is not compressed, in a Snappy chunk', () => {
    const bytes = dataPageV2({ numValues: 2, numRows: 2, values: int32s(-1, 2), isCompressed: false })
    expect(plain(decodeColumnChunk(chunkCursor(bytes), whole, contextFor(['r'], 'SNAPPY')).data)).toEqual([[-1, 2]])
  })

  it('decompresses the value section of a version-2 page, not its levels', () => {
    // definition levels 1, 0, 1 (bit width 1) stored plain; values Snappy: preamble 8, literal of 8
    const bytes = dataPageV2({
      numValues: 3, numNulls: 1, numRows: 3, definition: [...rleRun(1, 1), ...rleRun(1, 0), ...rleRun(1, 1)],
      values: int32s(4, 5), storedValues: [8, 7 << 2, ...int32s(4, 5)],
    })
    expect(decodeColumnChunk(chunkCursor(bytes), whole, contextFor(['o'], 'SNAPPY')).data).toEqual([[4, null, 5]])
  })

  // Two rows per page: [[1, 2], [3]], then [[4], null list], then [[], [null]]
  const listPages = [
    dataPageV2({ numValues: 3, numRows: 2, repetition: [...rleRun(1, 0), ...rleRun(1, 1), ...rleRun(1, 0)], definition: rleRun(3, 3), values: int32s(1, 2, 3) }),
    dataPageV2({ numValues: 2, numNulls: 1, numRows: 2, repetition: rleRun(2, 0), definition: [...rleRun(1, 3), ...rleRun(1, 0)], values: int32s(4) }),
    dataPageV2({ numValues: 2, numNulls: 2, numRows: 2, repetition: rleRun(2, 0), definition: [...rleRun(1, 1), ...rleRun(1, 2)], values: [] }),
  ]

  it('skips version-2 pages of a nested column by their row counts', () => {
    const all = decodeColumnChunk(chunkCursor(listPages.flat()), whole, contextFor(['l', 'list', 'element']))
    expect(all).toEqual({ data: [[[[1, 2]], [[3]], [[4]], [], [[]], [[null]]]], skipped: 0 })
    const late = decodeColumnChunk(chunkCursor(listPages.flat()), { groupStart: 0, selectStart: 5, selectEnd: 6 }, contextFor(['l', 'list', 'element']))
    expect(late).toEqual({ data: [[[[]], [[null]]]], skipped: 4 })
  })

  it('continues a row across version-1 pages of a nested column', () => {
    const page = (rep: number[], values: number[]) => dataPageV1({
      numValues: rep.length,
      body: [...withLength(rep.flatMap(r => rleRun(1, r))), ...withLength(rleRun(rep.length, 3)), ...int32s(...values)],
    })
    const bytes = [...page([0, 1], [1, 2]), ...page([1, 0], [3, 4])]
    expect(decodeColumnChunk(chunkCursor(bytes), whole, contextFor(['l', 'list', 'element'])).data).toEqual([[[[1, 2, 3]], [[4]]]])
  })
})

describe('decodeColumnChunk on bad input', () => {
  const dictionary = dictionaryPage(2, [...text('a'), ...text('b')])
  const header = (fields: Parameters<typeof thriftStruct>[0]) => thriftStruct(fields)

  it.each<[string, number[], ColumnDecodeContext, string | RegExp]>([
    ['a dictionary index out of range',
      [...dictionary, ...dataPageV1({ numValues: 2, encoding: 'RLE_DICTIONARY', body: [3, ...rleRun(1, 0), ...rleRun(1, 5)] })],
      contextFor(['t']), 'parquet dictionary index 5 out of range, dictionary has 2 entries'],
    ['dictionary indices without a dictionary page',
      dataPageV1({ numValues: 1, encoding: 'RLE_DICTIONARY', body: [1, ...rleRun(1, 0)] }),
      contextFor(['t']), 'parquet RLE_DICTIONARY page without a dictionary page'],
    ['dictionary indices cut off before their bit width',
      [...dictionary, ...dataPageV1({ numValues: 2, encoding: 'RLE_DICTIONARY', body: [] })],
      contextFor(['t']), 'parquet dictionary indices missing: page ends at offset 0'],
    ['a page running past the chunk',
      [...header([[1, 0], [2, 100], [3, 100], [5, [[1, 1], [2, 0]]]]), ...int32s(1, 2)],
      contextFor(['r']), /parquet page of 100 bytes at offset \d+ exceeds the 8 bytes left in the column chunk/],
    ['a level section longer than the page',
      dataPageV1({ numValues: 2, body: [50, 0, 0, 0, ...rleRun(2, 1)] }),
      contextFor(['o']), /parquet hybrid length 50/],
    ['values cut short',
      dataPageV1({ numValues: 3, body: int32s(1, 2) }),
      contextFor(['r']), /parquet 3 INT32 values needs 12 bytes/],
    ['a page claiming more values than its chunk',
      dataPageV1({ numValues: 2 ** 30, body: [] }),
      contextFor(['o'], 'UNCOMPRESSED', { numValues: 3 }), "parquet page of 1073741824 values exceeds the column chunk's 3 values"],
    ['a data page without its header',
      [...header([[1, 0], [2, 0], [3, 0]])], contextFor(['r']), 'parquet data page header is undefined'],
    ['a version-2 page without its header',
      [...header([[1, 3], [2, 0], [3, 0]])], contextFor(['r']), 'parquet data page header v2 is undefined'],
    ['a dictionary page without its header',
      [...header([[1, 2], [2, 0], [3, 0]])], contextFor(['r']), 'parquet dictionary page header is undefined'],
    ['an index page', [...header([[1, 1], [2, 0], [3, 0]])], contextFor(['r']), 'parquet unsupported page type: INDEX_PAGE'],
    ['a page type outside the table', [...header([[1, 9], [2, 0], [3, 0]])], contextFor(['r']), 'parquet unsupported page type: undefined'],
    ['DELTA_BYTE_ARRAY on a version-1 page with its prefix lengths cut off',
      dataPageV1({ numValues: 1, encoding: 'DELTA_BYTE_ARRAY', body: [0] }), contextFor(['t']), /varint runs past end of buffer/],
    ['an encoding without a decoder',
      [...header([[1, 0], [2, 1], [3, 1], [5, [[1, 1], [2, 1]]]]), 0], contextFor(['r']), 'parquet unsupported encoding: GROUP_VAR_INT'],
    ['a codec without a decoder', requiredPage(1), contextFor(['r'], 'GZIP'), 'parquet unsupported compression codec: GZIP'],
    ['stored and uncompressed sizes that differ',
      dataPageV1({ numValues: 1, body: int32s(1), uncompressed: 5 }), contextFor(['r']), 'parquet decompressed page length 4 does not match header 5'],
    ['Snappy garbage', dataPageV1({ numValues: 1, body: int32s(1), compressed: [4, 0xf0] }), contextFor(['r'], 'SNAPPY'), /snappy|missing eof marker/],
    ['version-2 levels longer than the page',
      [...header([[1, 3], [2, 4], [3, 4], [8, [[1, 1], [2, 0], [3, 1], [4, 0], [5, 9], [6, 0]]]]), 1, 2, 3, 4],
      contextFor(['o']), 'parquet page v2 levels of 9 bytes exceed the page body of 4 bytes'],
    ['a first page that continues a row',
      dataPageV1({ numValues: 1, body: [...withLength(rleRun(1, 1)), ...withLength(rleRun(1, 3)), ...int32s(1)] }),
      contextFor(['l', 'list', 'element']), /parquet page begins inside a row/],
  ])('fails on %s', (_, bytes, context, message) => {
    expect(() => decodeColumnChunk(chunkCursor(bytes), whole, context)).toThrow(message)
  })
})
