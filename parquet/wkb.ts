// Well-Known Binary geometries, decoded into GeoJSON-shaped objects.
//
//   geometry := byteOrder:u8  rawType:u32  [count:u32 if type 2..7]  body
//   byteOrder: 1 little-endian, anything else big-endian
//   rawType:   type = raw % 1000 (1..7), flag = raw / 1000 (0 XY, 1 Z, 2 M, 3 ZM)
//
// Every count is checked against the bytes left before anything is allocated,
// so a forged count fails at once instead of building a huge array.
import type { ByteCursor, Geometry, ParquetValue } from './types'

export interface WkbHeader {
  littleEndian: boolean
  /** Geometry type after the modulo 1000. */
  type: number
  /** Values per position: 2, 3 or 4. */
  dim: number
  /** Points, rings or members; 0 for a point. */
  count: number
}

type Position = number[]

const HEADER_BYTES = 5
const COUNT_BYTES = 4

/** Reads a byte order, a raw type and, for types 2 to 7, a count. */
export function readWkbHeader(cursor: ByteCursor): WkbHeader {
  need(cursor, HEADER_BYTES, 'header')
  const { view } = cursor
  const littleEndian = view.getUint8(cursor.offset) === 1
  const raw = view.getUint32(cursor.offset + 1, littleEndian)
  cursor.offset += HEADER_BYTES
  const type = raw % 1000
  const flag = Math.floor(raw / 1000)
  let count = 0
  if (type >= 2 && type <= 7) {
    need(cursor, COUNT_BYTES, 'count')
    count = view.getUint32(cursor.offset, littleEndian)
    cursor.offset += COUNT_BYTES
  }
  // Extended-WKB high-bit flags are not recognised: any non-zero flag adds Z or M.
  const dim = 2 + (flag !== 0 ? 1 : 0) + (flag === 3 ? 1 : 0)
  return { littleEndian, type, dim, count }
}

/** Decodes one geometry at the cursor and leaves the cursor after it. */
export function decodeWkbGeometry(cursor: ByteCursor): Geometry {
  const header = readWkbHeader(cursor)
  const { type, count } = header
  switch (type) {
    case 1:
      return { type: 'Point', coordinates: readPosition(cursor, header) }
    case 2:
      return { type: 'LineString', coordinates: readPositions(cursor, header, count) }
    case 3:
      return { type: 'Polygon', coordinates: readRings(cursor, header, count) }
    case 4: {
      // Each member carries its own header: byte order and dimension may differ.
      checkCount(cursor, count, HEADER_BYTES + 2 * 8, 'multipoint members')
      const points: Position[] = new Array(count)
      for (let i = 0; i < count; i++) {
        points[i] = readPosition(cursor, readWkbHeader(cursor))
      }
      return { type: 'MultiPoint', coordinates: points }
    }
    case 5: {
      checkCount(cursor, count, HEADER_BYTES + COUNT_BYTES, 'multilinestring members')
      const lines: Position[][] = new Array(count)
      for (let i = 0; i < count; i++) {
        const member = readWkbHeader(cursor)
        lines[i] = readPositions(cursor, member, member.count)
      }
      return { type: 'MultiLineString', coordinates: lines }
    }
    case 6: {
      checkCount(cursor, count, HEADER_BYTES + COUNT_BYTES, 'multipolygon members')
      const polygons: Position[][][] = new Array(count)
      for (let i = 0; i < count; i++) {
        const member = readWkbHeader(cursor)
        polygons[i] = readRings(cursor, member, member.count)
      }
      return { type: 'MultiPolygon', coordinates: polygons }
    }
    case 7: {
      checkCount(cursor, count, HEADER_BYTES, 'collection members')
      const geometries: ParquetValue[] = new Array(count)
      for (let i = 0; i < count; i++) geometries[i] = decodeWkbGeometry(cursor)
      return { type: 'GeometryCollection', geometries }
    }
    default:
      throw new Error(`parquet wkb unsupported geometry type: ${type}`)
  }
}

function readPosition(cursor: ByteCursor, header: WkbHeader): Position {
  const { dim, littleEndian } = header
  need(cursor, dim * 8, 'position')
  const position: Position = new Array(dim)
  for (let i = 0; i < dim; i++) {
    position[i] = cursor.view.getFloat64(cursor.offset, littleEndian)
    cursor.offset += 8
  }
  return position
}

function readPositions(cursor: ByteCursor, header: WkbHeader, count: number): Position[] {
  checkCount(cursor, count, header.dim * 8, 'positions')
  const positions: Position[] = new Array(count)
  for (let i = 0; i < count; i++) positions[i] = readPosition(cursor, header)
  return positions
}

/** Rings of a polygon: each a point count in the header's byte order, then the points. */
function readRings(cursor: ByteCursor, header: WkbHeader, count: number): Position[][] {
  checkCount(cursor, count, COUNT_BYTES, 'rings')
  const rings: Position[][] = new Array(count)
  for (let i = 0; i < count; i++) {
    need(cursor, COUNT_BYTES, 'ring size')
    const points = cursor.view.getUint32(cursor.offset, header.littleEndian)
    cursor.offset += COUNT_BYTES
    rings[i] = readPositions(cursor, header, points)
  }
  return rings
}

function remaining(cursor: ByteCursor): number {
  return cursor.view.byteLength - cursor.offset
}

function need(cursor: ByteCursor, bytes: number, what: string): void {
  const left = remaining(cursor)
  if (bytes > left) {
    throw new Error(
      `parquet wkb ${what} needs ${bytes} bytes at offset ${cursor.offset}, ${Math.max(left, 0)} left`,
    )
  }
}

/** Fails before allocating when `count` items of at least `minBytes` each cannot fit. */
function checkCount(cursor: ByteCursor, count: number, minBytes: number, what: string): void {
  const left = remaining(cursor)
  if (count * minBytes > left) {
    throw new Error(
      `parquet wkb ${count} ${what} need at least ${count * minBytes} bytes at offset ${cursor.offset}, ${Math.max(left, 0)} left`,
    )
  }
}
