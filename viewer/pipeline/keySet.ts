// A set of filter keys split over many small sets: a single set of a million
// keys stops the page for ~100 ms each time it grows (all of it is rehashed
// in one step); small ones grow in steps too short to notice.

import type { FilterKey } from './filterKey'

/** What the value filter asks of a set of keys; a plain Set has it too. */
export interface ReadonlyKeys {
  readonly size: number
  has(key: FilterKey): boolean
  [Symbol.iterator](): Iterator<FilterKey>
}

const SHARDS = 256
const bits = new DataView(new ArrayBuffer(8))

/** The shard of a key: equal keys (as a Set holds them equal: 0 and −0, every NaN) always share one. */
function shardOf(key: FilterKey): number {
  switch (typeof key) {
    case 'string': {
      const n = key.length
      if (n === 0) return 0
      return (n * 31 + key.charCodeAt(n - 1) * 7 + (n > 1 ? key.charCodeAt(n - 2) * 131 : 0) + key.charCodeAt(n >> 1)) & (SHARDS - 1)
    }
    case 'number': {
      if (key === 0 || key !== key) return 0
      bits.setFloat64(0, key)
      const mixed = Math.imul(bits.getInt32(0) ^ bits.getInt32(4), 0x9e3779b1)
      return mixed >>> 24
    }
    case 'bigint':
      return Number(BigInt.asUintN(8, key))
    default:
      return 0
  }
}

export class KeySet implements ReadonlyKeys {
  private readonly shards: Set<FilterKey>[] = Array.from({ length: SHARDS }, () => new Set())
  private count = 0

  get size(): number {
    return this.count
  }

  has(key: FilterKey): boolean {
    return (this.shards[shardOf(key)] as Set<FilterKey>).has(key)
  }

  add(key: FilterKey): this {
    const shard = this.shards[shardOf(key)] as Set<FilterKey>
    const before = shard.size
    shard.add(key)
    this.count += shard.size - before
    return this
  }

  delete(key: FilterKey): boolean {
    const deleted = (this.shards[shardOf(key)] as Set<FilterKey>).delete(key)
    if (deleted) this.count--
    return deleted
  }

  *[Symbol.iterator](): Iterator<FilterKey> {
    for (const shard of this.shards) yield* shard
  }
}
