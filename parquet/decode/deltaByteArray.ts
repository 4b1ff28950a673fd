// Byte strings stored as delta-packed lengths followed by their bytes.
//
//   DELTA_LENGTH_BYTE_ARRAY  lengths (DELTA_BINARY_PACKED), then all values' bytes
//   DELTA_BYTE_ARRAY         prefix lengths, suffix lengths (both DELTA_BINARY_PACKED),
//                            then all suffixes' bytes; value i is the first
//                            prefix[i] bytes of value i-1 followed by suffix i

import type { ByteCursor } from '../types'
import { decodeDeltaBinaryPacked } from './deltaBinaryPacked'

/** Fills `output[0..count)` with views of the page's bytes. */
export function decodeDeltaLengthByteArray(cursor: ByteCursor, count: number, output: Uint8Array[]): void {
  checkCount(count)
  const lengths = new Int32Array(count)
  decodeDeltaBinaryPacked(cursor, count, lengths)
  const { view } = cursor
  let offset = cursor.offset
  for (let i = 0; i < count; i++) {
    output[i] = takeBytes(view, offset, lengths[i]!, i)
    offset += lengths[i]!
  }
  cursor.offset = offset
}

/** Fills `output[0..count)`; values sharing a prefix are new byte strings, the rest views. */
export function decodeDeltaByteArray(cursor: ByteCursor, count: number, output: Uint8Array[]): void {
  checkCount(count)
  const prefixes = new Int32Array(count)
  decodeDeltaBinaryPacked(cursor, count, prefixes)
  const suffixes = new Int32Array(count)
  decodeDeltaBinaryPacked(cursor, count, suffixes)
  const { view } = cursor
  let offset = cursor.offset
  let previous: Uint8Array | undefined
  for (let i = 0; i < count; i++) {
    const prefix = prefixes[i]!
    const suffix = takeBytes(view, offset, suffixes[i]!, i)
    offset += suffix.length
    let value = suffix
    if (prefix !== 0) {
      const previousLength = previous?.length ?? 0
      if (prefix < 0 || prefix > previousLength) {
        throw new Error(
          `parquet delta byte array value ${i} prefix length ${prefix} exceeds the previous value's ${previousLength} bytes`,
        )
      }
      value = new Uint8Array(prefix + suffix.length)
      value.set(previous!.subarray(0, prefix))
      value.set(suffix, prefix)
    }
    output[i] = value
    previous = value
  }
  cursor.offset = offset
}

function checkCount(count: number): void {
  if (!Number.isSafeInteger(count) || count < 0) throw new Error(`parquet invalid value count ${count}`)
}

/** A view of `length` bytes at `offset`, failing when they are not all there. */
function takeBytes(view: DataView, offset: number, length: number, index: number): Uint8Array {
  if (length < 0 || offset + length > view.byteLength) {
    throw new Error(
      `parquet delta byte array value ${index} of ${length} bytes at offset ${offset} exceeds the ${view.byteLength - offset} bytes left`,
    )
  }
  return new Uint8Array(view.buffer, view.byteOffset + offset, length)
}
