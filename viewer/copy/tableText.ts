// A block of rows as text for the clipboard: tab-separated as spreadsheets
// paste it, CSV, or JSON. Every value goes through the formatter whole (not
// cut as a cell shows it).
import type { RowRecord } from '../access'
import { formatValue, jsonValue, type JsonValue, type ValueType } from '../format'
import { yieldToEventLoop } from '../yieldToEventLoop'

/** The columns copied, in the order shown. */
export interface CopyColumn {
  name: string
  type: ValueType | undefined
}

export type CopyForm = 'tsv' | 'tsv-headers' | 'csv' | 'json'

/**
 * A field of tab-separated text: quoted, with its quotes doubled, when it
 * holds a tab, a line break or a quote, which is how spreadsheets read
 * pasted TSV back into one cell.
 */
export function tsvField(text: string): string {
  return /[\t\n\r"]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text
}

/** A CSV field (RFC 4180): quoted when it holds a comma, a quote or a line break. */
export function csvField(text: string): string {
  return /[,\n\r"]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text
}

/** How one form writes its column names (or nothing), each row, and what joins and ends them. */
interface FormWriter {
  header: string | null
  row: (row: RowRecord) => string
  separator: string
  open: string
  close: string
}

function writerFor(form: CopyForm, columns: readonly CopyColumn[]): FormWriter {
  switch (form) {
    case 'tsv':
    case 'tsv-headers':
      return {
        header: form === 'tsv-headers' ? columns.map((column) => tsvField(column.name)).join('\t') : null,
        row: (row) => columns.map((column) => tsvField(formatValue(row[column.name], column.type))).join('\t'),
        separator: '\n',
        open: '',
        close: '',
      }
    case 'csv':
      // RFC 4180: a header line, CRLF line ends, and an empty field for null.
      return {
        header: columns.map((column) => csvField(column.name)).join(','),
        row: (row) =>
          columns
            .map((column) => {
              const value = row[column.name]
              return value === null || value === undefined ? '' : csvField(formatValue(value, column.type))
            })
            .join(','),
        separator: '\r\n',
        open: '',
        close: '\r\n',
      }
    case 'json':
      // An array of row objects, indented as JSON.stringify(rows, null, 2) writes it;
      // texts hold no raw line breaks, so each row's lines can be indented by replacement.
      return { header: null, row: (row) => '  ' + JSON.stringify(jsonRecord(columns, row), null, 2).replace(/\n/g, '\n  '), separator: ',\n', open: '[\n', close: '\n]' }
  }
}

function jsonRecord(columns: readonly CopyColumn[], row: RowRecord): { [key: string]: JsonValue } {
  const record: { [key: string]: JsonValue } = {}
  for (const column of columns) {
    // "__proto__" must become a member like any other.
    Object.defineProperty(record, column.name, { value: jsonValue(row[column.name], column.type), enumerable: true, writable: true, configurable: true })
  }
  return record
}

/** The rows in one of the copy forms. */
export function copyText(form: CopyForm, columns: readonly CopyColumn[], rows: readonly RowRecord[]): string {
  const writer = writerFor(form, columns)
  const parts: string[] = writer.header === null ? [] : [writer.header]
  for (const row of rows) parts.push(writer.row(row))
  return finish(form, writer, parts)
}

function finish(form: CopyForm, writer: FormWriter, parts: string[]): string {
  if (form === 'json' && parts.length === 0) return '[]'
  return writer.open + parts.join(writer.separator) + writer.close
}

/** Rows written between two yields: about 50 ms of work at the copy limit on a busy core. */
const ROWS_PER_STEP = 5000

/**
 * The same text as copyText, written a slice of rows at a time with the
 * event loop let through between slices: a million cells take seconds to
 * write, and the page keeps drawing (and its Cancel button working) meanwhile.
 */
export async function copyTextInSteps(form: CopyForm, columns: readonly CopyColumn[], rows: readonly RowRecord[], signal?: AbortSignal): Promise<string> {
  const writer = writerFor(form, columns)
  const parts: string[] = writer.header === null ? [] : [writer.header]
  for (let start = 0; start < rows.length; start += ROWS_PER_STEP) {
    if (start > 0) await yieldToEventLoop()
    if (signal?.aborted) throw new Error('Copy cancelled')
    const end = Math.min(rows.length, start + ROWS_PER_STEP)
    for (let i = start; i < end; i++) parts.push(writer.row(rows[i] as RowRecord))
  }
  return finish(form, writer, parts)
}
