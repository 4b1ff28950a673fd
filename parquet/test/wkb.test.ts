import { describe, expect, it } from 'vitest'
import { decodeWkbGeometry, readWkbHeader } from '../wkb'
import type { ByteCursor } from '../types'

// Byte builders for the less interesting parts; headers are spelled out at
// each use so the byte order and raw type stay visible.
const LE = 1
const BE = 0
const u32 = (n: number, order: number) => {
  const b = new Uint8Array(4)
  new DataView(b.buffer).setUint32(0, n, order === LE)
  return [...b]
}
const f64s = (order: number, ...xs: number[]) =>
  xs.flatMap((x) => {
    const b = new Uint8Array(8)
    new DataView(b.buffer).setFloat64(0, x, order === LE)
    return [...b]
  })
/** A header: byte order, raw type, and a count for types 2 to 7. */
const head = (order: number, raw: number, count?: number) => [
  order,
  ...u32(raw, order),
  ...(count === undefined ? [] : u32(count, order)),
]

function cursorOf(bytes: number[]): ByteCursor {
  return { view: new DataView(new Uint8Array(bytes).buffer), offset: 0 }
}
const decode = (bytes: number[]) => decodeWkbGeometry(cursorOf(bytes))

describe('readWkbHeader', () => {
  it.each([
    // byte order, raw type, count bytes → header
    ['point 2D', [0x01, 0x01, 0x00, 0x00, 0x00], { littleEndian: true, type: 1, dim: 2, count: 0 }],
    ['point Z, big-endian', [0x00, 0x00, 0x00, 0x03, 0xe9], { littleEndian: false, type: 1, dim: 3, count: 0 }],
    ['byte order 7 reads big-endian', [0x07, 0x00, 0x00, 0x00, 0x01], { littleEndian: false, type: 1, dim: 2, count: 0 }],
    ['line M (2002), 3 points', head(LE, 2002, 3), { littleEndian: true, type: 2, dim: 3, count: 3 }],
    ['polygon ZM (3003)', head(BE, 3003, 2), { littleEndian: false, type: 3, dim: 4, count: 2 }],
    ['collection 7', head(LE, 7, 0), { littleEndian: true, type: 7, dim: 2, count: 0 }],
    // Any non-zero flag adds one; only flag 3 adds a second.
    ['flag 4 (4001) is three-dimensional', head(LE, 4001), { littleEndian: true, type: 1, dim: 3, count: 0 }],
    ['unknown type 17 reads no count', head(LE, 17), { littleEndian: true, type: 17, dim: 2, count: 0 }],
  ])('%s', (_name, bytes, header) => {
    const cursor = cursorOf(bytes)
    expect(readWkbHeader(cursor)).toEqual(header)
    expect(cursor.offset).toBe(bytes.length)
  })
})

describe('decodeWkbGeometry', () => {
  it('reads a big-endian Z point (byte order 0, raw type 1001) as three doubles', () => {
    const bytes = [
      0x00, //                                      big-endian
      0x00, 0x00, 0x03, 0xe9, //                    1001: Point Z
      0x3f, 0xf0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // 1.0
      0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // 2.0
      0x40, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // 3.0
    ]
    expect(decode(bytes)).toEqual({ type: 'Point', coordinates: [1, 2, 3] })
  })

  it.each([
    ['Point 2D', [...head(LE, 1), ...f64s(LE, 1.5, -2)], { type: 'Point', coordinates: [1.5, -2] }],
    ['Point M', [...head(LE, 2001), ...f64s(LE, 1, 2, 9)], { type: 'Point', coordinates: [1, 2, 9] }],
    ['Point ZM', [...head(BE, 3001), ...f64s(BE, 1, 2, 3, 4)], { type: 'Point', coordinates: [1, 2, 3, 4] }],
    [
      'LineString Z',
      [...head(LE, 1002, 2), ...f64s(LE, 0, 0, 1, 5, 5, 2)],
      { type: 'LineString', coordinates: [[0, 0, 1], [5, 5, 2]] },
    ],
    [
      'Polygon with a hole, big-endian',
      [
        ...head(BE, 3, 2),
        ...u32(4, BE), ...f64s(BE, 0, 0, 4, 0, 4, 4, 0, 0),
        ...u32(3, BE), ...f64s(BE, 1, 1, 2, 1, 1, 1),
      ],
      {
        type: 'Polygon',
        coordinates: [
          [[0, 0], [4, 0], [4, 4], [0, 0]],
          [[1, 1], [2, 1], [1, 1]],
        ],
      },
    ],
    [
      'MultiPoint whose members use the other byte order and their own dimension',
      [
        ...head(LE, 4, 2),
        ...head(BE, 1), ...f64s(BE, 1, 2),
        ...head(BE, 1001), ...f64s(BE, 3, 4, 5),
      ],
      { type: 'MultiPoint', coordinates: [[1, 2], [3, 4, 5]] },
    ],
    [
      'MultiLineString ZM with mixed member byte orders',
      [
        ...head(BE, 3005, 2),
        ...head(LE, 3002, 1), ...f64s(LE, 1, 2, 3, 4),
        ...head(BE, 3002, 2), ...f64s(BE, 5, 6, 7, 8, 9, 10, 11, 12),
      ],
      { type: 'MultiLineString', coordinates: [[[1, 2, 3, 4]], [[5, 6, 7, 8], [9, 10, 11, 12]]] },
    ],
    [
      'MultiPolygon with an empty polygon and a big-endian member',
      [
        ...head(LE, 6, 2),
        ...head(LE, 3, 0),
        ...head(BE, 3, 1), ...u32(2, BE), ...f64s(BE, 1, 1, 2, 2),
      ],
      { type: 'MultiPolygon', coordinates: [[], [[[1, 1], [2, 2]]]] },
    ],
    [
      'GeometryCollection holding a MultiPoint and a LineString',
      [
        ...head(LE, 7, 2),
        ...head(BE, 4, 1), ...head(LE, 1), ...f64s(LE, 7, 8),
        ...head(BE, 2, 1), ...f64s(BE, 9, 10),
      ],
      {
        type: 'GeometryCollection',
        geometries: [
          { type: 'MultiPoint', coordinates: [[7, 8]] },
          { type: 'LineString', coordinates: [[9, 10]] },
        ],
      },
    ],
    [
      'nested GeometryCollection Z',
      [...head(LE, 1007, 1), ...head(LE, 1007, 1), ...head(BE, 1001), ...f64s(BE, 1, 2, 3)],
      {
        type: 'GeometryCollection',
        geometries: [{ type: 'GeometryCollection', geometries: [{ type: 'Point', coordinates: [1, 2, 3] }] }],
      },
    ],
    // Member headers serve only for byte order, dimension and count.
    [
      'MultiPoint member whose type says 2 reads a count and then one position',
      [...head(LE, 4, 1), ...head(LE, 2, 99), ...f64s(LE, 1, 2)],
      { type: 'MultiPoint', coordinates: [[1, 2]] },
    ],
  ])('%s', (_name, bytes, geometry) => {
    expect(decode(bytes)).toEqual(geometry)
  })

  it('keeps an empty point (NaN coordinates) as stored', () => {
    expect(decode([...head(LE, 1), ...f64s(LE, NaN, NaN)])).toEqual({ type: 'Point', coordinates: [NaN, NaN] })
  })

  it('leaves the cursor after the geometry and ignores what follows', () => {
    const cursor = cursorOf([...head(LE, 1), ...f64s(LE, 1, 2), 0xde, 0xad])
    expect(decodeWkbGeometry(cursor)).toEqual({ type: 'Point', coordinates: [1, 2] })
    expect(cursor.offset).toBe(21)
  })
})

describe('decodeWkbGeometry on bad input', () => {
  it.each([
    ['type 17', head(LE, 17), 'parquet wkb unsupported geometry type: 17'],
    ['type 0', head(LE, 0), 'parquet wkb unsupported geometry type: 0'],
    // Extended WKB: 0x80000001 = 2147483649, which is 649 after the modulo
    ['extended-WKB high bit', [0x01, 0x01, 0x00, 0x00, 0x80], 'parquet wkb unsupported geometry type: 649'],
    ['type 8 inside a collection', [...head(LE, 7, 1), ...head(LE, 1008)], 'parquet wkb unsupported geometry type: 8'],
  ])('%s', (_name, bytes, message) => {
    expect(() => decode(bytes)).toThrow(new Error(message))
  })

  it.each([
    ['no bytes', []],
    ['header cut short', [0x01, 0x01, 0x00]],
    ['count missing', [0x01, 0x02, 0x00, 0x00, 0x00, 0x05]],
    ['point missing its y', [...head(LE, 1), ...f64s(LE, 1)]],
    ['Z point with two doubles', [...head(LE, 1001), ...f64s(LE, 1, 2)]],
    ['line of 3 points holding 2', [...head(LE, 2, 3), ...f64s(LE, 1, 2, 3, 4)]],
    ['ring count missing', [...head(LE, 3, 1)]],
    ['multipoint member cut short', [...head(LE, 4, 1), ...head(LE, 1), ...f64s(LE, 1)]],
  ])('%s fails with a range error', (_name, bytes) => {
    expect(() => decode(bytes)).toThrow(/^parquet wkb .*needs? (at least )?\d+ bytes at offset \d+, \d+ left$/)
  })

  // Forged counts fail before any list of that size is made.
  it.each([
    ['LineString', [...head(LE, 2, 0xffffffff), ...f64s(LE, 1, 2)], /4294967295 positions need at least 68719476720 bytes at offset 9, 16 left/],
    ['Polygon rings', [...head(BE, 3, 0xffffffff), ...u32(0, BE)], /4294967295 rings/],
    ['Polygon ring points', [...head(LE, 3, 1), ...u32(0xfffffff0, LE), ...f64s(LE, 1, 2)], /4294967280 positions/],
    ['MultiPoint', [...head(LE, 4, 0x7fffffff)], /2147483647 multipoint members/],
    ['MultiLineString member', [...head(LE, 5, 1), ...head(LE, 2, 0xffffffff)], /4294967295 positions/],
    ['MultiPolygon', [...head(LE, 6, 1000), ...head(LE, 3, 0)], /1000 multipolygon members/],
    ['GeometryCollection', [...head(LE, 7, 0xffffffff), ...head(LE, 1), ...f64s(LE, 1, 2)], /4294967295 collection members/],
  ])('%s with a forged count', (_name, bytes, message) => {
    expect(() => decode(bytes)).toThrow(message)
  })
})
