// Raw Snappy block decoder (no framing, no checksums).
//
//   preamble   uncompressed length, unsigned LEB128 (skipped: the caller knows it)
//   elements   tag byte; its two low bits give the kind:
//     0 literal  len-1 in tag bits 2..7; 60..63 mean 1..4 little-endian length
//                bytes follow (holding len-1); then the literal bytes
//     1 copy     len-4 in tag bits 2..4, offset bits 8..10 in tag bits 5..7,
//                then one byte of offset bits 0..7
//     2 copy     len-1 in tag bits 2..7, then a 2-byte little-endian offset
//     3 copy     len-1 in tag bits 2..7, then a 4-byte little-endian offset
//
// The output buffer is allocated once by the caller at its final size; every
// element is checked against its end before anything is written.

import { snappyDecompressWasm } from './wasm/snappyWasm'

/** Keeps the low 1..4 bytes of a literal's length word; index 0 unused. */
const LITERAL_LENGTH_MASKS = [0, 0xff, 0xffff, 0xffffff, 0xffffffff]

/** Below this length bytes are moved one by one; a block copy's call costs more. */
const SHORT_COPY = 16

/**
 * From this output length on, the WebAssembly decoder takes the block: below
 * it, copying through its memory costs about what it saves.
 */
const WASM_FROM = 4096

/** Decodes `input` into `output`, whose length is the expected decompressed length. */
export function snappyDecompress(input: Uint8Array, output: Uint8Array): void {
  if (output.length >= WASM_FROM && snappyDecompressWasm(input, output, false)) return
  decode(input, output, false)
}

/**
 * Decodes the first `output.length` bytes of `input` and stops there: a
 * window that needs the start of a page decompresses only that start.
 */
export function snappyDecompressPrefix(input: Uint8Array, output: Uint8Array): void {
  if (output.length >= WASM_FROM && snappyDecompressWasm(input, output, true)) return
  decode(input, output, true)
}

/** The JavaScript decoder alone; its messages are the ones callers see. */
export function snappyDecompressInScript(input: Uint8Array, output: Uint8Array, prefix = false): void {
  decode(input, output, prefix)
}

/**
 * Decodes the first `output.length` bytes of a stretch of elements that
 * starts at a restart point, where no later copy reaches back before it:
 * copies count back from there as from a stream's start. The first `skip`
 * decoded bytes are left out of `output`.
 */
export function snappyDecompressFrom(stretch: Uint8Array, output: Uint8Array, skip = 0): void {
  if (skip + output.length >= WASM_FROM && snappyDecompressWasm(stretch, output, true, true, skip)) return
  const whole = skip ? new Uint8Array(skip + output.length) : output
  decode(stretch, whole, true, false)
  if (skip) output.set(whole.subarray(skip))
}

function decode(input: Uint8Array, output: Uint8Array, prefix: boolean, preamble = true): void {
  const inputLength = input.length
  const outputLength = output.length
  let pos = 0
  let outPos = 0

  if (preamble) {
    // The preamble's value is not checked: the final count decides.
    while (pos < inputLength && (input[pos]! & 0x80) !== 0) pos++
    pos++
    if (outputLength !== 0 && pos >= inputLength) {
      throw new Error('invalid snappy length header')
    }
  }

  while (pos < inputLength && !(prefix && outPos === outputLength)) {
    const tag = input[pos]!
    pos++
    if (pos >= inputLength) throw new Error('snappy missing eof marker')

    if ((tag & 3) === 0) {
      let length = (tag >>> 2) + 1
      if (length > 60) {
        if (pos + 3 >= inputLength) {
          throw new Error('snappy error literal pos + 3 >= inputLength')
        }
        const extraBytes = length - 60
        // Four bytes in plain arithmetic: a 4-byte length word may reach 2^32.
        const word =
          input[pos]! +
          input[pos + 1]! * 0x100 +
          input[pos + 2]! * 0x10000 +
          input[pos + 3]! * 0x1000000
        length = (word % (LITERAL_LENGTH_MASKS[extraBytes]! + 1)) + 1
        pos += extraBytes
      }
      if (pos + length > inputLength) {
        throw new Error('snappy error literal exceeds input length')
      }
      if (outPos + length > outputLength) {
        if (!prefix) throw new Error('snappy premature end of input')
        length = outputLength - outPos
      }
      if (length < SHORT_COPY) {
        for (let i = 0; i < length; i++) output[outPos + i] = input[pos + i]!
      } else {
        output.set(input.subarray(pos, pos + length), outPos)
      }
      pos += length
      outPos += length
      continue
    }

    let length: number
    let offset: number
    switch (tag & 3) {
      case 1:
        length = ((tag >>> 2) & 7) + 4
        offset = ((tag >>> 5) << 8) | input[pos]!
        pos += 1
        break
      case 2:
        if (pos + 1 >= inputLength) throw new Error('snappy error end of input')
        length = (tag >>> 2) + 1
        offset = input[pos]! | (input[pos + 1]! << 8)
        pos += 2
        break
      default:
        if (pos + 3 >= inputLength) throw new Error('snappy error end of input')
        length = (tag >>> 2) + 1
        offset =
          (input[pos]! | (input[pos + 1]! << 8) | (input[pos + 2]! << 16) | (input[pos + 3]! << 24)) >>> 0
        pos += 4
    }
    if (offset === 0) {
      throw new Error(`snappy invalid offset ${offset} pos ${pos} inputLength ${inputLength}`)
    }
    if (offset > outPos) throw new Error('snappy cannot copy from before start of buffer')
    if (outPos + length > outputLength) {
      if (!prefix) throw new Error('snappy premature end of input')
      length = outputLength - outPos
    }
    if (offset >= length && length >= SHORT_COPY) {
      // No overlap: the block copy gives the same bytes as the one-at-a-time copy.
      output.copyWithin(outPos, outPos - offset, outPos - offset + length)
    } else {
      // Ascending byte copy; when it overlaps, the last `offset` bytes repeat.
      for (let i = 0; i < length; i++) output[outPos + i] = output[outPos - offset + i]!
    }
    outPos += length
  }

  if (outPos !== outputLength) throw new Error('snappy premature end of input')
}

/**
 * Walks a stream of literals alone, telling `visit` where each element's tag
 * and bytes begin and the output position they are written to. False at the
 * first copy, or when the elements don't add up to `outputLength` bytes.
 */
function walkLiterals(input: Uint8Array, outputLength: number, visit: (tagAt: number, bytesAt: number, op: number) => void): boolean {
  let pos = 0
  while (pos < input.length && (input[pos]! & 0x80) !== 0) pos++
  pos++
  let op = 0
  while (pos < input.length) {
    const tagAt = pos
    const tag = input[pos++]!
    if ((tag & 3) !== 0) return false
    let length = (tag >>> 2) + 1
    if (length > 60) {
      const extra = length - 60
      if (pos + extra > input.length) return false
      let word = 0
      for (let k = extra - 1; k >= 0; k--) word = word * 256 + input[pos + k]!
      length = word + 1
      pos += extra
    }
    if (pos + length > input.length || op + length > outputLength) return false
    visit(tagAt, pos, op)
    pos += length
    op += length
  }
  return op === outputLength
}

/**
 * Restart points (pairs of input and output positions, as the WebAssembly
 * scan lists them) about every `spacing` output bytes of a whole stream of
 * `outputLength` bytes that holds literals only, as writers store data that
 * does not compress (random numbers, timestamps). Only element headers are
 * read, not the literal bytes. Undefined at the first copy, or when the
 * elements don't add up to the stream: the full scan then decides.
 */
export function literalPoints(input: Uint8Array, outputLength: number, spacing: number): Uint32Array | undefined {
  const points: number[] = []
  let nextPoint = 0
  const whole = walkLiterals(input, outputLength, (tagAt, _bytesAt, op) => {
    if (op < nextPoint) return
    points.push(tagAt, op)
    nextPoint = op + spacing
  })
  return whole && points.length > 0 ? Uint32Array.from(points) : undefined
}

/**
 * Where each literal's bytes begin in a stream of literals alone and the
 * output position they are written to, as pairs: any output byte of such a
 * stream is read from the input directly, without decoding from a point
 * before it. Undefined at the first copy, or when the elements don't add up
 * to `outputLength` bytes.
 */
export function literalSpans(input: Uint8Array, outputLength: number): Uint32Array | undefined {
  const spans: number[] = []
  const whole = walkLiterals(input, outputLength, (_tagAt, bytesAt, op) => {
    spans.push(bytesAt, op)
  })
  return whole && spans.length > 0 ? Uint32Array.from(spans) : undefined
}
