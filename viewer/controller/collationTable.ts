import { yieldToEventLoop } from '../yieldToEventLoop'

/**
 * Primary collation weights of single characters U+0000 … U+00FF, taken from
 * the user's collation itself, so texts made of them can be ordered at the
 * primary level by comparing weights instead of calling the collator (a
 * collator call costs a few hundred nanoseconds; ten million texts need
 * hundreds of millions of them).
 *
 * The weights describe the collation only where each character is one
 * collation element: no contraction ("ch" as one letter), no expansion ("æ"
 * as "ae"), not ignorable. That is checked, not assumed: every text of one
 * and two characters is ordered by weights and checked pair by pair against
 * the collator; characters taking part in a disagreement are dropped (weight
 * 0, "not covered"). When a basic Latin character disagrees, the table is not
 * used at all.
 */

const COVERED_CODES = 256

interface Probe {
  text: string
  key: number
}

let table: Promise<Uint8Array | null> | undefined

/**
 * Weights 1 … 255 per character code, 0 for characters not covered; null
 * when unusable. Worked out once, with yields between its checks (tens of
 * thousands of collator calls, and the collator's own start-up, the first time).
 */
export function primaryWeights(): Promise<Uint8Array | null> {
  table ??= buildTable()
  return table
}

function baseCollator(): Intl.Collator {
  // The collation compareValues uses, with only the primary level kept.
  const options = new Intl.Collator().resolvedOptions()
  const { locale, numeric, caseFirst, ignorePunctuation, collation } = options
  return new Intl.Collator(locale, { usage: 'sort', sensitivity: 'base', numeric, caseFirst, ignorePunctuation, collation } as Intl.CollatorOptions)
}

async function buildTable(): Promise<Uint8Array | null> {
  await yieldToEventLoop()
  const collator = baseCollator()
  const candidates: number[] = []
  for (let code = 0; code < COVERED_CODES; code++) {
    if (collator.compare(String.fromCharCode(code), '') !== 0) candidates.push(code)
  }
  const weights = weightsOf(candidates, collator)
  if (weights === null) return null
  await yieldToEventLoop()
  const basic = candidates.filter((code) => code < 0x80)
  const basicProbes = probesOf(basic, weights)
  if (!consistent(basicProbes, collator)) return null
  await yieldToEventLoop()
  // Each wider character is checked against the basic probes alone, so one
  // bad character (an expansion such as "ß") cannot take good ones with it.
  const accepted = basic.slice()
  for (const [i, code] of candidates.entries()) {
    if (code >= 0x80 && fitsAmong(code, basic, basicProbes, weights, collator)) accepted.push(code)
    if (i % 32 === 31) await yieldToEventLoop()
  }
  // Pairs of two wider characters were not looked at yet.
  if (accepted.length > basic.length) {
    await yieldToEventLoop()
    if (!consistent(probesOf(accepted, weights), collator)) return keepOnly(weights, basic)
  }
  return keepOnly(weights, accepted)
}

function weightsOf(codes: number[], collator: Intl.Collator): Uint8Array | null {
  const sorted = codes.map((code) => String.fromCharCode(code)).sort(collator.compare)
  const weights = new Uint8Array(COVERED_CODES)
  let weight = 0
  for (let i = 0; i < sorted.length; i++) {
    if (i === 0 || collator.compare(sorted[i - 1] as string, sorted[i] as string) !== 0) weight++
    if (weight > 255) return null
    weights[(sorted[i] as string).charCodeAt(0)] = weight
  }
  return weights
}

function keepOnly(weights: Uint8Array, codes: number[]): Uint8Array {
  const kept = new Uint8Array(COVERED_CODES)
  for (const code of codes) kept[code] = weights[code] as number
  return kept
}

function keyOf(text: string, weights: Uint8Array): number {
  return (weights[text.charCodeAt(0)] as number) * 256 + (text.length > 1 ? (weights[text.charCodeAt(1)] as number) : 0)
}

/** Every text of one and two of the characters, in weight order. */
function probesOf(codes: number[], weights: Uint8Array): Probe[] {
  const probes: Probe[] = []
  for (const a of codes) {
    probes.push({ text: String.fromCharCode(a), key: keyOf(String.fromCharCode(a), weights) })
    for (const b of codes) {
      const text = String.fromCharCode(a, b)
      probes.push({ text, key: keyOf(text, weights) })
    }
  }
  return probes.sort((x, y) => x.key - y.key)
}

/** Whether the collator agrees with the weight order of sorted probes (checked pair by pair). */
function consistent(probes: Probe[], collator: Intl.Collator): boolean {
  for (let i = 1; i < probes.length; i++) {
    const before = probes[i - 1] as Probe
    const after = probes[i] as Probe
    const c = collator.compare(before.text, after.text)
    if (before.key === after.key ? c !== 0 : c >= 0) return false
  }
  return true
}

/** Whether texts pairing `code` with basic characters fall where their weights put them. */
function fitsAmong(code: number, basic: number[], basicProbes: Probe[], weights: Uint8Array, collator: Intl.Collator): boolean {
  const own = String.fromCharCode(code)
  const texts = [own, own + own]
  for (const other of basic) texts.push(own + String.fromCharCode(other), String.fromCharCode(other) + own)
  for (const text of texts) {
    const key = keyOf(text, weights)
    let low = 0
    let high = basicProbes.length
    while (low < high) {
      const middle = (low + high) >>> 1
      if ((basicProbes[middle] as Probe).key < key) low = middle + 1
      else high = middle
    }
    const below = basicProbes[low - 1]
    if (below !== undefined && collator.compare(below.text, text) >= 0) return false
    let at = low
    const equal = basicProbes[at]
    if (equal !== undefined && equal.key === key) {
      if (collator.compare(equal.text, text) !== 0) return false
      while (at < basicProbes.length && (basicProbes[at] as Probe).key === key) at++
    }
    const above = basicProbes[at]
    if (above !== undefined && collator.compare(text, above.text) >= 0) return false
  }
  return true
}
