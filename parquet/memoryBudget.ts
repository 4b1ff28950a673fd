// One byte budget shared by several caches: past its limit, the least recently used entries go first, whichever cache holds them.

/**
 * What one kept value costs and how to let it go. `drop` removes the value
 * from the cache that holds it (and nothing else: the budget has already
 * forgotten the entry when it calls it).
 */
export interface BudgetEntry {
  bytes: number
  /** Uses under way (a computation reading a whole column): a held entry is not let go. */
  holds: number
  /** Bytes read again from the file at little cost (byte ranges, page bytes): they go before worked-out values. */
  refetchable: boolean
  /** Memory kept only to be reused (idle scratch arrays): it goes before anything read or worked out. */
  spare: boolean
  readonly drop: () => void
}

/**
 * The budget of one open file. `entries` is in order of last use, oldest
 * first. Once closed, everything kept has been let go and nothing more is
 * kept: late results of reads started before closing are dropped on arrival.
 */
export interface MemoryBudget {
  limit: number
  used: number
  readonly entries: Set<BudgetEntry>
  /** The refetchable ones among `entries`, in the same order: let go first without walking past the rest. */
  readonly refetchable: Set<BudgetEntry>
  /** The spare ones among `entries`, in the same order: let go before the refetchable ones. */
  readonly spare: Set<BudgetEntry>
  closed: boolean
  /** Run once when the budget closes: caches forget the source they are keyed by. */
  readonly onClose: (() => void)[]
}

export function createBudget(limit: number): MemoryBudget {
  return { limit, used: 0, entries: new Set(), refetchable: new Set(), spare: new Set(), closed: false, onClose: [] }
}

/**
 * Counts a new value of `bytes` as the most recently used, then lets the
 * oldest go while over the limit. The new entry itself stays, even when it
 * alone passes the limit, until the next one comes: a value let go as soon
 * as it is kept would be read again at once by whoever wanted it kept.
 * Undefined once the budget is closed: the caller must not keep the value
 * then. With `held`, the entry starts held (see `hold`); `refetchable` and
 * `spare` say what it holds (see BudgetEntry).
 */
export function charge(budget: MemoryBudget, bytes: number, drop: () => void, held = false, refetchable = false, spare = false): BudgetEntry | undefined {
  if (budget.closed) return undefined
  const entry: BudgetEntry = { bytes, holds: held ? 1 : 0, refetchable, spare, drop }
  budget.entries.add(entry)
  if (refetchable) budget.refetchable.add(entry)
  if (spare) budget.spare.add(entry)
  budget.used += bytes
  trim(budget, entry)
  return entry
}

/** Marks the entry as just used. */
export function touch(budget: MemoryBudget, entry: BudgetEntry): void {
  if (!budget.entries.delete(entry)) return
  budget.entries.add(entry)
  if (entry.refetchable) {
    budget.refetchable.delete(entry)
    budget.refetchable.add(entry)
  }
  if (entry.spare) {
    budget.spare.delete(entry)
    budget.spare.add(entry)
  }
}

/** Forgets an entry its cache has removed itself (its `drop` is not called). */
export function release(budget: MemoryBudget, entry: BudgetEntry): void {
  if (!budget.entries.delete(entry)) return
  budget.refetchable.delete(entry)
  budget.spare.delete(entry)
  budget.used -= entry.bytes
}

/** Counts the entry anew (a value that grew, or was measured again); it also counts as used. */
export function recount(budget: MemoryBudget, entry: BudgetEntry, bytes: number): void {
  if (!budget.entries.has(entry)) return
  budget.used += bytes - entry.bytes
  entry.bytes = bytes
  touch(budget, entry)
  trim(budget, entry)
}

export function hold(entry: BudgetEntry): void {
  entry.holds++
}

/** Ends one use; the entry may go from now on, when the budget is over its limit. */
export function unhold(budget: MemoryBudget, entry: BudgetEntry): void {
  if (entry.holds > 0) entry.holds--
  trim(budget)
}

/**
 * Lets the least recently used entries that are not held (nor `spared`) go
 * until the budget is within its limit: spare memory first, then
 * refetchable bytes, then the rest. The scattered rows of a sorted view pass
 * many megabytes of pages through the budget for every window; in plain
 * least-recently-used order they would push out the small worked-out forms
 * of every row group (page layouts, decoded index pages), which are what
 * makes the next window quick. Idle scratch arrays of 40 MB each, kept for
 * the next sort, would in turn keep out the page bytes those windows read:
 * after a sort by day, two of them held the budget while every row picked was read again.
 */
export function trim(budget: MemoryBudget, spared?: BudgetEntry): void {
  if (budget.used <= budget.limit) return
  for (const entries of [budget.spare, budget.refetchable, budget.entries]) {
    for (const entry of entries) {
      if (budget.used <= budget.limit) return
      if (entry.holds > 0 || entry === spared) continue
      budget.entries.delete(entry)
      budget.refetchable.delete(entry)
      budget.spare.delete(entry)
      budget.used -= entry.bytes
      entry.drop()
    }
  }
}

/** Lets everything go, held entries too, and keeps nothing from now on. */
export function closeBudget(budget: MemoryBudget): void {
  if (budget.closed) return
  budget.closed = true
  const entries = [...budget.entries]
  budget.entries.clear()
  budget.refetchable.clear()
  budget.spare.clear()
  budget.used = 0
  for (const entry of entries) entry.drop()
  for (const forget of budget.onClose.splice(0)) forget()
}

// The budget a byte source's caches count against, set by whoever opened it.
const budgets = new WeakMap<object, MemoryBudget>()

// What caches made for a source before it had a budget asked to be told.
const waiting = new WeakMap<object, { attached: (() => void)[]; closed: (() => void)[] }>()

function waitingFor(source: object): { attached: (() => void)[]; closed: (() => void)[] } {
  let hooks = waiting.get(source)
  if (hooks === undefined) {
    hooks = { attached: [], closed: [] }
    waiting.set(source, hooks)
  }
  return hooks
}

/**
 * Makes `budget` the one that every cache of `source` counts against. Caches
 * made before (the footer read while the window opens) are let go now when
 * they keep bytes, so that the next use makes them counted, and are told when
 * the budget closes when they keep less.
 */
export function attachBudget(source: object, budget: MemoryBudget): void {
  budgets.set(source, budget)
  const hooks = waiting.get(source)
  if (hooks === undefined) return
  waiting.delete(source)
  budget.onClose.push(...hooks.closed)
  for (const drop of hooks.attached) drop()
}

/** Runs `drop` when `source` gets a budget: for a cache made without one, which counts against nothing. */
export function dropOnBudget(source: object, drop: () => void): void {
  waitingFor(source).attached.push(drop)
}

/** Runs `forget` when the budget `source` has, or will get, closes. */
export function forgetOnClose(source: object, forget: () => void): void {
  const budget = budgets.get(source)
  if (budget === undefined) waitingFor(source).closed.push(forget)
  else if (budget.closed) forget()
  else budget.onClose.push(forget)
}

/** The budget of `source`; undefined for a source nobody gave one (each cache then keeps to its own limit). */
export function budgetOf(source: object): MemoryBudget | undefined {
  return budgets.get(source)
}
