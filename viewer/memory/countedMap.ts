// A Map whose entries count against a file's memory budget and leave it when the budget lets them go.

import { charge, hold, recount, release, touch, unhold } from '../../parquet/memoryBudget'
import type { BudgetEntry, MemoryBudget } from '../../parquet/memoryBudget'

/**
 * Used as the plain Map it is by its callers: `get` counts as a use, `set`
 * counts the value by `sizeOf` (and may let older entries of any cache of the
 * file go), `delete` and `clear` give the bytes back. Once the budget has
 * closed, `set` keeps nothing: a computation that ends after its file was
 * closed stores into a map that stays empty. Without a budget it is a plain Map.
 */
export class CountedMap<K, V> extends Map<K, V> {
  readonly #counted = new Map<K, BudgetEntry>()
  // Which `set` a key's value came from, so that a late drop of a replaced value leaves the new one.
  readonly #tokens = new Map<K, object>()
  readonly #budget: MemoryBudget | null
  readonly #sizeOf: (value: V) => number

  constructor(budget: MemoryBudget | null, sizeOf: (value: V) => number) {
    super()
    this.#budget = budget
    this.#sizeOf = sizeOf
  }

  override get(key: K): V | undefined {
    const entry = this.#counted.get(key)
    if (entry !== undefined && this.#budget !== null) touch(this.#budget, entry)
    return super.get(key)
  }

  override set(key: K, value: V): this {
    return this.#keep(key, value, false)
  }

  /** `set`, with the entry held until `unhold`: it is not let go meanwhile, even past the limit. */
  setHeld(key: K, value: V): this {
    return this.#keep(key, value, true)
  }

  #keep(key: K, value: V, held: boolean): this {
    const budget = this.#budget
    if (budget === null) return super.set(key, value)
    if (budget.closed) return this
    this.delete(key)
    const token = {}
    this.#tokens.set(key, token)
    super.set(key, value)
    const entry = charge(
      budget,
      this.#sizeOf(value),
      () => {
        if (this.#tokens.get(key) !== token) return
        this.#tokens.delete(key)
        this.#counted.delete(key)
        super.delete(key)
      },
      held,
    )
    if (entry !== undefined) this.#counted.set(key, entry)
    return this
  }

  override delete(key: K): boolean {
    const entry = this.#counted.get(key)
    if (entry !== undefined && this.#budget !== null) release(this.#budget, entry)
    this.#counted.delete(key)
    this.#tokens.delete(key)
    return super.delete(key)
  }

  override clear(): void {
    if (this.#budget !== null) for (const entry of this.#counted.values()) release(this.#budget, entry)
    this.#counted.clear()
    this.#tokens.clear()
    super.clear()
  }

  /** Keeps the key's entry from being let go until as many `unhold` calls. */
  hold(key: K): void {
    const entry = this.#counted.get(key)
    if (entry !== undefined) hold(entry)
  }

  unhold(key: K): void {
    const entry = this.#counted.get(key)
    if (entry !== undefined && this.#budget !== null) unhold(this.#budget, entry)
  }

  /** Measures the key's value again (it grew: texts made from bytes). */
  recount(key: K): void {
    const entry = this.#counted.get(key)
    const value = super.get(key)
    if (entry !== undefined && value !== undefined && this.#budget !== null) recount(this.#budget, entry, this.#sizeOf(value))
  }
}
