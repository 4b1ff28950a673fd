// Byte strings as text: hexadecimal, UUIDs in their 8-4-4-4-12 form, Parquet
// intervals (months, days, milliseconds) in words.

const HEX = Array.from({ length: 256 }, (_, i) => i.toString(16).toUpperCase().padStart(2, '0'))

/** 0x and two hex digits a byte; past `limit` bytes, the rest becomes "…". */
export function formatBytes(bytes: Uint8Array, limit = Infinity): string {
  const shown = Math.min(bytes.length, limit)
  let text = '0x'
  for (let i = 0; i < shown; i++) text += HEX[bytes[i]!]
  return shown < bytes.length ? `${text}…` : text
}

export function formatUuid(bytes: Uint8Array): string {
  if (bytes.length !== 16) return formatBytes(bytes)
  let hex = ''
  for (const byte of bytes) hex += HEX[byte]!.toLowerCase()
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`
}

function plural(count: number, word: string): string {
  return `${count} ${word}${count === 1 ? '' : 's'}`
}

/** Three little-endian unsigned 32-bit counts: "1 year 2 months 3 days 04:05:06.007". */
export function formatInterval(bytes: Uint8Array): string {
  if (bytes.length !== 12) return formatBytes(bytes)
  const view = new DataView(bytes.buffer, bytes.byteOffset, 12)
  const months = view.getUint32(0, true)
  const days = view.getUint32(4, true)
  const millis = view.getUint32(8, true)
  const parts: string[] = []
  const years = Math.floor(months / 12)
  if (years) parts.push(plural(years, 'year'))
  if (months % 12) parts.push(plural(months % 12, 'month'))
  if (days) parts.push(plural(days, 'day'))
  if (millis || parts.length === 0) {
    const seconds = Math.floor(millis / 1000)
    const pad = (n: number) => String(n).padStart(2, '0')
    let clock = `${pad(Math.floor(seconds / 3600))}:${pad(Math.floor(seconds / 60) % 60)}:${pad(seconds % 60)}`
    if (millis % 1000) clock += '.' + String(millis % 1000).padStart(3, '0').replace(/0+$/, '')
    parts.push(clock)
  }
  return parts.join(' ')
}
