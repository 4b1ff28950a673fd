// The footer at the end of every Parquet file:
//
//   ... column chunks ... | FileMetaData (Thrift compact) | length: u32 LE | "PAR1"
//                         |<-------- length bytes ------->|<------ 8 bytes ------->|
//
// Opening a file costs one read of the last `initialFetchSize` bytes; only a
// longer footer needs a second read, of its missing front part alone.

import { resolveParsers } from '../parsers'
import { footerFetchSize } from '../source/caching'
import { decodeThriftStruct } from '../thrift'
import type { AsyncBuffer, FileMetaData, SchemaElement, ValueParsers } from '../types'
import { int, int64, listOf, required, text } from './fields'
import { checkSchemaAnnotations } from './annotations'
import { applyGeoMetadata } from './geo'
import { keyValueOf, rowGroupOf, schemaElementOf } from './records'
import { checkRowCounts } from './rowCounts'

const MAGIC = 0x31524150 // "PAR1" read as a little-endian u32

/**
 * The longest footer read. Real footers stay far below it (tens of thousands
 * of columns and row groups take a few MiB); a forged length word of 4 GiB
 * in a sparse file would otherwise be read into memory whole.
 */
export const MAX_FOOTER_BYTES = 64 * 2 ** 20

export interface MetadataOptions {
  /** Replacements for members of the standard parsers. */
  parsers?: Partial<ValueParsers>
  /** Bytes read from the end of the file first; default 524288. */
  initialFetchSize?: number
  /** Give GeoParquet WKB columns their geometry logical type; default true. */
  geoparquet?: boolean
}

export async function readFileMetadata(source: AsyncBuffer, options?: MetadataOptions): Promise<FileMetaData> {
  if (!source || !(typeof source.byteLength === 'number' && source.byteLength >= 0)) {
    throw new Error('parquet expected AsyncBuffer')
  }
  const { byteLength } = source
  if (byteLength < 8) throw new Error('parquet file is too short')
  const initialFetchSize = options?.initialFetchSize ?? footerFetchSize
  const firstStart = Math.max(0, byteLength - initialFetchSize)
  const tail = await source.slice(firstStart, byteLength)
  if (tail.byteLength < 8) throw new Error('parquet file is too short')

  const metadataLength = checkFooterEnd(new DataView(tail), byteLength - 8)
  if (metadataLength + 8 <= initialFetchSize) return decodeFileMetadata(tail, options)

  const footerStart = byteLength - metadataLength - 8
  const front = await source.slice(footerStart, firstStart)
  if (front.byteLength !== firstStart - footerStart || tail.byteLength !== byteLength - firstStart) {
    throw new Error(
      `parquet footer reads returned ${front.byteLength} + ${tail.byteLength} bytes, expected ${metadataLength + 8}`,
    )
  }
  const footer = new Uint8Array(metadataLength + 8)
  footer.set(new Uint8Array(front), 0)
  footer.set(new Uint8Array(tail), front.byteLength)
  return decodeFileMetadata(footer.buffer, options)
}

/** Decodes the footer held at the end of `buffer` (the whole file or its tail). */
export function decodeFileMetadata(buffer: ArrayBuffer | Uint8Array, options?: MetadataOptions): FileMetaData {
  if (!(buffer instanceof ArrayBuffer || buffer instanceof Uint8Array)) {
    throw new Error('parquet expected ArrayBuffer')
  }
  const parsers = resolveParsers(options?.parsers)
  const bytes = buffer instanceof Uint8Array ? buffer : new Uint8Array(buffer)
  if (bytes.byteLength < 8) throw new Error('parquet file is too short')
  const end = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength)
  const metadataLength = checkFooterEnd(end, bytes.byteLength - 8)

  // The view stops before the length word, so no field can run into it.
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength - 8)
  const record = decodeThriftStruct({ view, offset: view.byteLength - metadataLength })

  const W = 'FileMetaData'
  const schema = required(listOf(record, 'field_2', `${W}.schema`, schemaElementOf), `${W}.schema`)
  // Before row groups: their statistics are converted by these annotations.
  checkSchemaAnnotations(schema)
  const leaves: SchemaElement[] = schema.filter((element) => element.type !== undefined)
  const rowGroups = required(
    listOf(record, 'field_4', `${W}.row_groups`, (group) => rowGroupOf(group, leaves, parsers)),
    `${W}.row_groups`,
  )
  checkRowCounts(rowGroups)
  const keyValueMetadata = listOf(record, 'field_5', `${W}.key_value_metadata`, keyValueOf)
  if (options?.geoparquet ?? true) applyGeoMetadata(schema, keyValueMetadata)
  return {
    version: int(record, 'field_1'),
    schema,
    num_rows: int64(record, 'field_3'),
    row_groups: rowGroups,
    key_value_metadata: keyValueMetadata,
    created_by: text(record, 'field_6'),
    metadata_length: metadataLength,
  }
}

// Checks the magic and returns the length word, which must fit in `available`.
function checkFooterEnd(view: DataView, available: number): number {
  const end = view.byteLength
  if (view.getUint32(end - 4, true) !== MAGIC) throw new Error('parquet file invalid (footer != PAR1)')
  const metadataLength = view.getUint32(end - 8, true)
  if (metadataLength > available) {
    throw new Error(`parquet metadata length ${metadataLength} exceeds available buffer ${available}`)
  }
  if (metadataLength > MAX_FOOTER_BYTES) {
    throw new Error(`parquet metadata length ${metadataLength} exceeds the limit of ${MAX_FOOTER_BYTES} bytes`)
  }
  return metadataLength
}
