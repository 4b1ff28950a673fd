// How the campaign tells an error the reader raised on purpose from a fault.
//
// On purpose: a plain Error (not one of its engine-made subclasses such as
// TypeError, RangeError or SyntaxError, which the engine throws when code
// goes wrong) whose message starts with one of the reader's own prefixes or
// names the codec that refused the bytes. Nothing here matches an engine's
// error texts.

const READER_PREFIXES = ['parquet ', 'thrift ', 'varint ']
const CODEC_NAME = /\b(snappy|gzip|zstd|lz4|lz4_raw|brotli|lzo)\b/i

export function isOnPurpose(error: unknown): boolean {
  if (!(error instanceof Error) || Object.getPrototypeOf(error) !== Error.prototype) return false
  return READER_PREFIXES.some((prefix) => error.message.startsWith(prefix)) || CODEC_NAME.test(error.message)
}

/** One line for a report: the error's class and message. */
export function describeError(error: unknown): string {
  if (error instanceof Error) return `${error.constructor.name}: ${error.message}`
  return `non-Error ${typeof error}: ${String(error)}`
}
