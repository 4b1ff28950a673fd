// The reader's public entry: re-exports only.
export type * from './types'
export { appendInBatches, flattenChunks } from './helpers'
export * from './thrift'
export * from './parsers'
export * from './wkb'
export * from './source'
export * from './schema'
