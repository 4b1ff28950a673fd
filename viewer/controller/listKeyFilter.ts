// "one_of" and "none_of" on a column of lists without a key text per row: a
// list's key is its JSON text, and a list of numbers and nulls is compared
// with the keys of that shape element by element, through a hash table of
// them; only other rows (nulls, lists of texts, records, ...) have their key made.
import type { ParquetValue } from '../../parquet/types'
import { PAGE_BITS, PAGE_MASK } from '../access'
import type { ColumnArray } from '../access'
import { filterKeyOf, plainOperand } from '../pipeline'
import type { FilterKey, FilterSpec } from '../pipeline'
import { spanKeyTestOnClock } from './spanKeyFilter'
import type { RowTest } from './spanKeyFilter'
import type { WorkClock } from './workClock'

/** A key's list: its numbers, null for a null (or, in a row, a NaN or infinity: JSON writes them null). */
type NumberList = (number | null)[]

const bits = new Float64Array(1)
const halves = new Uint32Array(bits.buffer)
const NULL_MARK = 0x9e3779b9

function mixed(hash: number, item: number | null): number {
  if (item === null) return Math.imul(hash ^ NULL_MARK, 0x85ebca6b)
  // Small integers (−0 among them, as 0) without their bits.
  if ((item | 0) === item) return Math.imul(hash ^ item, 0xc2b2ae35)
  // 0 and −0 are one key ("0").
  bits[0] = item === 0 ? 0 : item
  hash = Math.imul(hash ^ (halves[0] as number), 0x85ebca6b)
  return Math.imul(hash ^ (halves[1] as number), 0xc2b2ae35)
}

/** The key's list when the key is the JSON text of a list of numbers and nulls, as a row's key would be. */
function numberListOf(key: FilterKey): NumberList | undefined {
  if (typeof key !== 'string' || key.charCodeAt(0) !== 91 /* [ */) return undefined
  let list: unknown
  try {
    list = JSON.parse(key)
  } catch {
    return undefined
  }
  if (!Array.isArray(list) || !list.every((item) => item === null || typeof item === 'number')) return undefined
  // Only the text a row's list gives ("[1,2]", never "[1.0, 2]") is its key.
  return JSON.stringify(list) === key ? (list as NumberList) : undefined
}

/**
 * The filter as a test of rows of a list column whose values are at hand;
 * undefined for other filters and columns. Keys are taken a slice at a time
 * between looks at the clock.
 */
export async function listKeyTest(filter: FilterSpec, values: ColumnArray, clock: WorkClock): Promise<RowTest | undefined> {
  if (values.sortTexts === undefined || (filter.operator !== 'one_of' && filter.operator !== 'none_of')) return undefined
  const keep = filter.operator === 'one_of'
  const value = plainOperand(filter.value)
  const keys = Array.isArray(value) ? (value as FilterKey[]) : []
  if (values.sortTextsOfKeys === true) {
    const texts = await sortTextsOfKeys(keys, clock)
    return (await spanKeyTestOnClock({ ...filter, value: texts }, values.sortTexts, clock)) ?? undefined
  }
  const lists: NumberList[] = []
  for (let i = 0; i < keys.length; i++) {
    const list = numberListOf(keys[i] as FilterKey)
    if (list !== undefined) lists.push(list)
    if ((i & 4095) === 4095 && clock.due()) await clock.pause()
  }
  // Open addressing, a slot holding a list's index + 1.
  const size = 2 ** Math.ceil(Math.log2(2 * lists.length + 2))
  const mask = size - 1
  const slots = new Int32Array(size)
  for (const [index, list] of lists.entries()) {
    let at = listHash(list) & mask
    while (slots[at] !== 0) at = (at + 1) & mask
    slots[at] = index + 1
  }
  let others: Set<FilterKey> | undefined
  const pages = values.pages
  return (row) => {
    const value = (pages[row >>> PAGE_BITS] as ArrayLike<ParquetValue>)[row & PAGE_MASK]
    if (Array.isArray(value)) {
      const hash = rowHash(value)
      if (hash !== undefined) {
        for (let at = hash & mask; slots[at] !== 0; at = (at + 1) & mask) {
          if (sameList(value, lists[(slots[at] as number) - 1] as NumberList)) return keep
        }
        return !keep
      }
    }
    others ??= new Set(keys)
    return others.has(filterKeyOf(value)) === keep
  }
}

/**
 * The sort texts the keys name in a column whose sort texts are keys (see
 * sortTextsOfKeys): a key that is the JSON text of a list of booleans and
 * finite numbers gives their texts joined by commas, null stays null; other
 * keys name no row and are left out.
 */
async function sortTextsOfKeys(keys: readonly FilterKey[], clock: WorkClock): Promise<(string | null)[]> {
  const texts: (string | null)[] = []
  for (let i = 0; i < keys.length; i++) {
    const key = keys[i]
    if (key === null) texts.push(null)
    else if (typeof key === 'string' && key.charCodeAt(0) === 91 /* [ */) {
      let list: unknown
      try {
        list = JSON.parse(key)
      } catch {
        list = undefined
      }
      const plain = Array.isArray(list) && list.every((item) => typeof item === 'boolean' || Number.isFinite(item))
      // Only the text a row's list gives ("[1,2]", never "[1.0, 2]") is its key.
      if (plain && JSON.stringify(list) === key) texts.push((list as unknown[]).join(','))
    }
    if ((i & 4095) === 4095 && clock.due()) await clock.pause()
  }
  return texts
}

function listHash(list: NumberList): number {
  let hash = list.length
  for (const item of list) hash = mixed(hash, item)
  return hash
}

/** A row's list's hash as listHash gives it for its key's list; undefined when an item is neither a number nor null. */
function rowHash(list: readonly ParquetValue[]): number | undefined {
  let hash = list.length
  for (let i = 0; i < list.length; i++) {
    const item = list[i]
    if (typeof item === 'number') hash = mixed(hash, Number.isFinite(item) ? item : null)
    else if (item === null || item === undefined) hash = mixed(hash, null)
    else return undefined
  }
  return hash
}

function sameList(row: readonly ParquetValue[], key: NumberList): boolean {
  if (row.length !== key.length) return false
  for (let i = 0; i < row.length; i++) {
    const item = row[i] as number | null | undefined
    const wanted = key[i]
    if (wanted === null) {
      if (typeof item === 'number' && Number.isFinite(item)) return false
    } else if (item !== wanted) return false
  }
  return true
}
