// Column widths from content: the widest of a column's texts as drawn, plus
// the cell's padding, within bounds. The measuring is passed in, so the rule
// is tested in Node and the grid measures with a canvas in its own font.
import type { ValueType } from '../format'
import { MIN_COLUMN_WIDTH } from './constants'

/** Widest a column is fitted to its content: wider values stay cut with "…". */
export const MAX_FIT_WIDTH = 600
/** Widest a column opens at, so that one long text column leaves room for the others. */
export const MAX_OPENING_WIDTH = 360
/** A cell's left and right padding, its border, and room for the header's sort marker. */
export const CELL_CHROME = 26
const HEADER_CHROME = 26 + 18

/** Width of one text in pixels; `estimate`, where given, guesses it cheaply (undefined when it cannot). */
export interface TextMeasure {
  (text: string): number
  estimate?: (text: string) => number | undefined
}

/**
 * How far an estimate may fall below the widest estimate and its text still
 * be the widest: twice the most an estimate is off by kerning, which moves a
 * pair of letters by a pixel at most, and few pairs of a text.
 */
function estimateSlack(widest: number): number {
  return 3 + widest * 0.08
}

/**
 * The texts that may be the widest: measuring every text costs a text
 * shaping each, while an estimate is a few additions. Kept are the texts
 * whose estimate comes near the widest estimate, and those it cannot judge.
 */
export function widestCandidates(texts: Iterable<string>, estimate: (text: string) => number | undefined): string[] {
  const unjudged: string[] = []
  const judged: string[] = []
  const estimates: number[] = []
  let widest = 0
  for (const text of texts) {
    const guess = estimate(text)
    if (guess === undefined) {
      unjudged.push(text)
      continue
    }
    judged.push(text)
    estimates.push(guess)
    if (guess > widest) widest = guess
  }
  const floor = widest - estimateSlack(widest)
  for (let i = 0; i < judged.length; i++) if ((estimates[i] as number) >= floor) unjudged.push(judged[i] as string)
  return unjudged
}

/** The width that shows every text whole, and the header's name and type, within min … max. */
export function fittedWidth(
  texts: Iterable<string>,
  measure: TextMeasure,
  header: { name: string; type?: string; measure: TextMeasure },
  max = MAX_FIT_WIDTH,
  min = MIN_COLUMN_WIDTH,
): number {
  let widest = Math.max(header.measure(header.name), header.type === undefined ? 0 : header.measure(header.type)) + HEADER_CHROME
  const measured = measure.estimate === undefined ? texts : widestCandidates(texts, measure.estimate)
  for (const text of measured) widest = Math.max(widest, measure(text) + CELL_CHROME)
  return Math.round(Math.max(min, Math.min(max, widest)))
}

/** A width by type alone, a floor before any value is seen: room for a typical value of the type. */
export function typeWidth(type: ValueType | undefined): number {
  switch (type?.kind) {
    case 'boolean':
      return 70
    case 'integer':
    case 'float32':
    case 'float64':
    case 'date':
      return 90
    case 'decimal':
      return 110
    case 'time':
      return 110
    case 'timestamp':
      return 190
    case 'uuid':
      return 290
    default:
      return 100
  }
}

/** Cells show at most a line: long texts are measured by their start. */
const MEASURED_LENGTH = 200
/** Characters below this (Latin scripts, no combining marks) are estimated by their own widths. */
const ESTIMATED_CHARS = 0x300

/**
 * A canvas text measure in the given CSS font; widths are cached per text.
 * Its estimate adds up the widths of the text's characters, each measured
 * once; texts with other characters (combining marks, other scripts, emoji)
 * are left to the measure.
 */
export function canvasMeasure(font: string): TextMeasure {
  const context = document.createElement('canvas').getContext('2d')
  if (context === null) return (text) => text.length * 7.5
  context.font = font
  const cache = new Map<string, number>()
  const measure: TextMeasure = (text) => {
    let width = cache.get(text)
    if (width === undefined) {
      width = context.measureText(text.length > MEASURED_LENGTH ? text.slice(0, MEASURED_LENGTH) : text).width
      if (cache.size < 5000) cache.set(text, width)
    }
    return width
  }
  const charWidths = new Float64Array(ESTIMATED_CHARS).fill(-1)
  measure.estimate = (text) => {
    const length = Math.min(text.length, MEASURED_LENGTH)
    let sum = 0
    for (let i = 0; i < length; i++) {
      const code = text.charCodeAt(i)
      if (code >= ESTIMATED_CHARS) return undefined
      let width = charWidths[code] as number
      if (width < 0) width = charWidths[code] = context.measureText(text[i] as string).width
      sum += width
    }
    return sum
  }
  return measure
}
