import type { ParquetValue } from '../../parquet/types'
import type { ColumnArray } from '../access'
import type { WorkClock } from './workClock'

/**
 * What a column holds, as far as ordering goes. Values of one kind order by
 * value; "text" covers texts, bytes, lists and records, which all order by
 * the collation of their plain texts; "mixed" means kinds that order across
 * each other as texts but among themselves by value, which no key can express.
 */
export type OrderKind = 'float' | 'int64' | 'uint64' | 'boolean' | 'date' | 'text' | 'empty' | 'mixed'

export interface ColumnProfile {
  kind: OrderKind
  hasNull: boolean
  /** Every value is a text (no null, bytes, list or record). */
  allStrings: boolean
}

const INT64_MIN = -(2n ** 63n)
const INT64_LIMIT = 2n ** 63n
const UINT64_LIMIT = 2n ** 64n

const profiles = new WeakMap<ColumnArray, ColumnProfile>()

/** The column's profile, worked out once per column array. */
export async function columnProfile(values: ColumnArray, clock: WorkClock): Promise<ColumnProfile> {
  let profile = profiles.get(values)
  if (profile === undefined) {
    profile = await scanProfile(values, clock)
    profiles.set(values, profile)
  }
  return profile
}

interface Scan {
  kind: OrderKind
  hasNull: boolean
  negative: boolean
  aboveInt64: boolean
  allStrings: boolean
}

async function scanProfile(values: ColumnArray, clock: WorkClock): Promise<ColumnProfile> {
  const { packed } = values
  if (packed instanceof Float64Array) return { kind: packed.length ? 'float' : 'empty', hasNull: false, allStrings: false }
  if (packed instanceof BigInt64Array) return { kind: packed.length ? 'int64' : 'empty', hasNull: false, allStrings: false }
  if (packed instanceof BigUint64Array) return { kind: packed.length ? 'uint64' : 'empty', hasNull: false, allStrings: false }
  const scan: Scan = { kind: 'empty', hasNull: false, negative: false, aboveInt64: false, allStrings: true }
  for (const page of values.pages) {
    if (scan.kind === 'mixed') break
    scanSlice(page, scan, 0, page.length)
    if (clock.due()) await clock.pause()
  }
  let kind = scan.kind
  if (kind === 'int64' && scan.aboveInt64) kind = scan.negative ? 'mixed' : 'uint64'
  return { kind, hasNull: scan.hasNull, allStrings: kind === 'text' && scan.allStrings && !scan.hasNull }
}

function scanSlice(values: ArrayLike<ParquetValue>, scan: Scan, start: number, end: number): void {
  for (let i = start; i < end; i++) {
    const value = values[i]
    let own: OrderKind
    switch (typeof value) {
      case 'number':
        own = 'float'
        break
      case 'bigint':
        own = 'int64'
        if (value < 0n) {
          scan.negative = true
          if (value < INT64_MIN) own = 'mixed'
        } else if (value >= INT64_LIMIT) {
          scan.aboveInt64 = true
          if (value >= UINT64_LIMIT) own = 'mixed'
        }
        break
      case 'boolean':
        own = 'boolean'
        break
      case 'string':
        own = 'text'
        break
      case 'undefined':
        scan.hasNull = true
        continue
      default:
        if (value === null) {
          scan.hasNull = true
          continue
        }
        own = value instanceof Date ? 'date' : 'text'
        scan.allStrings = false
    }
    if (scan.kind === 'empty') scan.kind = own
    else if (scan.kind !== own) own = 'mixed'
    if (own === 'mixed') {
      scan.kind = 'mixed'
      return
    }
  }
}
