/** Height of every drawn row, data rows and group header rows alike. */
export const ROW_HEIGHT = 32
/** Height of the header row kept at the top of the scroll container. */
export const HEADER_HEIGHT = 36
/** Rows drawn beyond each edge of the visible range. */
export const OVERSCAN = 10
/**
 * Tallest body the scroller lays out; taller content switches to scaled
 * mode. Web views stop laying out reliably somewhere in the tens of
 * millions of pixels, far below what millions of 32-pixel rows need.
 */
export const MAX_CONTENT_HEIGHT = 1_500_000
