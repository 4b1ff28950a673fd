// RLE / bit-packed hybrid, used for levels, dictionary indices and booleans.
//
//   [length: 4 bytes little-endian, when the caller gives none]
//   run*  header: unsigned varint
//           header & 1 == 0   RLE run: header >> 1 copies of one value stored
//                             in ceil(bitWidth / 8) bytes, little-endian
//           header & 1 == 1   bit-packed run: (header >> 1) groups of 8 values,
//                             bitWidth bits each, (header >> 1) * bitWidth bytes
//
// Runs are read until the output is full; the cursor then stands at the start
// plus the declared length, however many bytes the runs took.

import type { ByteCursor } from '../types'
import { decodeVarint } from '../thrift'
import { type MappedOutput, type NumberOutput, countMapped, keepMapped, packedByteLength, unpackBits, unpackMapped } from './bitpack'

/** Below this length a run is written by a loop; `fill` costs more. */
const SHORT_RUN = 16

/** Bits needed to write `maxLevel`: 0 for 0, 1 for 1, 2 for 2..3, 3 for 4..7, ... */
export function bitWidthOf(maxLevel: number): number {
  return 32 - Math.clz32(maxLevel)
}

/**
 * Fills `output` (its length is the value count) with unsigned values of
 * `bitWidth` bits. Without `byteLength` a 4-byte little-endian length comes first.
 */
export function decodeHybridRuns(
  cursor: ByteCursor,
  bitWidth: number,
  output: NumberOutput,
  byteLength?: number,
): void {
  decodeHybridFrom(cursor, bitWidth, 0, output, byteLength)
}

/**
 * As decodeHybridRuns, but `output` receives values `skip` … `skip +
 * output.length`: the runs before them are passed over, bit-packed ones by
 * their length alone. Passed-over values equal to `counted` are counted (for
 * definition levels: the values before a window); the count is returned, or
 * -1 when a passed-over value lies above `counted` (a level out of range,
 * which a whole decoding reports with its place). Every run read is checked
 * as when its values are written.
 */
export function decodeHybridFrom(
  cursor: ByteCursor,
  bitWidth: number,
  skip: number,
  output: NumberOutput,
  byteLength?: number,
  counted = -1,
): number {
  if (!Number.isInteger(bitWidth) || bitWidth < 0 || bitWidth > 32) {
    throw new Error(`parquet invalid bit width ${bitWidth}`)
  }
  const { view } = cursor
  const end = view.byteLength
  if (byteLength === undefined) {
    if (cursor.offset + 4 > end) {
      throw new Error(`parquet hybrid length prefix at offset ${cursor.offset} past end ${end}`)
    }
    byteLength = view.getUint32(cursor.offset, true)
    cursor.offset += 4
  }
  const start = cursor.offset
  if (!Number.isInteger(byteLength) || byteLength < 0 || byteLength > end - start) {
    throw new Error(`parquet hybrid length ${byteLength} at offset ${start} exceeds the ${end - start} bytes left`)
  }

  const bytes = new Uint8Array(view.buffer, view.byteOffset, end)
  const total = skip + output.length
  const valueBytes = (bitWidth + 7) >>> 3
  let position = 0
  let found = 0
  let above = false
  while (position < total) {
    const header = decodeVarint(cursor)
    if ((header & 1) === 0) {
      const runEnd = Math.min(position + (header >>> 1), total)
      const offset = cursor.offset
      if (offset + valueBytes > end) {
        throw new Error(`parquet RLE run value at offset ${offset} past end ${end}`)
      }
      let value = 0
      for (let i = valueBytes - 1; i >= 0; i--) value = value * 256 + bytes[offset + i]!
      cursor.offset = offset + valueBytes
      if (position < skip && counted >= 0) {
        if (value > counted) above = true
        else if (value === counted) found += Math.min(runEnd, skip) - position
      }
      const from = Math.max(position, skip)
      if (runEnd - from < SHORT_RUN) {
        for (let i = from - skip; i < runEnd - skip; i++) output[i] = value
      } else {
        output.fill(value, from - skip, runEnd - skip)
      }
      position = runEnd
    } else {
      const groups = header >>> 1
      const offset = cursor.offset
      const count = Math.min(groups * 8, total - position)
      const passed = Math.max(0, Math.min(position + count, skip) - position)
      if (bitWidth === 0) {
        if (counted === 0) found += passed
        if (passed < count) output.fill(0, position + passed - skip, position + count - skip)
      } else {
        if (offset >= end) throw new Error(`parquet bitpack offset ${offset} out of range`)
        const needed = packedByteLength(count, bitWidth)
        if (offset + needed > end) {
          throw new Error(
            `parquet bitpack run of ${count} values at width ${bitWidth} needs ${needed} bytes at offset ${offset}, ${end - offset} remain`,
          )
        }
        if (passed > 0 && counted >= 0) {
          found += countPacked(bytes, offset, bitWidth, passed, counted)
          if (counted < 2 ** bitWidth - 1 && anyAbove(bytes, offset, bitWidth, passed, counted)) above = true
        }
        if (passed < count) {
          // Groups of 8 values start on whole bytes: unpack from the group holding the first wanted value.
          const lead = passed & 7
          const byte = offset + ((passed - lead) >>> 3) * bitWidth
          const wanted = count - passed
          if (lead === 0) {
            unpackBits(bytes, byte, bitWidth, wanted, output, position + passed - skip)
          } else {
            const scratch = new Uint32Array(lead + wanted)
            unpackBits(bytes, byte, bitWidth, lead + wanted, scratch, 0)
            const to = position + passed - skip
            for (let i = 0; i < wanted; i++) output[to + i] = scratch[lead + i]!
          }
        }
      }
      position += count
      cursor.offset = offset + groups * bitWidth
    }
  }
  cursor.offset = start + byteLength
  return above ? -1 : found
}

/**
 * What a walk of runs does with each (see walkRuns): an RLE run of `value`
 * over the positions `from` … `to`, or `wanted` bit-packed values from byte
 * `offset` for the positions from `from` (nothing to read at bit width 0:
 * every value is 0). Either gives false to stop the walk.
 */
interface RunVisitor {
  repeated(value: number, from: number, to: number): boolean
  packed(bytes: Uint8Array, offset: number, from: number, wanted: number): boolean
}

/**
 * Walks `count` values of `bitWidth` bits in runs filling `byteLength` bytes,
 * handing each run to `visit`; malformed runs fail as in decodeHybridFrom.
 * Gives false when the visitor stopped it, the cursor left where it was;
 * otherwise the cursor then stands at the runs' end.
 */
function walkRuns(cursor: ByteCursor, bitWidth: number, count: number, byteLength: number, visit: RunVisitor): boolean {
  if (!Number.isInteger(bitWidth) || bitWidth < 0 || bitWidth > 32) throw new Error(`parquet invalid bit width ${bitWidth}`)
  const { view } = cursor
  const start = cursor.offset
  const end = view.byteLength
  if (!Number.isInteger(byteLength) || byteLength < 0 || byteLength > end - start) {
    throw new Error(`parquet hybrid length ${byteLength} at offset ${start} exceeds the ${end - start} bytes left`)
  }
  const bytes = new Uint8Array(view.buffer, view.byteOffset, end)
  const valueBytes = (bitWidth + 7) >>> 3
  let position = 0
  while (position < count) {
    const header = decodeVarint(cursor)
    const offset = cursor.offset
    if ((header & 1) === 0) {
      const runEnd = Math.min(position + (header >>> 1), count)
      if (offset + valueBytes > end) throw new Error(`parquet RLE run value at offset ${offset} past end ${end}`)
      let value = 0
      for (let i = valueBytes - 1; i >= 0; i--) value = value * 256 + bytes[offset + i]!
      if (!visit.repeated(value, position, runEnd)) return false
      cursor.offset = offset + valueBytes
      position = runEnd
    } else {
      const groups = header >>> 1
      const wanted = Math.min(groups * 8, count - position)
      if (bitWidth !== 0) {
        const needed = packedByteLength(wanted, bitWidth)
        if (offset + needed > end) {
          throw new Error(`parquet bitpack run of ${wanted} values at width ${bitWidth} needs ${needed} bytes at offset ${offset}, ${end - offset} remain`)
        }
      }
      if (!visit.packed(bytes, offset, position, wanted)) return false
      position += wanted
      cursor.offset = offset + groups * bitWidth
    }
  }
  cursor.offset = start + byteLength
  return true
}

/**
 * Decodes `count` values of `bitWidth` bits from runs filling `byteLength`
 * bytes, each value v written as `map[v]` into the output from `outOffset`
 * (see unpackMapped). Gives false at a value past the map; malformed runs
 * fail as in decodeHybridFrom. The cursor then stands at the runs' end.
 */
export function decodeHybridMapped(cursor: ByteCursor, bitWidth: number, count: number, into: MappedOutput, outOffset: number, byteLength: number): boolean {
  const { map, output } = into
  return walkRuns(cursor, bitWidth, count, byteLength, {
    repeated(value, from, to) {
      if (value >= map.length) return false
      output.fill(map[value]!, outOffset + from, outOffset + to)
      return true
    },
    packed(bytes, offset, from, wanted) {
      if (bitWidth !== 0) return unpackMapped(bytes, offset, bitWidth, wanted, into, outOffset + from) >= wanted
      if (map.length === 0) return false
      output.fill(map[0]!, outOffset + from, outOffset + from + wanted)
      return true
    },
  })
}

/**
 * As decodeHybridMapped, but each value v counts one for `map[v]` in
 * `counts`: a run of n equal values counts n at once. Gives how many counts
 * went from 0 to above, or -1 at a value past the map.
 */
export function countHybridMapped(cursor: ByteCursor, bitWidth: number, count: number, map: Uint32Array, counts: Uint32Array, byteLength: number): number {
  let fresh = 0
  const add = (id: number, n: number) => {
    if (counts[id] === 0 && n > 0) fresh++
    counts[id]! += n
  }
  const walked = walkRuns(cursor, bitWidth, count, byteLength, {
    repeated(value, from, to) {
      if (value >= map.length) return false
      add(map[value]!, to - from)
      return true
    },
    packed(bytes, offset, _from, wanted) {
      if (bitWidth === 0) {
        if (map.length === 0) return false
        add(map[0]!, wanted)
        return true
      }
      const found = countMapped(bytes, offset, bitWidth, wanted, map, counts)
      if (found < 0) return false
      fresh += found
      return true
    },
  })
  return walked ? fresh : -1
}

/**
 * Reads `count` values of runs filling `byteLength` bytes and writes the
 * places of those with `pass[v]` 1, as `first` plus their place, into `rows`
 * from `kept`: a run of a passing value writes its places in one loop, a run
 * of another none. Gives the new count, or -1 at a value past `pass`.
 */
export function keepHybridPassing(cursor: ByteCursor, bitWidth: number, count: number, pass: Uint8Array, rows: Uint32Array, kept: number, first: number, byteLength: number): number {
  const walked = walkRuns(cursor, bitWidth, count, byteLength, {
    repeated(value, from, to) {
      if (value >= pass.length) return false
      if (pass[value] === 1) kept = keepRun(rows, kept, first + from, to - from)
      return true
    },
    packed(bytes, offset, from, wanted) {
      if (bitWidth === 0) {
        if (pass.length === 0) return false
        if (pass[0] === 1) kept = keepRun(rows, kept, first + from, wanted)
        return true
      }
      kept = keepMapped(bytes, offset, bitWidth, wanted, pass, rows, kept, first + from)
      return kept >= 0
    },
  })
  return walked ? kept : -1
}

/** Writes the `n` places from `place` into `rows` from `kept`; gives the new count. */
function keepRun(rows: Uint32Array, kept: number, place: number, n: number): number {
  for (let i = 0; i < n; i++) rows[kept + i] = place + i
  return kept + n
}

const COUNT_BLOCK = 4096
const countScratch = new Uint32Array(COUNT_BLOCK)
const ONES = new Uint8Array(256).map((_, byte) => {
  let n = 0
  for (let b = byte; b; b >>>= 1) n += b & 1
  return n
})

/** How many of the first `count` packed values at `offset` equal `value`. */
export function countPacked(bytes: Uint8Array, offset: number, bitWidth: number, count: number, value: number): number {
  if (bitWidth === 1) {
    if (value > 1) return 0
    const whole = count >>> 3
    let ones = 0
    for (let i = 0; i < whole; i++) ones += ONES[bytes[offset + i]!]!
    const rest = count & 7
    if (rest) ones += ONES[bytes[offset + whole]! & ((1 << rest) - 1)]!
    return value === 1 ? ones : count - ones
  }
  if (bitWidth === 2 || bitWidth === 4) {
    if (value >= 1 << bitWidth) return 0
    const perByte = 8 / bitWidth
    const table = fieldCounts(bitWidth, value)
    const whole = Math.floor(count / perByte)
    let n = 0
    for (let i = 0; i < whole; i++) n += table[bytes[offset + i]!]!
    const last = bytes[offset + whole]!
    for (let i = 0; i < count - whole * perByte; i++) if (((last >>> (i * bitWidth)) & ((1 << bitWidth) - 1)) === value) n++
    return n
  }
  let n = 0
  // Blocks are whole groups of 8, so each starts on a whole byte.
  for (let done = 0; done < count; done += COUNT_BLOCK) {
    const size = Math.min(COUNT_BLOCK, count - done)
    unpackBits(bytes, offset + (done >>> 3) * bitWidth, bitWidth, size, countScratch, 0)
    for (let i = 0; i < size; i++) if (countScratch[i] === value) n++
  }
  return n
}

const fieldTables = new Map<number, Uint8Array>()

/** For each byte, how many of its fields of `bitWidth` (2 or 4) bits equal `value`. */
function fieldCounts(bitWidth: number, value: number): Uint8Array {
  const key = bitWidth * 256 + value
  let table = fieldTables.get(key)
  if (!table) {
    const mask = (1 << bitWidth) - 1
    table = new Uint8Array(256).map((_, byte) => {
      let n = 0
      for (let shift = 0; shift < 8; shift += bitWidth) if (((byte >>> shift) & mask) === value) n++
      return n
    })
    fieldTables.set(key, table)
  }
  return table
}

/** Whether any of the first `count` packed values at `offset` exceeds `value`. */
export function anyAbove(bytes: Uint8Array, offset: number, bitWidth: number, count: number, value: number): boolean {
  for (let done = 0; done < count; done += COUNT_BLOCK) {
    const size = Math.min(COUNT_BLOCK, count - done)
    unpackBits(bytes, offset + (done >>> 3) * bitWidth, bitWidth, size, countScratch, 0)
    for (let i = 0; i < size; i++) if (countScratch[i]! > value) return true
  }
  return false
}
