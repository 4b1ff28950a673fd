// Shared records of the reader. Records decoded from a file keep the Parquet
// format's snake_case names; 64-bit fields stay bigint, 32-bit fields number.

/** A random-access byte source; `slice` may answer at once or asynchronously. */
export interface AsyncBuffer {
  byteLength: number
  slice(start: number, end?: number): ArrayBuffer | Promise<ArrayBuffer>
}

/** Half-open range of file offsets. */
export interface ByteRange {
  startByte: number
  endByte: number
}

/** A byte view and the read position every decoder advances. */
export interface ByteCursor {
  view: DataView
  offset: number
}

/** One decoded Thrift value (compact protocol). */
export type ThriftValue =
  | boolean
  | number
  | bigint
  | Uint8Array
  | ThriftValue[]
  | ThriftRecord

/** A decoded Thrift struct keyed `field_<id>`. */
export interface ThriftRecord {
  [key: `field_${number}`]: ThriftValue | undefined
}

export type ParquetType =
  | 'BOOLEAN'
  | 'INT32'
  | 'INT64'
  | 'INT96'
  | 'FLOAT'
  | 'DOUBLE'
  | 'BYTE_ARRAY'
  | 'FIXED_LEN_BYTE_ARRAY'

export type Encoding =
  | 'PLAIN'
  | 'GROUP_VAR_INT'
  | 'PLAIN_DICTIONARY'
  | 'RLE'
  | 'BIT_PACKED'
  | 'DELTA_BINARY_PACKED'
  | 'DELTA_LENGTH_BYTE_ARRAY'
  | 'DELTA_BYTE_ARRAY'
  | 'RLE_DICTIONARY'
  | 'BYTE_STREAM_SPLIT'

export type FieldRepetitionType = 'REQUIRED' | 'OPTIONAL' | 'REPEATED'

export type ConvertedType =
  | 'UTF8'
  | 'MAP'
  | 'MAP_KEY_VALUE'
  | 'LIST'
  | 'ENUM'
  | 'DECIMAL'
  | 'DATE'
  | 'TIME_MILLIS'
  | 'TIME_MICROS'
  | 'TIMESTAMP_MILLIS'
  | 'TIMESTAMP_MICROS'
  | 'UINT_8'
  | 'UINT_16'
  | 'UINT_32'
  | 'UINT_64'
  | 'INT_8'
  | 'INT_16'
  | 'INT_32'
  | 'INT_64'
  | 'JSON'
  | 'BSON'
  | 'INTERVAL'

export type CompressionCodec =
  | 'UNCOMPRESSED'
  | 'SNAPPY'
  | 'GZIP'
  | 'LZO'
  | 'BROTLI'
  | 'LZ4'
  | 'ZSTD'
  | 'LZ4_RAW'

export type PageType = 'DATA_PAGE' | 'INDEX_PAGE' | 'DICTIONARY_PAGE' | 'DATA_PAGE_V2'

export type EdgeInterpolationAlgorithm = 'SPHERICAL' | 'VINCENTY' | 'THOMAS' | 'ANDOYER' | 'KARNEY'

export type TimeUnit = 'MILLIS' | 'MICROS' | 'NANOS'

/** A recognised logical type; an unrecognised union member stays the raw record. */
export type LogicalType =
  | { type: 'STRING' | 'MAP' | 'LIST' | 'ENUM' | 'DATE' | 'NULL' | 'JSON' | 'BSON' | 'UUID' | 'FLOAT16' }
  | { type: 'DECIMAL'; scale?: number; precision?: number }
  | { type: 'TIME' | 'TIMESTAMP'; isAdjustedToUTC?: boolean; unit?: TimeUnit }
  | { type: 'INTEGER'; bitWidth?: number; isSigned?: boolean }
  | { type: 'VARIANT'; specification_version?: number }
  | { type: 'GEOMETRY'; crs?: string }
  | { type: 'GEOGRAPHY'; crs?: string; algorithm?: EdgeInterpolationAlgorithm }
  | (ThriftRecord & { type?: undefined })

export interface SchemaElement {
  type?: ParquetType
  type_length?: number
  repetition_type?: FieldRepetitionType
  name: string
  num_children?: number
  converted_type?: ConvertedType
  scale?: number
  precision?: number
  field_id?: number
  logical_type?: LogicalType
}

export interface KeyValue {
  key: string
  value?: string
}

export interface SortingColumn {
  column_idx: number
  descending: boolean
  nulls_first: boolean
}

export interface PageEncodingStats {
  page_type?: PageType
  encoding?: Encoding
  count: number
}

export interface SizeStatistics {
  unencoded_byte_array_data_bytes?: bigint
  repetition_level_histogram?: bigint[]
  definition_level_histogram?: bigint[]
}

export interface BoundingBox {
  xmin: number
  xmax: number
  ymin: number
  ymax: number
  zmin?: number
  zmax?: number
  mmin?: number
  mmax?: number
}

export interface GeospatialStatistics {
  bbox?: BoundingBox
  geospatial_types?: number[]
}

/** A statistics bound after conversion (see the metadata decoder). */
export type MinMaxType = ParquetValue

export interface Statistics {
  max?: MinMaxType
  min?: MinMaxType
  null_count?: bigint
  distinct_count?: bigint
  max_value?: MinMaxType
  min_value?: MinMaxType
  is_max_value_exact?: boolean
  is_min_value_exact?: boolean
}

export interface ColumnMetaData {
  type?: ParquetType
  /** An encoding number outside the known names is an absent entry. */
  encodings?: (Encoding | undefined)[]
  path_in_schema: string[]
  codec?: CompressionCodec
  num_values?: bigint
  total_uncompressed_size?: bigint
  total_compressed_size?: bigint
  key_value_metadata?: KeyValue[]
  data_page_offset?: bigint
  index_page_offset?: bigint
  dictionary_page_offset?: bigint
  statistics?: Statistics
  encoding_stats?: PageEncodingStats[]
  bloom_filter_offset?: bigint
  bloom_filter_length?: number
  size_statistics?: SizeStatistics
  geospatial_statistics?: GeospatialStatistics
}

export interface ColumnChunk {
  file_path?: string
  file_offset?: bigint
  meta_data?: ColumnMetaData
  offset_index_offset?: bigint
  offset_index_length?: number
  column_index_offset?: bigint
  column_index_length?: number
  crypto_metadata?: ThriftRecord
  encrypted_column_metadata?: Uint8Array
}

export interface RowGroup {
  columns: ColumnChunk[]
  total_byte_size?: bigint
  num_rows?: bigint
  sorting_columns?: SortingColumn[]
  file_offset?: bigint
  total_compressed_size?: bigint
  ordinal?: number
}

export interface FileMetaData {
  version?: number
  schema: SchemaElement[]
  num_rows?: bigint
  row_groups: RowGroup[]
  key_value_metadata?: KeyValue[]
  created_by?: string
  /** Not a Thrift field: the footer's length word. */
  metadata_length: number
}

export interface PageLocation {
  offset: bigint
  compressed_page_size: number
  first_row_index: bigint
}

export interface OffsetIndex {
  page_locations: PageLocation[]
  unencoded_byte_array_data_bytes?: bigint[]
}

/** One node of the schema tree. */
export interface SchemaTree {
  element: SchemaElement
  children: SchemaTree[]
  count: number
  path: string[]
}

/** The seven replaceable parsers; date-times are milliseconds since the epoch. */
export interface ValueParsers {
  timestampFromMilliseconds(millis: number | bigint): ParquetValue
  timestampFromMicroseconds(micros: bigint): ParquetValue
  timestampFromNanoseconds(nanos: bigint): ParquetValue
  dateFromDays(days: number): ParquetValue
  stringFromBytes(bytes: Uint8Array | undefined): ParquetValue
  geometryFromBytes(bytes: Uint8Array | undefined): ParquetValue
  geographyFromBytes(bytes: Uint8Array | undefined): ParquetValue
}

/** One decoded cell value. Absent (`undefined`) and `null` differ. */
export type ParquetValue =
  | undefined
  | null
  | boolean
  | number
  | bigint
  | string
  | Uint8Array
  | Date
  | ParquetValue[]
  | { [key: string]: ParquetValue }

/** A decoded geometry (WKB); see the WKB decoder. */
export type Geometry = { [key: string]: ParquetValue }

/** One column's values for consecutive rows. */
export type DecodedArray =
  | Int32Array
  | Uint32Array
  | BigInt64Array
  | BigUint64Array
  | Float32Array
  | Float64Array
  | ParquetValue[]

/** What one column chunk yields: arrays laid end to end from row `skipped` of the group. */
export interface DecodedChunk {
  data: DecodedArray[]
  skipped: number
}

/** A leaf column under way (after assembly: a top-level group's one-name path). */
export interface PendingColumn {
  pathInSchema: string[]
  data: Promise<DecodedChunk>
}

/** One selected row group under way; its columns finish later. */
export interface PendingRowGroup {
  groupStart: number
  groupRows: number
  asyncColumns: PendingColumn[]
}
