export * from './constants'
export * from './math'
export * from './scaled'
export * from './useVirtualScroller'
