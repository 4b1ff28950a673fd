// BYTE_STREAM_SPLIT: byte k of every value is stored together, as stream k.
//
//   two FLOATs a, b:  a0 b0 | a1 b1 | a2 b2 | a3 b3   ->   a0 a1 a2 a3 b0 b1 b2 b3
//
// The values are gathered into a new buffer (value i at i * width).

import type { ByteCursor, ParquetType } from '../types'

export type ByteStreamSplitValues = Float32Array | Float64Array | Int32Array | BigInt64Array | Uint8Array[]

/** Decodes `count` values; the cursor moves past their `count * width` bytes. */
export function decodeByteStreamSplit(
  cursor: ByteCursor,
  count: number,
  physicalType: ParquetType | undefined,
  typeLength?: number,
): ByteStreamSplitValues {
  const width = valueWidth(physicalType, typeLength)
  if (!Number.isSafeInteger(count) || count < 0) throw new Error(`parquet invalid value count ${count}`)
  const byteCount = count * width
  const { view } = cursor
  const left = view.byteLength - cursor.offset
  if (byteCount > left) {
    throw new Error(
      `parquet byte stream split of ${count} values of ${width} bytes at offset ${cursor.offset} exceeds the ${Math.max(left, 0)} bytes left`,
    )
  }
  const source = new Uint8Array(view.buffer, view.byteOffset + cursor.offset, byteCount)
  const gathered = new Uint8Array(byteCount)
  for (let k = 0; k < width; k++) {
    const stream = k * count
    for (let i = 0; i < count; i++) gathered[i * width + k] = source[stream + i]!
  }
  cursor.offset += byteCount
  switch (physicalType) {
    case 'FLOAT':
      return new Float32Array(gathered.buffer, 0, count)
    case 'DOUBLE':
      return new Float64Array(gathered.buffer, 0, count)
    case 'INT32':
      return new Int32Array(gathered.buffer, 0, count)
    case 'INT64':
      return new BigInt64Array(gathered.buffer, 0, count)
    default: {
      const values = new Array<Uint8Array>(count)
      for (let i = 0; i < count; i++) values[i] = gathered.subarray(i * width, (i + 1) * width)
      return values
    }
  }
}

function valueWidth(physicalType: ParquetType | undefined, typeLength: number | undefined): number {
  switch (physicalType) {
    case 'FLOAT':
    case 'INT32':
      return 4
    case 'DOUBLE':
    case 'INT64':
      return 8
    case 'FIXED_LEN_BYTE_ARRAY':
      if (!typeLength) throw new Error('parquet byteWidth missing type_length')
      if (!Number.isSafeInteger(typeLength) || typeLength < 0) {
        throw new Error(`parquet invalid fixed length ${typeLength}`)
      }
      return typeLength
    default:
      throw new Error(`parquet unsupported type: ${physicalType}`)
  }
}
