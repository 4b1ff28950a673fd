// Variant metadata: the dictionary of field names shared by a column's values.
//
//   byte 0        header: bits 0-3 version (1), bit 4 sorted, bits 6-7 offset size - 1
//   offset size   dictionary size n
//   (n + 1) x     offsets into the name bytes, little-endian unsigned
//   rest          UTF-8 name bytes; name i spans offsets i .. i + 1

export interface VariantMetadata {
  dictionary: string[]
  sorted: boolean
}

const utf8 = new TextDecoder('utf-8')

// Parsed metadata per underlying buffer, keyed by byte offset then length. A
// dictionary-encoded metadata column hands every row the same view, so a page
// parses its dictionary once; the entries go when the page buffer does.
const cache = new WeakMap<ArrayBufferLike, Map<number, Map<number, VariantMetadata>>>()

/** Reads a little-endian unsigned integer of 1 to 4 bytes; the caller checks bounds. */
export function readUnsigned(bytes: Uint8Array, at: number, size: number): number {
  let value = 0
  for (let i = size - 1; i >= 0; i--) value = value * 256 + bytes[at + i]!
  return value
}

/** The metadata of one metadata byte string, parsed once per distinct view. */
export function decodeVariantMetadata(bytes: Uint8Array): VariantMetadata {
  let byOffset = cache.get(bytes.buffer)
  if (!byOffset) {
    byOffset = new Map()
    cache.set(bytes.buffer, byOffset)
  }
  let byLength = byOffset.get(bytes.byteOffset)
  if (!byLength) {
    byLength = new Map()
    byOffset.set(bytes.byteOffset, byLength)
  }
  let metadata = byLength.get(bytes.byteLength)
  if (!metadata) {
    metadata = parseVariantMetadata(bytes)
    byLength.set(bytes.byteLength, metadata)
  }
  return metadata
}

function parseVariantMetadata(bytes: Uint8Array): VariantMetadata {
  const length = bytes.length
  if (length < 1) throw new Error('parquet variant metadata is empty')
  const header = bytes[0]!
  const version = header & 0x0f
  if (version !== 1) throw new Error(`parquet unsupported variant metadata version: ${version}`)
  const sorted = (header & 0x10) !== 0
  const offsetSize = (header >> 6) + 1
  if (1 + offsetSize > length) {
    throw new Error(`parquet variant metadata of ${length} bytes too short for its dictionary size`)
  }
  const count = readUnsigned(bytes, 1, offsetSize)
  const offsetsAt = 1 + offsetSize
  // Checked before allocating: a forged count cannot exceed the bytes present.
  const namesAt = offsetsAt + (count + 1) * offsetSize
  if (namesAt > length) {
    throw new Error(`parquet variant metadata of ${length} bytes too short for ${count} names`)
  }
  const dictionary = new Array<string>(count)
  let start = readUnsigned(bytes, offsetsAt, offsetSize)
  for (let i = 0; i < count; i++) {
    const end = readUnsigned(bytes, offsetsAt + (i + 1) * offsetSize, offsetSize)
    if (end < start || namesAt + end > length) {
      throw new Error(
        `parquet variant metadata name ${i} spans ${start} to ${end}, outside its ${length - namesAt} name bytes`,
      )
    }
    dictionary[i] = utf8.decode(bytes.subarray(namesAt + start, namesAt + end))
    start = end
  }
  return { dictionary, sorted }
}
