// The page codecs beyond the reader's own: re-exports only.
export { standardDecompressors } from './standard'
export { readyDecompressors, CODEC_MEMORY_LIMIT } from './codecModule'
