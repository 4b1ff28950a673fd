// The WebAssembly Snappy decoder (snappy.c): several times faster than the
// JavaScript one on large pages. Input and output are copied through the
// module's memory, which grows to the largest page seen. Where WebAssembly is
// unavailable the module stays unloaded and callers use the JavaScript decoder.

import { SNAPPY_WASM_BASE64 } from './snappyModule'

interface SnappyModule {
  memory: WebAssembly.Memory
  decompress: (input: number, inputLength: number, output: number, outputLength: number, prefix: number) => number
  scan: (input: number, inputLength: number, outputLength: number, spacing: number, points: number, capacity: number) => number
  scanDecode: (input: number, inputLength: number, output: number, outputLength: number, spacing: number, points: number, capacity: number) => number
  decompressFrom: (input: number, inputLength: number, output: number, outputLength: number) => number
  heapBase: number
}

/** Spare bytes the decoder may touch after its input and after its output. */
const SLACK = 16
const PAGE = 65536

let loaded: SnappyModule | null | undefined

function load(): SnappyModule | null {
  if (loaded !== undefined) return loaded
  try {
    const binary = atob(SNAPPY_WASM_BASE64)
    const bytes = new Uint8Array(binary.length)
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i)
    const instance = new WebAssembly.Instance(new WebAssembly.Module(bytes), {})
    const exports = instance.exports as unknown as {
      memory: WebAssembly.Memory
      decompress: SnappyModule['decompress']
      scan: SnappyModule['scan']
      scan_decode: SnappyModule['scanDecode']
      decompress_from: SnappyModule['decompressFrom']
      __heap_base: WebAssembly.Global
    }
    loaded = {
      memory: exports.memory, decompress: exports.decompress, scan: exports.scan, scanDecode: exports.scan_decode,
      decompressFrom: exports.decompress_from,
      heapBase: Number(exports.__heap_base.value),
    }
  } catch {
    loaded = null
  }
  return loaded
}

/**
 * Decodes `input` into `output` (with `prefix`, only its first
 * `output.length` bytes; with `fromElement`, `input` is a stretch of elements
 * from a restart point, without the length preamble, decoded as a prefix,
 * of which the first `skip` bytes are left out). False when the module is unavailable or the stream
 * is rejected: the JavaScript decoder then decides, with its message.
 */
export function snappyDecompressWasm(input: Uint8Array, output: Uint8Array, prefix: boolean, fromElement = false, skip = 0): boolean {
  const snappy = load()
  if (!snappy) return false
  const inputAt = snappy.heapBase
  const outputAt = alignUp(inputAt + input.length + SLACK, 16)
  const heap = heapWith(snappy, outputAt + skip + output.length + SLACK)
  if (!heap) return false
  heap.set(input, inputAt)
  const failure = fromElement
    ? snappy.decompressFrom(inputAt, input.length, outputAt, skip + output.length)
    : snappy.decompress(inputAt, input.length, outputAt, output.length, prefix ? 1 : 0)
  if (failure !== 0) return false
  output.set(heap.subarray(outputAt + skip, outputAt + skip + output.length))
  return true
}

/** A whole stream's restart points, and its decoded bytes when asked for. */
export interface SnappyScan {
  /** Pairs of input and output positions where decoding may begin, by output position. */
  points: Uint32Array
  /** A view of the module's memory: valid only until the next call into the module. */
  decoded?: Uint8Array
}

/**
 * Restart points about every `spacing` output bytes of `input`, a whole
 * stream of `outputLength` bytes (see scan in snappy.c), and with `decode`
 * the decoded bytes, left in the module's memory so that reading a page once
 * costs no buffer of its size. Null when the module is unavailable or the
 * stream is rejected.
 */
export function snappyScanWasm(input: Uint8Array, outputLength: number, spacing: number, decode: boolean): SnappyScan | null {
  const snappy = load()
  if (!snappy) return null
  const capacity = Math.floor(outputLength / spacing) + 2
  const inputAt = snappy.heapBase
  const outputAt = alignUp(inputAt + input.length + SLACK, 16)
  const pointsAt = alignUp(outputAt + (decode ? outputLength + SLACK : 0), 16)
  const heap = heapWith(snappy, pointsAt + capacity * 12)
  if (!heap) return null
  heap.set(input, inputAt)
  const kept = decode
    ? snappy.scanDecode(inputAt, input.length, outputAt, outputLength, spacing, pointsAt, capacity)
    : snappy.scan(inputAt, input.length, outputLength, spacing, pointsAt, capacity)
  if (kept < 1) return null
  const points = new Uint32Array(heap.buffer, pointsAt, kept * 2).slice()
  return decode ? { points, decoded: heap.subarray(outputAt, outputAt + outputLength) } : { points }
}

/** The module's memory as bytes, grown first to hold `needed` bytes; null when it can't grow that far. */
function heapWith(snappy: SnappyModule, needed: number): Uint8Array | null {
  const { memory } = snappy
  if (needed > 2 ** 32 - PAGE) return null
  if (needed > memory.buffer.byteLength) {
    try {
      memory.grow(Math.ceil((needed - memory.buffer.byteLength) / PAGE))
    } catch {
      return null
    }
  }
  return new Uint8Array(memory.buffer)
}

function alignUp(value: number, step: number): number {
  return Math.ceil(value / step) * step
}
