import type { ParquetValue } from '../../parquet/types'
import { formatBytes } from '../format/bytesText'

/** The one text shared by every record value, so records never tell apart. */
export const RECORD_TEXT = '[record]'

/**
 * The plain text form used by text comparison, `valueKey`, the text filters
 * and the value list. Numbers use the shortest round-trip form (String does
 * exactly that, including "0" for -0 and exponents outside 1e-6 … 1e21);
 * date-times their local text with offset and zone name.
 */
export function plainTextOf(value: ParquetValue): string {
  switch (typeof value) {
    case 'string':
      return value
    case 'number':
    case 'bigint':
    case 'boolean':
    case 'undefined':
      return String(value)
    default:
      break
  }
  if (value === null) return 'null'
  if (value instanceof Date) return value.toString()
  // Hexadecimal keeps the bytes' own order under the text collation.
  if (value instanceof Uint8Array) return formatBytes(value).slice(2)
  if (Array.isArray(value)) return value.map(elementText).join(',')
  return RECORD_TEXT
}

/** Inside lists, null and absent elements count as empty text. */
function elementText(value: ParquetValue): string {
  return value === null || value === undefined ? '' : plainTextOf(value)
}
