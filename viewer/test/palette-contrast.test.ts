// Every text colour against every surface the page draws it on, in both palettes.
import { describe, expect, it } from 'vitest'
import { contrastRatio, flatten, parseColour } from '../theme/contrast'
import { darkPalette, lightPalette, type Palette, type PaletteRole } from '../theme/palette'

interface Pairing {
  /** Where the page draws it. */
  where: string
  text: PaletteRole
  /** What lies under the text, from the bottom up. */
  on: PaletteRole[]
}

const PAIRINGS: Pairing[] = [
  { where: 'cell text, even row', text: 'text', on: ['surface'] },
  { where: 'cell text, odd row', text: 'text', on: ['surfaceAlternate'] },
  { where: 'active cell text', text: 'text', on: ['surface', 'accentWash'] },
  { where: 'header label', text: 'text', on: ['chrome'] },
  { where: 'menu item', text: 'text', on: ['raised'] },
  { where: 'drop zone title', text: 'text', on: ['chrome'] },
  { where: 'toolbar label', text: 'textSecondary', on: ['chrome'] },
  { where: 'size badge', text: 'textSecondary', on: ['chrome', 'wash'] },
  { where: 'menu badge', text: 'textSecondary', on: ['raised', 'wash'] },
  { where: 'about text', text: 'textSecondary', on: ['raised'] },
  { where: 'row number', text: 'textMuted', on: ['chrome'] },
  { where: 'group count', text: 'textMuted', on: ['chrome'] },
  { where: 'menu section label', text: 'textMuted', on: ['raised'] },
  { where: 'supported types label', text: 'textMuted', on: ['chrome'] },
  { where: '"no data" placeholder', text: 'textFaint', on: ['surface'] },
  { where: 'row-number header mark', text: 'textFaint', on: ['chromeSunken'] },
  { where: 'sort arrow', text: 'accent', on: ['chrome'] },
  { where: 'highlighted menu item', text: 'accent', on: ['raised', 'accentWash'] },
  { where: 'menu link', text: 'accent', on: ['raised'] },
  { where: 'compact drop zone, dragged over', text: 'accent', on: ['accentWash'] },
  { where: 'apply button', text: 'onAccentFill', on: ['accentFill'] },
  { where: 'drop zone button', text: 'onPrimaryFill', on: ['primaryFill'] },
  { where: 'error message', text: 'error', on: ['surface'] },
  { where: 'group mark in a header', text: 'groupMark', on: ['chrome'] },
  { where: 'information view: a present feature', text: 'positive', on: ['surface'] },
  { where: 'selected cell text', text: 'text', on: ['surface', 'selectionFill'] },
  { where: 'information view: JSON key', text: 'syntaxKey', on: ['surface'] },
  { where: 'information view: JSON number', text: 'syntaxNumber', on: ['surface'] },
  { where: 'information view: JSON literal', text: 'syntaxLiteral', on: ['surface'] },
]

const MINIMUM = 4.5

function ratio(palette: Palette, { text, on }: Pairing): number {
  const background = flatten(on.map((role) => palette[role]))
  const foreground = flatten([...on.map((role) => palette[role]), palette[text]])
  return contrastRatio(foreground, background)
}

function shortfalls(palette: Palette): string[] {
  return PAIRINGS.filter((pairing) => ratio(palette, pairing) < MINIMUM).map((pairing) => pairing.where)
}

describe('contrast arithmetic', () => {
  it.each([
    ['#000000', '#ffffff', 21],
    ['#ffffff', '#ffffff', 1],
    ['#767676', '#ffffff', 4.54],
    ['#0a2540', '#ffffff', 15.54],
  ])('%s on %s is %f:1', (foreground, background, expected) => {
    expect(contrastRatio(parseColour(foreground), parseColour(background))).toBeCloseTo(expected, 1)
  })

  it('lays a translucent colour over what is below it', () => {
    // Half black over white is mid grey, 127.5 in each channel.
    expect(flatten(['#ffffff', 'rgba(0,0,0,0.5)'])).toEqual({ r: 127.5, g: 127.5, b: 127.5, a: 1 })
    expect(() => flatten(['rgba(0,0,0,0.5)'])).toThrow('opaque')
  })
})

describe('palettes', () => {
  it('both give every role a colour the check reads', () => {
    for (const palette of [lightPalette, darkPalette]) {
      for (const { text, on } of PAIRINGS) for (const role of [text, ...on]) expect(() => parseColour(palette[role])).not.toThrow()
    }
  })

  it('dark: every text is at least 4.5:1 against what it is drawn on', () => {
    const figures = PAIRINGS.map((pairing) => `${pairing.where}: ${ratio(darkPalette, pairing).toFixed(2)}`)
    expect(shortfalls(darkPalette), figures.join('\n')).toEqual([])
  })

  // The light palette is kept exactly as it was drawn before the dark one
  // existed; these of its pairings are below 4.5:1 (muted and faint greys, the
  // indigo accent, the red of errors). The list is exact, so a new shortfall
  // fails here, and so does mending one without taking it off the list.
  it('light: only the known pairings fall short of 4.5:1', () => {
    expect(shortfalls(lightPalette)).toEqual([
      'row number',
      'group count',
      'menu section label',
      'supported types label',
      '"no data" placeholder',
      'row-number header mark',
      'sort arrow',
      'highlighted menu item',
      'menu link',
      'compact drop zone, dragged over',
      'apply button',
      'error message',
      'group mark in a header',
    ])
  })
})
