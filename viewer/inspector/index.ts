export * from './tree'
export * from './InspectorPanel'
