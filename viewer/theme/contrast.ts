// Contrast of a text colour against what it is drawn on, as WCAG 2 defines it.
//
// Colours are '#rrggbb' or 'rgba(r,g,b,a)'; a translucent colour is first laid
// over the colours below it, as the page paints it.

export interface Rgba {
  r: number
  g: number
  b: number
  a: number
}

export function parseColour(text: string): Rgba {
  const hex = /^#([0-9a-f]{6})$/i.exec(text)
  if (hex) {
    const value = Number.parseInt(hex[1]!, 16)
    return { r: value >> 16, g: (value >> 8) & 0xff, b: value & 0xff, a: 1 }
  }
  const rgba = /^rgba?\(\s*([\d.]+)\s*,\s*([\d.]+)\s*,\s*([\d.]+)\s*(?:,\s*([\d.]+)\s*)?\)$/.exec(text)
  if (rgba) return { r: Number(rgba[1]), g: Number(rgba[2]), b: Number(rgba[3]), a: rgba[4] === undefined ? 1 : Number(rgba[4]) }
  throw new Error(`not a colour this check reads: ${JSON.stringify(text)}`)
}

/** `top` painted over an opaque `bottom`. */
export function over(top: Rgba, bottom: Rgba): Rgba {
  const mix = (upper: number, lower: number) => upper * top.a + lower * (1 - top.a)
  return { r: mix(top.r, bottom.r), g: mix(top.g, bottom.g), b: mix(top.b, bottom.b), a: 1 }
}

/** Layers listed from the bottom up (the first must be opaque), flattened into one opaque colour. */
export function flatten(layers: readonly string[]): Rgba {
  const [first, ...rest] = layers.map(parseColour)
  if (!first || first.a !== 1) throw new Error(`the bottom layer must be opaque: ${JSON.stringify(layers[0])}`)
  return rest.reduce((below, layer) => over(layer, below), first)
}

function channel(value: number): number {
  const c = value / 255
  return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4
}

export function relativeLuminance({ r, g, b }: Rgba): number {
  return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b)
}

/** From 1 (no contrast) to 21 (black on white). */
export function contrastRatio(foreground: Rgba, background: Rgba): number {
  const [light, dark] = [relativeLuminance(foreground), relativeLuminance(background)].sort((x, y) => y - x)
  return (light! + 0.05) / (dark! + 0.05)
}
