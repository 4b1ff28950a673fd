// The codecs' WebAssembly module and the one call that runs a page through it.
//
// Built by scripts/build-codecs-wasm.sh from wasm/*.c; compiled once,
// instantiated on first use, and replaced after a trap, so that a page which
// broke one decoder call cannot leave the next one a broken heap.
import { CODECS_WASM_BASE64 } from './wasm/codecsModule'

/** One decoder entry point: bytes written, or -1 with `failure` naming why. */
type Entry = (input: number, inputLength: number, output: number, outputLength: number) => number

interface CodecExports {
  memory: WebAssembly.Memory
  allocate: (size: number) => number
  release: (pointer: number) => void
  failure: () => number
  gzip: Entry
  zstd: Entry
  brotli: Entry
  lz4: Entry
  lz4_raw: Entry
  // The first `outputLength` bytes of a page; the input may be only the start of its body.
  gzip_start: Entry
  // A start from a whole body, with room in `output` for GZIP_START_ROOM bytes more.
  gzip_start_whole: Entry
  zstd_start: Entry
  brotli_start: Entry
  lz4_raw_start: Entry
}

export type CodecEntry = 'gzip' | 'zstd' | 'brotli' | 'lz4' | 'lz4_raw' | 'gzip_start' | 'gzip_start_whole' | 'zstd_start' | 'brotli_start' | 'lz4_raw_start'

/** The module's memory limit (set at link time): a page and its compressed bytes must fit below it. */
export const CODEC_MEMORY_LIMIT = 2 ** 30
/** Room kept below the limit for the decoders' own tables and the heap's bookkeeping. */
const RESERVED = 32 * 2 ** 20
/** A module whose memory grew beyond this (for one large page) is dropped after the page, so the memory goes back. */
const KEPT_MEMORY = 64 * 2 ** 20

let compiled: WebAssembly.Module | undefined
let compiling: Promise<void> | undefined
let current: CodecExports | undefined

function moduleBytes(): Uint8Array {
  const binary = atob(CODECS_WASM_BASE64)
  const bytes = new Uint8Array(binary.length)
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i)
  return bytes
}

/**
 * Compiles the module off the page's main work, so the first compressed page
 * read does not wait for it; reads started before it settles compile it themselves.
 */
export function readyDecompressors(): Promise<void> {
  compiling ??= WebAssembly.compile(moduleBytes() as BufferSource).then(module => { compiled ??= module })
  return compiling
}

function instance(): CodecExports {
  if (current) return current
  compiled ??= new WebAssembly.Module(moduleBytes() as BufferSource)
  current = new WebAssembly.Instance(compiled, {}).exports as unknown as CodecExports
  return current
}

/** The C text at `pointer` in the module's memory. */
function textAt(memory: WebAssembly.Memory, pointer: number): string {
  const bytes = new Uint8Array(memory.buffer)
  let end = pointer
  while (end < bytes.length && bytes[end] !== 0) end++
  return new TextDecoder().decode(bytes.subarray(pointer, end))
}

/**
 * Output room beyond the wanted bytes: ZSTD's start writes whole blocks, of
 * up to 128 KiB; libdeflate stops before a stored block (up to 65,535 bytes)
 * or match (258) that does not fit.
 */
const OUTPUT_ROOM: Partial<Record<CodecEntry, number>> = { zstd_start: 128 * 1024, gzip_start_whole: 65535 + 258 }

/**
 * Decodes `input` with one entry point into exactly `outputLength` bytes (a
 * whole page, or with a start entry a page's first bytes); fails with an
 * Error naming `codec` for anything else. The caller has checked the page's
 * length against the codec's expansion bound. Only bytes `from` … `kept` are
 * copied out, into the buffer `into` gives when there is one.
 */
export function runCodec(
  codec: string, entry: CodecEntry, input: Uint8Array, outputLength: number, kept = outputLength, into?: (length: number) => Uint8Array, from = 0,
): Uint8Array {
  return runCodecWith(codec, entry, input, outputLength, output => {
    // Copied by set into a new array: slice() of a view of the module's
    // memory measured 3 to 10 times slower (3.5 to 11 ms a megabyte).
    const length = Math.max(Math.min(kept, outputLength) - from, 0)
    const result = into?.(length) ?? new Uint8Array(length)
    result.set(output.subarray(from, from + result.length))
    return result
  })
}

/**
 * As runCodec, but `look` is given the decoded bytes where they lie, in the
 * module's memory, and its result returned: the view is valid only until
 * `look` returns, and `look` must not run a codec.
 */
export function runCodecWith<T>(codec: string, entry: CodecEntry, input: Uint8Array, outputLength: number, look: (output: Uint8Array) => T): T {
  if (input.length + outputLength + (OUTPUT_ROOM[entry] ?? 0) > CODEC_MEMORY_LIMIT - RESERVED) {
    throw new Error(`parquet ${codec} page of ${outputLength} bytes exceeds the decoder's memory of ${CODEC_MEMORY_LIMIT - RESERVED} bytes`)
  }
  let codecs: CodecExports
  try {
    codecs = instance()
  } catch (error) {
    throw new Error(`parquet ${codec} decoder unavailable: ${error instanceof Error ? error.message : String(error)}`)
  }
  const inputAt = codecs.allocate(Math.max(1, input.length))
  const outputAt = codecs.allocate(Math.max(1, outputLength + (OUTPUT_ROOM[entry] ?? 0)))
  try {
    if (inputAt === 0 || outputAt === 0) throw new Error(`parquet ${codec} page of ${outputLength} bytes does not fit in the decoder's memory`)
    new Uint8Array(codecs.memory.buffer).set(input, inputAt)
    let written: number
    try {
      written = codecs[entry](inputAt, input.length, outputAt, outputLength)
    } catch (error) {
      // A trap leaves the heap as the failed call left it: the next page gets a new instance.
      current = undefined
      throw new Error(`parquet ${codec} decoder stopped: ${error instanceof Error ? error.message : String(error)}`)
    }
    if (written < 0) throw new Error(`parquet ${codec} page does not decode: ${textAt(codecs.memory, codecs.failure())}`)
    if (written !== outputLength) throw new Error(`parquet ${codec} page decodes to ${written} bytes, its header says ${outputLength}`)
    return look(new Uint8Array(codecs.memory.buffer, outputAt, outputLength))
  } finally {
    if (current === codecs) {
      if (outputAt !== 0) codecs.release(outputAt)
      if (inputAt !== 0) codecs.release(inputAt)
      if (codecs.memory.buffer.byteLength > KEPT_MEMORY) current = undefined
    }
  }
}

/**
 * A page's first `length` bytes by a start entry, copying into the module
 * only about the share of `input` those bytes take (a window near a page's
 * start would otherwise copy the whole body in for a few kilobytes out); when
 * that share falls short, or fails for any reason, the whole of `input` is
 * tried, and only that try's failure counts (`look` as for runCodecWith).
 */
export function runCodecStart<T>(
  codec: string, entry: CodecEntry, input: Uint8Array, length: number, pageLength: number, compressedLength: number, look: (output: Uint8Array) => T,
): T {
  const share = Math.ceil(compressedLength * (length / Math.max(pageLength, 1)) * 1.25) + (START_INPUT_ROOM[entry] ?? 16 * 1024)
  if (share < input.length) {
    try {
      return runCodecWith(codec, entry, input.subarray(0, share), length, look)
    } catch {
      // the share was too short for these bytes, or the stream is damaged: the whole input decides
    }
  }
  return runCodecWith(codec, entry, input, length, look)
}

/** `output`'s bytes from … to, copied into a new array. */
export function copyOut(output: Uint8Array, from = 0, to = output.length): Uint8Array {
  const result = new Uint8Array(to - from)
  result.set(output.subarray(from, to))
  return result
}

/**
 * Input copied beyond a start's share of the body: for headers and stretches
 * that compress worse than the rest, and for ZSTD a whole block, which it
 * needs before its first byte out.
 */
const START_INPUT_ROOM: Partial<Record<CodecEntry, number>> = { zstd_start: 132 * 1024 }
