// Column fitting in a real canvas: each column's width fitted by measuring
// every text, and by measuring only the texts the estimate picks.
import { canvasMeasure, fittedWidth, MAX_OPENING_WIDTH, type TextMeasure } from '../columns'
import { FONT_STACK } from '../theme'

export interface FitColumn {
  name: string
  type: string
  texts: string[]
}

/** Opening widths of the columns: [measuring all texts, measuring the picked ones]. */
export function fitBoth(columns: FitColumn[]): [number, number][] {
  const cell = canvasMeasure(`13px ${FONT_STACK}`)
  const header = canvasMeasure(`600 13px ${FONT_STACK}`)
  const every: TextMeasure = (text) => cell(text)
  return columns.map((column) => {
    const head = { name: column.name, type: column.type, measure: header }
    return [fittedWidth(column.texts, every, head, MAX_OPENING_WIDTH), fittedWidth(column.texts, cell, head, MAX_OPENING_WIDTH)]
  })
}
