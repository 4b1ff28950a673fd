// Not fatal: malformed sequences become U+FFFD; a leading byte-order mark is dropped.
const utf8 = new TextDecoder('utf-8')

/** Text of a metadata byte field; absent stays absent. */
export function decodeUtf8(bytes: Uint8Array | undefined): string | undefined {
  if (bytes === undefined) return undefined
  const n = bytes.length
  // Column names and paths are short ASCII by the tens of thousands in wide
  // footers; building them by hand is several times cheaper than a decoder call.
  if (n <= 24) {
    let text = ''
    for (let i = 0; i < n; i++) {
      const byte = bytes[i]!
      if (byte >= 0x80) return utf8.decode(bytes)
      text += String.fromCharCode(byte)
    }
    return text
  }
  return utf8.decode(bytes)
}
