// The table viewer's public entry: the grid component and the types it reports.
export { TableViewer, type TableViewerProps, type TableViewerHandle } from './grid'
export { formatValue, typeLabel, valueTypeOf, NULL_SYMBOL, type ValueType } from './format'
export { InfoPanel, rememberMetadata, type InfoPanelProps, statisticText } from './info'
export { LogoMark, type LogoMarkProps } from './grid'
export type { TableMetadata, ColumnInfo, RowRecord } from './access'
export { loadTableMetadata } from './access'
export { readFirstRowsAhead } from './loading'
