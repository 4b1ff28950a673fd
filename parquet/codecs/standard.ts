// The standard page decompressors: GZIP, ZSTD, BROTLI, LZ4 and LZ4_RAW.
//
// Passed as the reader's `compressors`; SNAPPY stays with the reader's own
// path (its restart points apply only there). Each checks the page's declared
// size against its codec's largest expansion before any buffer is taken, so a
// forged size fails instead of allocating. All but LZ4 also decode a page's
// first bytes alone (`start`), for windows inside a page: their streams are
// read only as far as those bytes.
import type { Decompressor, DecompressorTable } from '../decode/page'
import type { CompressionCodec } from '../types'
import { copyOut, runCodec, runCodecStart, runCodecWith } from './codecModule'
import type { CodecEntry } from './codecModule'

interface Codec {
  entry: CodecEntry
  /** The entry decoding a page's first bytes; LZ4 lacks one (its frames are told apart by the whole page). */
  start?: CodecEntry
  /** Most output bytes one input byte can stand for, in a valid stream. */
  ratio: number
  /** Slower than Snappy (see Decompressor.slow). */
  slow?: boolean
  /** A faster start entry that needs the whole body (see wholeStartFits). */
  wholeStart?: CodecEntry
  /** See Decompressor.startUnit. */
  startUnit?: number
}

const codecs = {
  // deflate: a 258-byte match costs at least two bits, with the block's codes
  // Measured on the pages of the benchmark's first row group, 6.1 MB, best
  // CPU ms: GZIP 16.9 (zlib alone 23.7), ZSTD 8.6, LZ4_RAW 2.7, Snappy (the
  // reader's own) 5.4.
  GZIP: { entry: 'gzip', start: 'gzip_start', ratio: 1032, slow: true, wholeStart: 'gzip_start_whole' },
  // an RLE block: 4 bytes for a block of up to 128 KiB. Windows take page
  // starts: the benchmark's first 500 rows took 11.4 CPU ms with whole pages
  // (its three 1 MB pages of numbers), 5.9 with starts, Snappy 2.9.
  ZSTD: { entry: 'zstd', start: 'zstd_start', ratio: 32768, slow: true, startUnit: 128 * 1024 },
  // a meta-block of at least 2 bytes may hold 16 MiB (copies whose codes take no bits)
  BROTLI: { entry: 'brotli', start: 'brotli_start', ratio: 2 ** 23, slow: true },
  // each 255 byte of a match's length adds 255 bytes
  LZ4: { entry: 'lz4', ratio: 255 },
  LZ4_RAW: { entry: 'lz4_raw', start: 'lz4_raw_start', ratio: 255 },
} satisfies Partial<Record<CompressionCodec, Codec>>

/** Headers and trailers a short stream may hold beyond its ratio. */
const SLACK = 64

function decompressor(name: keyof typeof codecs): Decompressor {
  const codec: Codec = codecs[name]
  const { entry, start, ratio, slow, wholeStart, startUnit } = codec
  const checkExpansion = (compressedLength: number, pageLength: number) => {
    if (pageLength > compressedLength * ratio + SLACK) {
      throw new Error(`parquet ${name} page of ${compressedLength} bytes cannot expand to ${pageLength} bytes`)
    }
  }
  const whole: Decompressor = (input, outputLength, into) => {
    checkExpansion(input.length, outputLength)
    return runCodec(name, entry, input, outputLength, outputLength, into)
  }
  if (slow) whole.slow = true
  if (startUnit) whole.startUnit = startUnit
  if (start) {
    const startWith = <T>(input: Uint8Array, length: number, pageLength: number, compressedLength: number, look: (output: Uint8Array) => T): T => {
      checkExpansion(compressedLength, pageLength)
      if (length > pageLength || input.length > compressedLength) {
        throw new Error(`parquet ${name} page start of ${length} bytes from ${input.length} bytes exceeds its page of ${pageLength} bytes from ${compressedLength}`)
      }
      // LZ4's partial decoder takes a literal run that passes the end of its
      // input as far as the input goes: right for part of a body, but for a
      // whole one it would hide a damaged length, so a whole body is decoded
      // whole (the fastest codec here, at several GB/s).
      if (name === 'LZ4_RAW' && input.length === compressedLength) return runCodecWith(name, entry, input, pageLength, output => look(output.subarray(0, length)))
      if (wholeStart && wholeStartFits(input, length, pageLength, compressedLength)) return runCodecWith(name, wholeStart, input, length, look)
      return runCodecStart(name, start, input, length, pageLength, compressedLength, look)
    }
    whole.start = (input, length, pageLength, compressedLength, from = 0) => {
      if (from < 0 || from > length) throw new Error(`parquet ${name} page start from byte ${from} of ${length}`)
      return startWith(input, length, pageLength, compressedLength, output => copyOut(output, from))
    }
    whole.startWith = startWith
  }
  return whole
}

/**
 * Whether GZIP's start by libdeflate may take this body: a long start (a
 * short one costs it more than zlib: it decodes up to 64 KiB past the wanted
 * bytes), from the whole body of a page of one member, whose stated length,
 * the body's last 4 bytes, is the page's (from a body cut short it would read
 * on as if zero bytes followed).
 */
function wholeStartFits(input: Uint8Array, length: number, pageLength: number, compressedLength: number): boolean {
  if (length < 256 * 1024 || input.length !== compressedLength || input.length < 18) return false
  const end = input.length
  return ((input[end - 4]! | input[end - 3]! << 8 | input[end - 2]! << 16 | input[end - 1]! << 24) >>> 0) === pageLength % 2 ** 32
}

/** Decompressors for every codec the reader's default lacks, except LZO. */
export const standardDecompressors: DecompressorTable = Object.freeze({
  GZIP: decompressor('GZIP'),
  ZSTD: decompressor('ZSTD'),
  BROTLI: decompressor('BROTLI'),
  LZ4: decompressor('LZ4'),
  LZ4_RAW: decompressor('LZ4_RAW'),
})
