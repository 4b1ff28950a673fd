import type { ParquetValue } from '../../parquet/types'
import { PAGE_SIZE } from '../access'
import type { ColumnArray } from '../access'
import { filterKeyOf, filterPredicate, isTextKeys } from '../pipeline'
import type { FilterKey, FilterSpec, ValuePredicate } from '../pipeline'
import { KeySet, type ReadonlyKeys } from '../pipeline/keySet'
import type { ColumnLookup } from './sortOrder'
import { listKeyTest } from './listKeyFilter'
import { keepPackedRows, packedKeys, packedRowTest } from './packedKeyFilter'
import type { PackedKeys } from './packedKeyFilter'
import { spanKeyTestOnClock } from './spanKeyFilter'
import { holdsKey, textKeyTable } from './textKeyTable'
import type { RowTest } from './spanKeyFilter'
import { takeScratch } from './scratch'
import type { WorkClock } from './workClock'

const SLICE = 1 << 15

interface Check {
  values: ColumnArray
  passes: ValuePredicate
  /** Set where the filter tests rows without their values (texts kept as bytes, compact columns). */
  rowTest: RowTest | null
  /** Set for keys over packed numbers, whose rows a loop of its own keeps when this is the only filter. */
  packed?: PackedKeys
  /** Set for booleans and dictionary codes, likewise. */
  coded?: CodedTest
}

/**
 * The ascending rows that pass every filter, or null when there are no
 * filters (every row, in file order); filters on columns not at hand are
 * ignored. The same rule as the pipeline's applyFilters, cut into slices.
 */
export async function filterRows(
  rowCount: number,
  filters: readonly FilterSpec[],
  columnOf: ColumnLookup,
  clock: WorkClock,
  onRows?: (rowsDone: number) => void,
): Promise<Uint32Array | null> {
  if (filters.length === 0) return null
  const checks: Check[] = []
  for (const filter of filters) {
    const values = columnOf(filter.column)
    if (values === undefined) continue
    // A test by row first: a span column's needs no predicate, whose set of a million keys would cost seconds.
    const packed = values.spans === undefined ? await packedKeys(filter, values, clock) : undefined
    let rowTest =
      values.spans !== undefined
        ? await spanKeyTestOnClock(filter, values.spans, clock)
        : packed !== undefined
          ? packedRowTest(packed)
          : ((await listKeyTest(filter, values, clock)) ?? null)
    let passes: ValuePredicate = () => true
    let coded: CodedTest | undefined
    if (rowTest === null) {
      passes = await predicateOnClock(filter, clock)
      coded = codedTest(values, passes)
      rowTest = coded !== undefined ? codedRowTest(coded) : (maskedTest(values, passes) ?? null)
    }
    checks.push({ values, passes, rowTest, packed, coded })
  }
  const rows = takeScratch(rowCount)
  let kept = 0
  // A slice lies within one page of every column, so each check reads one
  // list; a quarter page, as a test of a text by its bytes takes about a
  // microsecond and a page of them would be a long step.
  for (let start = 0; start < rowCount; start += ROW_SLICE) {
    const end = Math.min(rowCount, start + ROW_SLICE)
    kept = keepPassing(checks, Math.floor(start / PAGE_SIZE), rows, kept, start, end)
    if (clock.due()) {
      onRows?.(end)
      await clock.pause()
    }
  }
  // A view, not a copy: copying would cost a first write to every page of a new array.
  return kept === rowCount ? rows : rows.subarray(0, kept)
}

/** Rows tested between looks at the clock: a page divided evenly. */
const ROW_SLICE = PAGE_SIZE / 4

/** Rows start … end−1, all in page `page`, that pass every check, written into `rows` from `kept`; returns the new count. */
function keepPassing(checks: Check[], page: number, rows: Uint32Array, kept: number, start: number, end: number): number {
  const empty: ArrayLike<ParquetValue> = []
  const first = page * PAGE_SIZE
  if (checks.length === 1) {
    const { values, passes, rowTest, packed, coded } = checks[0] as Check
    if (packed !== undefined) return keepPackedRows(packed, rows, kept, start, end)
    if (coded !== undefined) return keepCoded(coded, rows, kept, start, end)
    if (rowTest !== null) {
      for (let row = start; row < end; row++) if (rowTest(row)) rows[kept++] = row
      return kept
    }
    const items = values.pages[page] ?? empty
    for (let row = start; row < end; row++) if (passes(items[row - first])) rows[kept++] = row
    return kept
  }
  // A span column's pages are its texts, made on first use: a test by row never asks for them.
  const pages = checks.map((check) => (check.rowTest === null ? (check.values.pages[page] ?? empty) : empty))
  for (let row = start; row < end; row++) {
    let pass = true
    for (let c = 0; c < checks.length && pass; c++) {
      const check = checks[c] as Check
      pass = check.rowTest === null ? check.passes((pages[c] as ArrayLike<ParquetValue>)[row - first]) : check.rowTest(row)
    }
    if (pass) rows[kept++] = row
  }
  return kept
}

/** Keys up to this many go in one plain set at once; more are taken a slice at a time into a set that grows in small steps. */
const PLAIN_KEYS = 1 << 16

async function keysOnClock(keys: readonly FilterKey[], clock: WorkClock): Promise<ReadonlyKeys> {
  if (keys.length <= PLAIN_KEYS) return new Set(keys)
  const set = new KeySet()
  for (let i = 0; i < keys.length; i++) {
    set.add(keys[i] as FilterKey)
    if ((i & 4095) === 4095 && clock.due()) await clock.pause()
  }
  return set
}

/** The filter's predicate (the pipeline's rule), its keys taken on the clock when there are very many. */
async function predicateOnClock(filter: FilterSpec, clock: WorkClock): Promise<ValuePredicate> {
  const { operator, value } = filter
  if (operator !== 'one_of' && operator !== 'none_of') return filterPredicate(filter)
  const keep = operator === 'one_of'
  // Text keys met by a column whose texts are values (also grouped by, say): looked up by their bytes.
  if (isTextKeys(value)) {
    const table = await textKeyTable(value, clock)
    return (item) => holdsKey(table, filterKeyOf(item)) === keep
  }
  if (!Array.isArray(value) || value.length <= PLAIN_KEYS) return filterPredicate(filter)
  const keys = await keysOnClock(value as FilterKey[], clock)
  return (item) => keys.has(filterKeyOf(item)) === keep
}

/** A compact column's rows read through a table of whether each code passes (false and true for booleans). */
interface CodedTest {
  source: Uint8Array | Uint32Array
  pass: Uint8Array
  nulls: Uint8Array | undefined
  passNull: boolean
}

/** Booleans' and dictionary codes' tables, asking the predicate once per distinct value; undefined for other columns. */
function codedTest(values: ColumnArray, passes: ValuePredicate): CodedTest | undefined {
  const { nulls, flags, codes, dictionary } = values
  const passNull = passes(null)
  if (flags !== undefined) return { source: flags, pass: Uint8Array.of(passes(false) ? 1 : 0, passes(true) ? 1 : 0), nulls, passNull }
  if (codes !== undefined && dictionary !== undefined) return { source: codes, pass: Uint8Array.from(dictionary, (entry) => (passes(entry) ? 1 : 0)), nulls, passNull }
  return undefined
}

function codedRowTest({ source, pass, nulls, passNull }: CodedTest): RowTest {
  return (row) => (nulls !== undefined && nulls[row] === 1 ? passNull : pass[source[row] as number] === 1)
}

/** A masked column of packed numbers tested by the predicate: no key set serves every predicate. */
function maskedTest(values: ColumnArray, passes: ValuePredicate): RowTest | undefined {
  const { nulls, packed } = values
  if (packed === undefined || nulls === undefined) return undefined
  const passNull = passes(null)
  const numbers = packed as Float64Array | Int32Array
  if (values.bigints === true) return (row) => (nulls[row] === 1 ? passNull : passes(BigInt(numbers[row] as number)))
  return (row) => (nulls[row] === 1 ? passNull : passes(numbers[row] as number))
}

// One loop per kind of array, each compiled for its own.
function keepCoded(test: CodedTest, rows: Uint32Array, kept: number, start: number, end: number): number {
  return test.source instanceof Uint8Array ? keepByBytes(test.source, test, rows, kept, start, end) : keepByCodes(test.source, test, rows, kept, start, end)
}

function keepByBytes(source: Uint8Array, { pass, nulls, passNull }: CodedTest, rows: Uint32Array, kept: number, start: number, end: number): number {
  for (let row = start; row < end; row++) {
    if (nulls !== undefined && nulls[row] === 1 ? passNull : pass[source[row] as number] === 1) rows[kept++] = row
  }
  return kept
}

function keepByCodes(source: Uint32Array, { pass, nulls, passNull }: CodedTest, rows: Uint32Array, kept: number, start: number, end: number): number {
  for (let row = start; row < end; row++) {
    if (nulls !== undefined && nulls[row] === 1 ? passNull : pass[source[row] as number] === 1) rows[kept++] = row
  }
  return kept
}

/** 0, 1, …, count−1, filled in slices. */
export async function allRows(count: number, clock: WorkClock): Promise<Uint32Array> {
  const rows = takeScratch(count)
  for (let start = 0; start < count; start += SLICE) {
    countUp(rows, start, Math.min(count, start + SLICE))
    if (clock.due()) await clock.pause()
  }
  return rows
}

function countUp(rows: Uint32Array, start: number, end: number): void {
  for (let i = start; i < end; i++) rows[i] = i
}
