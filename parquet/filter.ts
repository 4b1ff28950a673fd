import type { ParquetValue, RowGroup, SchemaElement } from './types'

// Row filters: a small query language over finished rows, also used to skip
// row groups whose statistics rule out every match.
//
//   { $and: [f, ...] } | { $or: [f, ...] } | { $nor: [f, ...] }
//   { "col": 5, "rec.field": { $gte: 1, $lt: 10 }, "tag": { $in: ["a", "b"] } }

/** Operators of one column condition; all given operators must hold. */
export interface FilterOperators {
  $gt?: ParquetValue
  $gte?: ParquetValue
  $lt?: ParquetValue
  $lte?: ParquetValue
  $eq?: ParquetValue
  $ne?: ParquetValue
  $in?: ParquetValue
  $nin?: ParquetValue
  $not?: FilterCondition
}

/** A plain value (equality) or a record of operators. */
export type FilterCondition = ParquetValue | FilterOperators

/** A filter document: a logical list, or column conditions keyed by (dotted) column path. */
export interface RowFilter {
  $and?: RowFilter[] | FilterCondition
  $or?: RowFilter[] | FilterCondition
  $nor?: RowFilter[] | FilterCondition
  [column: string]: RowFilter[] | FilterCondition
}

type Logical = { op: '$and' | '$or' | '$nor'; list: RowFilter[] }

/** The deciding logical member: the first of $and, $or, $nor whose value is a list. */
function logicalOf(filter: RowFilter): Logical | undefined {
  for (const op of ['$and', '$or', '$nor'] as const) {
    const list = filter[op]
    if (Array.isArray(list)) return { op, list: list as RowFilter[] }
  }
  return undefined
}

function isOperatorRecord(condition: FilterCondition): condition is FilterOperators {
  return typeof condition === 'object' && condition !== null && !Array.isArray(condition) &&
    !(condition instanceof Date) && !ArrayBuffer.isView(condition)
}

/** Top-level column names a filter mentions, each once, in order of first mention. */
export function filterColumnNames(filter: RowFilter | undefined): string[] {
  const names: string[] = []
  const visit = (f: RowFilter): void => {
    const logical = logicalOf(f)
    if (logical) {
      for (const member of logical.list) visit(member)
      return
    }
    for (const path of Object.keys(f)) {
      const name = path.split('.')[0]!
      if (!names.includes(name)) names.push(name)
    }
  }
  if (filter) visit(filter)
  return names
}

/** Member lookup along a dotted path; absent as soon as a step finds nothing. */
export function valueAtPath(record: ParquetValue, path: string): ParquetValue {
  let value: ParquetValue = record
  for (const name of path.split('.')) {
    // own members only: a row has no "constructor" or "toString" column
    if (typeof value !== 'object' || value === null || !Object.hasOwn(value, name)) return undefined
    value = (value as Record<string, ParquetValue>)[name]
  }
  return value
}

type Kind = 'absent' | 'null' | 'boolean' | 'number' | 'bigint' | 'string' | 'bytes' | 'date' | 'list' | 'record'

function kindOf(value: ParquetValue): Kind {
  if (value === undefined) return 'absent'
  if (value === null) return 'null'
  switch (typeof value) {
    case 'boolean': return 'boolean'
    case 'number': return 'number'
    case 'bigint': return 'bigint'
    case 'string': return 'string'
  }
  if (value instanceof Date) return 'date'
  if (ArrayBuffer.isView(value)) return 'bytes'
  if (Array.isArray(value)) return 'list'
  return 'record'
}

/** A text reads as a number when it is not blank and Number() reads it (so "1e3" and "0x10" do). */
function numericOf(value: ParquetValue): number | bigint | undefined {
  if (typeof value === 'number' || typeof value === 'bigint') return value
  if (typeof value === 'boolean') return value ? 1 : 0
  if (typeof value === 'string' && value.trim() !== '') {
    const n = Number(value)
    if (!Number.isNaN(n)) return n
  }
  return undefined
}

function bytesEqual(a: Uint8Array, b: Uint8Array): boolean {
  if (a.length !== b.length) return false
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false
  return true
}

/**
 * Equality of filter values. Strict: same kind and value (1 and 1n differ).
 * Loose also equates numbers, 64-bit integers, booleans and numeric texts of
 * equal value, and null with absent.
 */
export function valuesEqual(a: ParquetValue, b: ParquetValue, strict = true): boolean {
  if (a === b) return true
  const kindA = kindOf(a)
  const kindB = kindOf(b)
  if (!strict && kindA !== kindB) {
    if ((kindA === 'null' && kindB === 'absent') || (kindA === 'absent' && kindB === 'null')) return true
    const x = numericOf(a)
    const y = numericOf(b)
    // number == bigint compares exact values
    if (x !== undefined && y !== undefined && x == y) return true
  }
  if (kindA === 'bytes' && kindB === 'bytes') return bytesEqual(a as Uint8Array, b as Uint8Array)
  if (kindA !== kindB || !a) return false
  if (kindA === 'date') return (a as Date).getTime() === (b as Date).getTime()
  if (kindA === 'list') {
    const x = a as ParquetValue[]
    const y = b as ParquetValue[]
    return x.length === y.length && x.every((item, i) => valuesEqual(item, y[i], strict))
  }
  if (kindA === 'record') {
    const x = a as Record<string, ParquetValue>
    const y = b as Record<string, ParquetValue>
    const keys = Object.keys(x)
    return keys.length === Object.keys(y).length &&
      keys.every(key => Object.hasOwn(y, key) && valuesEqual(x[key], y[key], strict))
  }
  return false
}

/**
 * Order of two values: negative, 0 or positive, or undefined when they don't
 * compare (NaN, absent, mixed kinds other than number/bigint/date-time).
 */
function compareOrder(a: ParquetValue, b: ParquetValue): number | undefined {
  const x = orderKey(a)
  const y = orderKey(b)
  if (x === undefined || y === undefined) return undefined
  if (typeof x === 'string' || typeof y === 'string') {
    if (typeof x !== 'string' || typeof y !== 'string') return undefined
    return x < y ? -1 : x > y ? 1 : 0
  }
  if (typeof x === 'boolean' || typeof y === 'boolean') {
    if (typeof x !== 'boolean' || typeof y !== 'boolean') return undefined
    return Number(x) - Number(y)
  }
  // number and bigint compare exactly with < and >
  return x < y ? -1 : x > y ? 1 : 0
}

function orderKey(value: ParquetValue): number | bigint | string | boolean | undefined {
  if (typeof value === 'number') return Number.isNaN(value) ? undefined : value
  if (typeof value === 'bigint' || typeof value === 'string' || typeof value === 'boolean') return value
  if (value instanceof Date) {
    const time = value.getTime()
    return Number.isNaN(time) ? undefined : time
  }
  return undefined
}

/** List membership by same-value equality; date-times, bytes, lists and records are never members. */
function listContains(list: ParquetValue[], value: ParquetValue): boolean {
  const kind = kindOf(value)
  if (kind === 'date' || kind === 'bytes' || kind === 'list' || kind === 'record') return false
  return list.includes(value) // SameValueZero: NaN finds NaN, 1n never finds 1
}

/** Whether `a` op `b` holds under the ordering; incomparable values never do. */
function ordered(op: '$gt' | '$gte' | '$lt' | '$lte', a: ParquetValue, b: ParquetValue): boolean {
  const order = compareOrder(a, b)
  if (order === undefined) return false
  if (op === '$gt') return order > 0
  if (op === '$gte') return order >= 0
  if (op === '$lt') return order < 0
  return order <= 0
}

function conditionHolds(value: ParquetValue, condition: FilterCondition, strict: boolean): boolean {
  if (!isOperatorRecord(condition)) return valuesEqual(value, condition, strict)
  for (const [op, operand] of Object.entries(condition) as [string, ParquetValue][]) {
    let holds = true
    switch (op) {
      case '$gt': case '$gte': case '$lt': case '$lte': holds = ordered(op, value, operand); break
      case '$eq': holds = valuesEqual(value, operand, strict); break
      case '$ne': holds = !valuesEqual(value, operand, strict); break
      case '$in': holds = Array.isArray(operand) && listContains(operand, value); break
      case '$nin': holds = Array.isArray(operand) && !listContains(operand, value); break
      case '$not': holds = !conditionHolds(value, operand as FilterCondition, strict); break
    }
    if (!holds) return false
  }
  return true
}

/** Whether a finished row record matches the filter. */
export function matchesFilter(row: ParquetValue, filter: RowFilter, strict = true): boolean {
  const logical = logicalOf(filter)
  if (logical) {
    if (logical.op === '$and') return logical.list.every(f => matchesFilter(row, f, strict))
    if (logical.op === '$or') return logical.list.some(f => matchesFilter(row, f, strict))
    return !logical.list.some(f => matchesFilter(row, f, strict))
  }
  for (const [path, condition] of Object.entries(filter)) {
    if (!conditionHolds(valueAtPath(row, path), condition as FilterCondition, strict)) return false
  }
  return true
}

/**
 * Leaves whose statistics are stored in another domain than the column's
 * values: integer decimals keep unscaled bounds and unsigned integers keep
 * signed ones, so comparing them with filter values would prune wrongly.
 */
function boundsComparable(element: SchemaElement | undefined): boolean {
  if (!element) return true
  const { type, converted_type: converted, logical_type: logical } = element
  if (converted === 'DECIMAL' && (type === 'INT32' || type === 'INT64')) return false
  if (converted === 'UINT_32' || converted === 'UINT_64') return false
  if (logical?.type === 'INTEGER' && logical.isSigned === false) return false
  return true
}

/**
 * True when the row group's statistics prove that no row can match.
 * `leaves`, when given, are the leaf schema elements at the positions of
 * `leafPaths`; leaves whose bounds don't compare with values are passed over.
 */
export function rowGroupExcluded(
  rowGroup: RowGroup,
  leafPaths: string[],
  filter: RowFilter | undefined,
  strict = true,
  leaves?: SchemaElement[],
): boolean {
  if (!filter) return false
  const logical = logicalOf(filter)
  if (logical) {
    if (logical.op === '$and') return logical.list.some(f => rowGroupExcluded(rowGroup, leafPaths, f, strict, leaves))
    if (logical.op === '$or') return logical.list.every(f => rowGroupExcluded(rowGroup, leafPaths, f, strict, leaves))
    return false
  }
  for (const [path, condition] of Object.entries(filter)) {
    const index = leafPaths.indexOf(path)
    if (index < 0 || !isOperatorRecord(condition as FilterCondition)) continue
    if (leaves && !boundsComparable(leaves[index])) continue
    const stats = rowGroup.columns[index]?.meta_data?.statistics
    if (!stats) continue
    const lower = stats.min_value !== undefined ? stats.min_value : stats.min
    const upper = stats.max_value !== undefined ? stats.max_value : stats.max
    if (lower === undefined || upper === undefined) continue
    if (boundsExclude(condition as FilterOperators, lower, upper, stats.null_count, strict)) return true
  }
  return false
}

function boundsExclude(
  operators: FilterOperators,
  lower: ParquetValue,
  upper: ParquetValue,
  nullCount: bigint | undefined,
  strict: boolean,
): boolean {
  const outside = (v: ParquetValue) => ordered('$lt', v, lower) || ordered('$gt', v, upper)
  // A null row satisfies $ne and $nin, and bounds say nothing about nulls:
  // those two only exclude when the statistics report no null.
  const noNulls = nullCount === undefined || nullCount === 0n
  for (const [op, operand] of Object.entries(operators) as [string, ParquetValue][]) {
    switch (op) {
      case '$gt': if (ordered('$lte', upper, operand)) return true; break
      case '$gte': if (ordered('$lt', upper, operand)) return true; break
      case '$lt': if (ordered('$gte', lower, operand)) return true; break
      case '$lte': if (ordered('$gt', lower, operand)) return true; break
      case '$eq': if (outside(operand)) return true; break
      case '$ne':
        if (noNulls && valuesEqual(lower, upper, strict) && valuesEqual(lower, operand, strict)) return true
        break
      case '$in':
        if (Array.isArray(operand) && operand.every(outside)) return true
        break
      case '$nin':
        if (noNulls && Array.isArray(operand) && valuesEqual(lower, upper, strict) && listContains(operand, lower)) return true
        break
    }
  }
  return false
}
