// The offset index of a column chunk: where each page starts and its first row.

import { decodeThriftStruct } from '../thrift'
import type { ByteCursor, OffsetIndex, PageLocation, ThriftValue } from '../types'
import { asInt64, asStruct, int, int64, listOf, required } from './fields'

export function decodeOffsetIndex(cursor: ByteCursor): OffsetIndex {
  const W = 'OffsetIndex'
  const record = decodeThriftStruct(cursor)
  return {
    page_locations: required(
      listOf(record, 'field_1', `${W}.page_locations`, pageLocationOf),
      `${W}.page_locations`,
    ),
    unencoded_byte_array_data_bytes: listOf(record, 'field_2', `${W}.unencoded_byte_array_data_bytes`, asInt64),
  }
}

function pageLocationOf(value: ThriftValue): PageLocation {
  const W = 'PageLocation'
  const record = asStruct(value, W)
  return {
    offset: required(int64(record, 'field_1'), `${W}.offset`),
    compressed_page_size: required(int(record, 'field_2'), `${W}.compressed_page_size`),
    first_row_index: required(int64(record, 'field_3'), `${W}.first_row_index`),
  }
}
