export * from './range'
export * from './keys'
export * from './SelectionOverlay'
