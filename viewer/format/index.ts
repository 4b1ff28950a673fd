export * from './valueType'
export * from './formatValue'
