export { readFileMetadata, decodeFileMetadata } from './footer'
export type { MetadataOptions } from './footer'
export {
  physicalTypeNames,
  encodingNames,
  repetitionTypeNames,
  convertedTypeNames,
  codecNames,
  pageTypeNames,
  edgeAlgorithmNames,
} from './names'
export { decodeLogicalType, decodeTimeUnit } from './logicalType'
export { decodeStatistics, convertStatisticValue } from './statistics'
export { applyGeoMetadata } from './geo'
export { decodeOffsetIndex } from './offsetIndex'
export { decodeUtf8 } from './utf8'
