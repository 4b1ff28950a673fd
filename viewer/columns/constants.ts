export const DEFAULT_COLUMN_WIDTH = 150
export const MIN_COLUMN_WIDTH = 50
/** Width of the drop zone after the last header cell while a column is dragged. */
export const END_ZONE_WIDTH = 32
