// Numbers as the information view writes them: counts grouped by three,
// byte sizes in binary units beside their exact count, shares and ratios.

const GROUPED = new Intl.NumberFormat('en-US')

/** "1,234,567" whatever the user's locale. */
export function countText(value: number | bigint | undefined): string {
  return value === undefined ? '—' : GROUPED.format(value)
}

const UNITS = ['B', 'KB', 'MB', 'GB', 'TB']

/** "1.3 MB"; bytes below 1024 as "812 B". */
export function sizeText(bytes: number | bigint | undefined): string {
  if (bytes === undefined) return '—'
  let value = Number(bytes)
  let unit = 0
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024
    unit += 1
  }
  return unit === 0 ? `${value} B` : `${value.toFixed(1)} ${UNITS[unit]}`
}

/** "42.1%" of `part` in `whole`; "—" when there is no whole. */
export function shareText(part: number, whole: number): string {
  if (!(whole > 0)) return '—'
  const percent = (part / whole) * 100
  return `${percent < 0.1 && percent > 0 ? '<0.1' : percent.toFixed(1)}%`
}

/** "3.21×", uncompressed over compressed; "—" without a compressed size. */
export function ratioText(uncompressed: number, compressed: number): string {
  return compressed > 0 ? `${(uncompressed / compressed).toFixed(2)}×` : '—'
}
