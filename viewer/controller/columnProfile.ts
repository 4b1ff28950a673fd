import type { ParquetValue } from '../../parquet/types'
import { CLOCK_STRIDE } from './workClock'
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
}

const INT64_MIN = -(2n ** 63n)

const profiles = new WeakMap<ArrayLike<ParquetValue>, ColumnProfile>()

/** The column's profile, worked out once per column array. */
export async function columnProfile(values: ArrayLike<ParquetValue>, clock: WorkClock): Promise<ColumnProfile> {
  let profile = profiles.get(values)
  if (profile === undefined) {
    profile = await scanProfile(values, clock)
    profiles.set(values, profile)
  }
  return profile
}

async function scanProfile(values: ArrayLike<ParquetValue>, clock: WorkClock): Promise<ColumnProfile> {
  if (values instanceof Float64Array || values instanceof Float32Array || values instanceof Int32Array || values instanceof Uint32Array) {
    return { kind: values.length ? 'float' : 'empty', hasNull: false }
  }
  if (values instanceof BigInt64Array) return { kind: values.length ? 'int64' : 'empty', hasNull: false }
  if (values instanceof BigUint64Array) return { kind: values.length ? 'uint64' : 'empty', hasNull: false }
  let kind: OrderKind = 'empty'
  let hasNull = false
  let negative = false
  let aboveInt64 = false
  const n = values.length
  for (let start = 0; start < n; start += CLOCK_STRIDE) {
    const end = Math.min(n, start + CLOCK_STRIDE)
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
            negative = true
            if (value < INT64_MIN) return { kind: 'mixed', hasNull }
          } else if (value >= 2n ** 63n) {
            if (value >= 2n ** 64n) return { kind: 'mixed', hasNull }
            aboveInt64 = true
          }
          break
        case 'boolean':
          own = 'boolean'
          break
        case 'string':
          own = 'text'
          break
        case 'undefined':
          hasNull = true
          continue
        default:
          if (value === null) {
            hasNull = true
            continue
          }
          own = value instanceof Date ? 'date' : 'text'
      }
      if (kind === 'empty') kind = own
      else if (kind !== own) return { kind: 'mixed', hasNull }
    }
    if (clock.due()) await clock.pause()
  }
  if (kind === 'int64' && aboveInt64) kind = negative ? 'mixed' : 'uint64'
  return { kind, hasNull }
}
