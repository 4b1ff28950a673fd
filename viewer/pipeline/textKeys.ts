// A value filter's keys when they are many texts of a column kept as bytes:
// the texts' bytes one after another, so a filter naming a million values
// holds no string per key (a million strings alive slow every collection).

import type { FilterKey } from './filterKey'

export interface TextKeys {
  readonly kind: 'text-keys'
  /** The texts' bytes, a byte per character (all below 0x80), one after another. */
  readonly bytes: Uint8Array
  /** Where text i starts; one item more, where the last one ends. */
  readonly offsets: Uint32Array
  /** Texts held. */
  readonly count: number
  /** Whether null is a key as well. */
  readonly withNull: boolean
}

export function isTextKeys(value: unknown): value is TextKeys {
  return typeof value === 'object' && value !== null && (value as { kind?: unknown }).kind === 'text-keys'
}

const latin1 = new TextDecoder('latin1')

/** Text i. */
export function textKeyAt(keys: TextKeys, i: number): string {
  return latin1.decode(keys.bytes.subarray(keys.offsets[i] as number, keys.offsets[i + 1] as number))
}

/** Keys held, null included. */
export function textKeyCount(keys: TextKeys): number {
  return keys.count + (keys.withNull ? 1 : 0)
}

/** The keys written out as a list: the texts, then null. */
export function textKeyList(keys: TextKeys): FilterKey[] {
  const list: FilterKey[] = []
  for (let i = 0; i < keys.count; i++) list.push(textKeyAt(keys, i))
  if (keys.withNull) list.push(null)
  return list
}

/** A key filter's operand as a plain list (text keys written out), or as it is when it is no list of keys. */
export function plainOperand<T>(value: T | TextKeys): T | FilterKey[] {
  return isTextKeys(value) ? textKeyList(value) : value
}
