// Dates, times of day and timestamps from their stored integers, written as
// DuckDB and PostgreSQL write them: 2024-02-29 13:45:30.5, with the fraction
// to the unit's precision less trailing zeros, years before 1 as "(BC)".
import type { TimeUnit } from '../../parquet/types'

/** Writers store the infinite dates and timestamps as the extreme integers. */
const DATE_INFINITY = 2147483647
const TIMESTAMP_INFINITY = 9223372036854775807n

const UNITS_PER_SECOND: Record<TimeUnit, bigint> = { MILLIS: 1000n, MICROS: 1000000n, NANOS: 1000000000n }
const FRACTION_DIGITS: Record<TimeUnit, number> = { MILLIS: 3, MICROS: 6, NANOS: 9 }
const SECONDS_PER_DAY = 86400n

/** Year, month and day of a day count from 1970-01-01 (proleptic Gregorian). */
export function civilFromDays(days: number): { year: number; month: number; day: number } {
  // Eras of 400 years, as in Howard Hinnant's civil_from_days.
  const z = days + 719468
  const era = Math.floor(z / 146097)
  const dayOfEra = z - era * 146097
  const yearOfEra = Math.floor((dayOfEra - Math.floor(dayOfEra / 1460) + Math.floor(dayOfEra / 36524) - Math.floor(dayOfEra / 146096)) / 365)
  const dayOfYear = dayOfEra - (365 * yearOfEra + Math.floor(yearOfEra / 4) - Math.floor(yearOfEra / 100))
  const monthIndex = Math.floor((5 * dayOfYear + 2) / 153)
  const day = dayOfYear - Math.floor((153 * monthIndex + 2) / 5) + 1
  const month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9
  const year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0)
  return { year, month, day }
}

function pad(value: number, width: number): string {
  return String(value).padStart(width, '0')
}

/** The date part and, for years before 1, the era mark that follows the whole value. */
function dateParts(days: number): { date: string; era: string } {
  const { year, month, day } = civilFromDays(days)
  // Year 0 is 1 BC.
  const shown = year > 0 ? year : 1 - year
  return { date: `${pad(shown, 4)}-${pad(month, 2)}-${pad(day, 2)}`, era: year > 0 ? '' : ' (BC)' }
}

export function formatDate(days: number): string {
  if (days === DATE_INFINITY) return 'infinity'
  if (days === -DATE_INFINITY) return '-infinity'
  const { date, era } = dateParts(days)
  return date + era
}

/** HH:MM:SS and the fraction of a time of day given in units. */
function clockText(units: bigint, unit: TimeUnit): string {
  const perSecond = UNITS_PER_SECOND[unit]
  const seconds = Number(units / perSecond)
  const fraction = units % perSecond
  let text = `${pad(Math.floor(seconds / 3600), 2)}:${pad(Math.floor(seconds / 60) % 60, 2)}:${pad(seconds % 60, 2)}`
  if (fraction !== 0n) text += '.' + String(fraction).padStart(FRACTION_DIGITS[unit], '0').replace(/0+$/, '')
  return text
}

/** A time of day, or undefined when the value lies outside 00:00:00 … 24:00:00. */
export function formatTime(value: number | bigint, unit: TimeUnit, utc: boolean): string | undefined {
  const units = BigInt(value)
  if (units < 0n || units > SECONDS_PER_DAY * UNITS_PER_SECOND[unit]) return undefined
  return clockText(units, unit) + (utc ? '+00' : '')
}

/** A timestamp counted in `unit` from 1970-01-01 00:00:00. */
export function formatTimestamp(value: number | bigint, unit: TimeUnit, utc: boolean): string {
  const units = BigInt(value)
  if (units === TIMESTAMP_INFINITY) return 'infinity'
  if (units === -TIMESTAMP_INFINITY) return '-infinity'
  const perDay = SECONDS_PER_DAY * UNITS_PER_SECOND[unit]
  let days = units / perDay
  let rest = units % perDay
  if (rest < 0n) {
    rest += perDay
    days -= 1n
  }
  const { date, era } = dateParts(Number(days))
  return `${date}${era} ${clockText(rest, unit)}${utc ? '+00' : ''}`
}
