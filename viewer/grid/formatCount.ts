const COUNT_FORMAT = new Intl.NumberFormat('en-US')

/** "12,345": digits grouped by three with commas, whatever the web view's locale (which may have none). */
export function formatCount(count: number): string {
  return COUNT_FORMAT.format(count)
}
