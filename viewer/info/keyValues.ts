// Key-value metadata entries sorted into what the view draws for them:
// JSON (pandas, GeoParquet, ...) as a tree, the Arrow schema as its size,
// anything else as text.

import type { FileMetaData } from '../../parquet/types'

/** The key under which Arrow writers keep their schema, base64 of an IPC message. */
export const ARROW_SCHEMA_KEY = 'ARROW:schema'

export type KeyValueEntry =
  | { kind: 'json'; key: string; value: string; json: object }
  | { kind: 'arrow-schema'; key: string; value: string; bytes: number }
  | { kind: 'text'; key: string; value: string }
  | { kind: 'absent'; key: string }

export function keyValueEntriesOf(metadata: FileMetaData): KeyValueEntry[] {
  return (metadata.key_value_metadata ?? []).map(({ key, value }): KeyValueEntry => {
    if (value === undefined) return { kind: 'absent', key }
    if (key === ARROW_SCHEMA_KEY) return { kind: 'arrow-schema', key, value, bytes: base64ByteLength(value) }
    const json = jsonObjectOf(value)
    return json === undefined ? { kind: 'text', key, value } : { kind: 'json', key, value, json }
  })
}

/** An object or array parsed from `text`; undefined for anything else (a bare number stays text). */
function jsonObjectOf(text: string): object | undefined {
  const first = text.trimStart()[0]
  if (first !== '{' && first !== '[') return undefined
  try {
    const parsed: unknown = JSON.parse(text)
    return typeof parsed === 'object' && parsed !== null ? parsed : undefined
  } catch {
    return undefined
  }
}

/** Bytes that a base64 text decodes to (padding and line breaks allowed). */
export function base64ByteLength(text: string): number {
  const stripped = text.replace(/[\s=]/g, '')
  return Math.floor((stripped.length * 3) / 4)
}
