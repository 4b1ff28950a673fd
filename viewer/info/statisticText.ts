// Statistics bounds as text. A bound is one plain-encoded value, read here to
// the stored form an exact read gives and written by the shared formatter, so
// a bound reads exactly as the same value does in a cell.

import { convertValues } from '../../parquet/convert'
import { standardParsers } from '../../parquet/parsers'
import type { DecodedArray, ParquetValue, SchemaElement, SchemaTree } from '../../parquet/types'
import { formatValue, valueTypeOf } from '../format'
import { formatBytes } from '../format/bytesText'

/** Bytes shown of a bound that is only bytes; longer ones end in "…" and their length. */
const BYTES_SHOWN = 64

const WIDTHS: Partial<Record<string, number>> = { BOOLEAN: 1, INT32: 4, INT64: 8, INT96: 12, FLOAT: 4, DOUBLE: 8 }

/** The bound `bytes` of a leaf column as the information view shows it. */
export function statisticText(column: SchemaElement, bytes: Uint8Array): string {
  const width = column.type === undefined ? undefined : WIDTHS[column.type]
  if (width !== undefined && bytes.length !== width) {
    return `${formatBytes(bytes)} (${bytes.length} bytes, expected ${width})`
  }
  const node: SchemaTree = { element: { ...column, repetition_type: 'REQUIRED' }, children: [], count: 1, path: [column.name] }
  const value = (convertValues([physicalValue(column, bytes)] as DecodedArray, {
    element: column, parsers: standardParsers, schemaPath: [node], exact: true,
  }) as ArrayLike<ParquetValue>)[0]
  if (value instanceof Uint8Array && value.length > BYTES_SHOWN) return `${formatBytes(value, BYTES_SHOWN)} (${value.length} bytes)`
  return formatValue(value, valueTypeOf(node))
}

/** The one value a bound holds, as a page of its physical type decodes it. */
function physicalValue(column: SchemaElement, bytes: Uint8Array): ParquetValue {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength)
  switch (column.type) {
    case 'BOOLEAN':
      return bytes[0] !== 0
    case 'INT32':
      return view.getInt32(0, true)
    case 'INT64':
      return view.getBigInt64(0, true)
    case 'INT96':
      return (BigInt(view.getUint32(8, true)) << 64n) | view.getBigUint64(0, true)
    case 'FLOAT':
      return view.getFloat32(0, true)
    case 'DOUBLE':
      return view.getFloat64(0, true)
    default:
      return bytes
  }
}
