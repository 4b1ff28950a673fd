// Type names of schema elements with their parameters: "DECIMAL(38,2)",
// "TIMESTAMP(us, UTC)", "FIXED_LEN_BYTE_ARRAY(16)", "INTEGER(8, unsigned)".

import type { LogicalType, SchemaElement, TimeUnit } from '../../parquet/types'

const UNIT_NAMES: Record<TimeUnit, string> = { MILLIS: 'ms', MICROS: 'us', NANOS: 'ns' }

export function physicalTypeText(element: SchemaElement): string {
  if (element.type === undefined) return ''
  if (element.type === 'FIXED_LEN_BYTE_ARRAY' && element.type_length !== undefined) {
    return `FIXED_LEN_BYTE_ARRAY(${element.type_length})`
  }
  return element.type
}

/** The logical type's name with its parameters; "" for none, "UNKNOWN" for a kind this reader does not name. */
export function logicalTypeText(logical: LogicalType | undefined): string {
  if (logical === undefined) return ''
  switch (logical.type) {
    case undefined:
      return 'UNKNOWN'
    case 'DECIMAL':
      return `DECIMAL(${logical.precision ?? '?'},${logical.scale ?? 0})`
    case 'TIME':
    case 'TIMESTAMP':
      return `${logical.type}(${UNIT_NAMES[logical.unit ?? 'MILLIS']}${logical.isAdjustedToUTC ? ', UTC' : ''})`
    case 'INTEGER':
      return `INTEGER(${logical.bitWidth ?? '?'}, ${logical.isSigned === false ? 'unsigned' : 'signed'})`
    case 'VARIANT':
      return logical.specification_version === undefined ? 'VARIANT' : `VARIANT(v${logical.specification_version})`
    case 'GEOMETRY':
      return logical.crs === undefined ? 'GEOMETRY' : `GEOMETRY(${logical.crs})`
    case 'GEOGRAPHY': {
      const parts = [logical.crs, logical.algorithm].filter((part) => part !== undefined)
      return parts.length === 0 ? 'GEOGRAPHY' : `GEOGRAPHY(${parts.join(', ')})`
    }
    default:
      return logical.type
  }
}

/** The converted type, with precision and scale for DECIMAL. */
export function convertedTypeText(element: SchemaElement): string {
  const converted = element.converted_type
  if (converted === undefined) return ''
  if (converted === 'DECIMAL') return `DECIMAL(${element.precision ?? '?'},${element.scale ?? 0})`
  return converted
}
