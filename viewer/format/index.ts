export * from './valueType'
export * from './formatValue'
export * from './jsonValue'
