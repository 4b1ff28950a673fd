// What the decoded footer leaves out but the information view shows: the
// statistics bounds as their raw bytes (the reader converts them to values,
// which rounds decimals and cuts timestamps to milliseconds) and the
// encryption algorithm of a plaintext footer. Read from the same byte ranges
// the metadata reader fetched, so the shared caching wrapper answers them.

import { footerFetchSize } from '../../parquet/source'
import { decodeThriftStruct } from '../../parquet/thrift'
import type { AsyncBuffer, FileMetaData, ThriftRecord, ThriftValue } from '../../parquet/types'

/** Raw bounds of one column chunk; the newer min_value/max_value win over the older min/max. */
export interface RawBounds {
  min?: Uint8Array
  max?: Uint8Array
}

export interface RawFooter {
  /** bounds[rowGroup][column]; undefined where the chunk has no bounds. */
  bounds: (RawBounds | undefined)[][]
  /** Name of the encryption algorithm a plaintext footer declares. */
  encryption?: string
}

/** The footer's bytes, metadata and length word and magic, read as the metadata reader read them. */
export async function footerBytes(source: AsyncBuffer, metadataLength: number): Promise<Uint8Array> {
  const { byteLength } = source
  const firstStart = Math.max(0, byteLength - footerFetchSize)
  const tail = new Uint8Array(await source.slice(firstStart, byteLength))
  const footerLength = metadataLength + 8
  if (footerLength <= footerFetchSize) return tail.subarray(tail.length - footerLength)
  const footerStart = byteLength - footerLength
  const front = new Uint8Array(await source.slice(footerStart, firstStart))
  const footer = new Uint8Array(footerLength)
  footer.set(front, 0)
  footer.set(tail, front.length)
  return footer
}

/** Decodes the raw footer record of `footer` (from footerBytes). */
export function rawFooterOf(footer: Uint8Array): RawFooter {
  const metadataLength = footer.length - 8
  const view = new DataView(footer.buffer, footer.byteOffset, metadataLength)
  const record = decodeThriftStruct({ view, offset: 0 })
  const bounds = listIn(record.field_4).map((group) =>
    listIn(recordIn(group)?.field_1).map((chunk) => boundsOf(recordIn(recordIn(recordIn(chunk)?.field_3)?.field_12))),
  )
  return { bounds, encryption: encryptionName(recordIn(record.field_8)) }
}

/** The raw footer of an open source whose metadata is `metadata`. */
export async function readRawFooter(source: AsyncBuffer, metadata: FileMetaData): Promise<RawFooter> {
  return rawFooterOf(await footerBytes(source, metadata.metadata_length))
}

function boundsOf(statistics: ThriftRecord | undefined): RawBounds | undefined {
  if (statistics === undefined) return undefined
  const min = bytesIn(statistics.field_6) ?? bytesIn(statistics.field_2)
  const max = bytesIn(statistics.field_5) ?? bytesIn(statistics.field_1)
  return min === undefined && max === undefined ? undefined : { min, max }
}

function encryptionName(algorithm: ThriftRecord | undefined): string | undefined {
  if (algorithm === undefined) return undefined
  if (algorithm.field_1 !== undefined) return 'AES_GCM_V1'
  if (algorithm.field_2 !== undefined) return 'AES_GCM_CTR_V1'
  return 'unknown algorithm'
}

function listIn(value: ThriftValue | undefined): ThriftValue[] {
  return Array.isArray(value) ? value : []
}

function recordIn(value: ThriftValue | undefined): ThriftRecord | undefined {
  return typeof value === 'object' && value !== null && !Array.isArray(value) && !(value instanceof Uint8Array)
    ? (value as ThriftRecord)
    : undefined
}

function bytesIn(value: ThriftValue | undefined): Uint8Array | undefined {
  return value instanceof Uint8Array ? value : undefined
}
