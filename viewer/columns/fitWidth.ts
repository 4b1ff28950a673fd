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

/** Width of one text in pixels. */
export type TextMeasure = (text: string) => number

/** The width that shows every text whole, and the header's name and type, within min … max. */
export function fittedWidth(
  texts: Iterable<string>,
  measure: TextMeasure,
  header: { name: string; type?: string; measure: TextMeasure },
  max = MAX_FIT_WIDTH,
  min = MIN_COLUMN_WIDTH,
): number {
  let widest = Math.max(header.measure(header.name), header.type === undefined ? 0 : header.measure(header.type)) + HEADER_CHROME
  for (const text of texts) widest = Math.max(widest, measure(text) + CELL_CHROME)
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

/** A canvas text measure in the given CSS font; widths are cached per text. */
export function canvasMeasure(font: string): TextMeasure {
  const context = document.createElement('canvas').getContext('2d')
  if (context === null) return (text) => text.length * 7.5
  context.font = font
  const cache = new Map<string, number>()
  return (text) => {
    let width = cache.get(text)
    if (width === undefined) {
      // Cells show at most a line: long texts are measured by their start.
      width = context.measureText(text.length > 200 ? text.slice(0, 200) : text).width
      if (cache.size < 5000) cache.set(text, width)
    }
    return width
  }
}
