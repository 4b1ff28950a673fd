// Named records of the footer, built from the decoder's field-id records.
// Field ids are those of the Parquet format's Thrift definitions.

import type {
  BoundingBox,
  ColumnChunk,
  ColumnMetaData,
  GeospatialStatistics,
  KeyValue,
  PageEncodingStats,
  RowGroup,
  SchemaElement,
  SizeStatistics,
  SortingColumn,
  ThriftRecord,
  ThriftValue,
  ValueParsers,
} from '../types'
import {
  asInt,
  asInt64,
  asStruct,
  asText,
  binary,
  bool,
  int,
  int64,
  listOf,
  named,
  required,
  struct,
  text,
} from './fields'
import { decodeLogicalType } from './logicalType'
import {
  codecNames,
  convertedTypeNames,
  encodingNames,
  pageTypeNames,
  physicalTypeNames,
  repetitionTypeNames,
} from './names'
import { decodeStatistics } from './statistics'

export function schemaElementOf(value: ThriftValue): SchemaElement {
  const W = 'SchemaElement'
  const record = asStruct(value, W)
  const logical = struct(record, 'field_10')
  return {
    type: named(record, 'field_1', physicalTypeNames),
    type_length: int(record, 'field_2'),
    repetition_type: named(record, 'field_3', repetitionTypeNames),
    name: required(text(record, 'field_4'), `${W}.name`),
    num_children: int(record, 'field_5'),
    converted_type: named(record, 'field_6', convertedTypeNames),
    scale: int(record, 'field_7'),
    precision: int(record, 'field_8'),
    field_id: int(record, 'field_9'),
    logical_type: logical === undefined ? undefined : decodeLogicalType(logical),
  }
}

export function keyValueOf(value: ThriftValue, where: string): KeyValue {
  const record = asStruct(value, where)
  return {
    key: required(text(record, 'field_1'), `${where}.key`),
    value: text(record, 'field_2'),
  }
}

/** A row group; chunk k's statistics are converted against leaf k of the schema. */
export function rowGroupOf(value: ThriftValue, leaves: SchemaElement[], parsers: ValueParsers): RowGroup {
  const W = 'RowGroup'
  const record = asStruct(value, W)
  let k = 0
  const columns = required(
    listOf(record, 'field_1', `${W}.columns`, (chunk) => columnChunkOf(chunk, leaves[k++], parsers)),
    `${W}.columns`,
  )
  return {
    columns,
    total_byte_size: int64(record, 'field_2'),
    num_rows: int64(record, 'field_3'),
    sorting_columns: listOf(record, 'field_4', `${W}.sorting_columns`, sortingColumnOf),
    file_offset: int64(record, 'field_5'),
    total_compressed_size: int64(record, 'field_6'),
    ordinal: int(record, 'field_7'),
  }
}

function sortingColumnOf(value: ThriftValue): SortingColumn {
  const W = 'SortingColumn'
  const record = asStruct(value, W)
  return {
    column_idx: required(int(record, 'field_1'), `${W}.column_idx`),
    descending: required(bool(record, 'field_2'), `${W}.descending`),
    nulls_first: required(bool(record, 'field_3'), `${W}.nulls_first`),
  }
}

function columnChunkOf(value: ThriftValue, leaf: SchemaElement | undefined, parsers: ValueParsers): ColumnChunk {
  const W = 'ColumnChunk'
  const record = asStruct(value, W)
  const meta = struct(record, 'field_3')
  return {
    file_path: text(record, 'field_1'),
    file_offset: int64(record, 'field_2'),
    meta_data: meta === undefined ? undefined : columnMetaDataOf(meta, leaf, parsers),
    offset_index_offset: int64(record, 'field_4'),
    offset_index_length: int(record, 'field_5'),
    column_index_offset: int64(record, 'field_6'),
    column_index_length: int(record, 'field_7'),
    crypto_metadata: struct(record, 'field_8'),
    encrypted_column_metadata: binary(record, 'field_9'),
  }
}

function columnMetaDataOf(
  record: ThriftRecord,
  leaf: SchemaElement | undefined,
  parsers: ValueParsers,
): ColumnMetaData {
  const W = 'ColumnMetaData'
  const size = struct(record, 'field_16')
  const geo = struct(record, 'field_17')
  return {
    type: named(record, 'field_1', physicalTypeNames),
    encodings: listOf(record, 'field_2', `${W}.encodings`, encodingOf),
    path_in_schema: required(listOf(record, 'field_3', `${W}.path_in_schema`, asText), `${W}.path_in_schema`),
    codec: named(record, 'field_4', codecNames),
    num_values: int64(record, 'field_5'),
    total_uncompressed_size: int64(record, 'field_6'),
    total_compressed_size: int64(record, 'field_7'),
    key_value_metadata: listOf(record, 'field_8', `${W}.key_value_metadata`, keyValueOf),
    data_page_offset: int64(record, 'field_9'),
    index_page_offset: int64(record, 'field_10'),
    dictionary_page_offset: int64(record, 'field_11'),
    statistics: decodeStatistics(struct(record, 'field_12'), leaf, parsers),
    encoding_stats: listOf(record, 'field_13', `${W}.encoding_stats`, pageEncodingStatsOf),
    bloom_filter_offset: int64(record, 'field_14'),
    bloom_filter_length: int(record, 'field_15'),
    size_statistics: size === undefined ? undefined : sizeStatisticsOf(size),
    geospatial_statistics: geo === undefined ? undefined : geospatialStatisticsOf(geo),
  }
}

function encodingOf(value: ThriftValue, where: string) {
  return encodingNames[asInt(value, where)]
}

function pageEncodingStatsOf(value: ThriftValue): PageEncodingStats {
  const W = 'PageEncodingStats'
  const record = asStruct(value, W)
  return {
    page_type: named(record, 'field_1', pageTypeNames),
    encoding: named(record, 'field_2', encodingNames),
    count: required(int(record, 'field_3'), `${W}.count`),
  }
}

function sizeStatisticsOf(record: ThriftRecord): SizeStatistics {
  const W = 'SizeStatistics'
  return {
    unencoded_byte_array_data_bytes: int64(record, 'field_1'),
    repetition_level_histogram: listOf(record, 'field_2', `${W}.repetition_level_histogram`, asInt64),
    definition_level_histogram: listOf(record, 'field_3', `${W}.definition_level_histogram`, asInt64),
  }
}

function geospatialStatisticsOf(record: ThriftRecord): GeospatialStatistics {
  const W = 'GeospatialStatistics'
  const bbox = struct(record, 'field_1')
  return {
    bbox: bbox === undefined ? undefined : boundingBoxOf(bbox),
    geospatial_types: listOf(record, 'field_2', `${W}.geospatial_types`, asInt),
  }
}

function boundingBoxOf(record: ThriftRecord): BoundingBox {
  const W = 'BoundingBox'
  return {
    xmin: required(int(record, 'field_1'), `${W}.xmin`),
    xmax: required(int(record, 'field_2'), `${W}.xmax`),
    ymin: required(int(record, 'field_3'), `${W}.ymin`),
    ymax: required(int(record, 'field_4'), `${W}.ymax`),
    zmin: int(record, 'field_5'),
    zmax: int(record, 'field_6'),
    mmin: int(record, 'field_7'),
    mmax: int(record, 'field_8'),
  }
}
