// Numbers as text: exact decimals from their unscaled integers, 32-bit floats
// as the shortest text that reads back as the same 32-bit number.

/** The unscaled integer over 10^scale, every digit kept: 100 at scale 2 is "1.00". */
export function formatDecimal(unscaled: number | bigint, scale: number): string {
  const integer = typeof unscaled === 'bigint' ? unscaled : BigInt(unscaled)
  const negative = integer < 0n
  let digits = (negative ? -integer : integer).toString()
  if (scale > 0) {
    digits = digits.padStart(scale + 1, '0')
    digits = `${digits.slice(0, -scale)}.${digits.slice(-scale)}`
  } else if (scale < 0) {
    digits += '0'.repeat(-scale)
  }
  return negative ? `-${digits}` : digits
}

/** A double's shortest round-trip text; -0 keeps its sign. */
export function formatDouble(value: number): string {
  return Object.is(value, -0) ? '-0' : String(value)
}

/** The fewest significant digits that read back as the same 32-bit float: 1.1, not 1.100000023841858. */
export function formatFloat32(value: number): string {
  if (!Number.isFinite(value) || value === 0) return formatDouble(value)
  for (let precision = 1; precision < 9; precision++) {
    const shorter = Number(value.toPrecision(precision))
    if (Math.fround(shorter) === value) return String(shorter)
  }
  return String(Number(value.toPrecision(9)))
}
