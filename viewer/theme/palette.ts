// The page's colours and font stack, in one place, for the app and the viewer.
//
// Style objects never hold a colour: they hold `colour.text`, which is
// `var(--tx-text, #0a2540)`. The custom properties are set on the document
// root by the theme style sheet (theme.ts), so switching between the light and
// the dark palette is one attribute on <html> and no React render. The light
// value rides along as the fallback, so a viewer mounted on a page that never
// installed the style sheet still looks as it always did.

/** Every colour the page draws with, by the role it plays. */
export interface Palette {
  /** Body text: cells, headers, file name, menu items. */
  text: string
  /** Secondary text and icons: labels, badges, chevrons. */
  textSecondary: string
  /** Muted text: row numbers, section labels, counts, version. */
  textMuted: string
  /** Faint marks: the row-number header's logo and the "no data" placeholder. */
  textFaint: string
  /** The page, even rows, popovers. */
  surface: string
  /** Odd rows. */
  surfaceAlternate: string
  /** Toolbar, column headers, row numbers, group rows, drop zone. */
  chrome: string
  /** The corner above the row numbers. */
  chromeSunken: string
  /** Menus and popovers over the page. */
  raised: string
  /** Hairlines between toolbar, headers and cells. */
  hairline: string
  /** The faintest lines, between data cells. */
  faintLine: string
  /** Outlines of buttons and the drop zone. */
  outline: string
  /** The value list's frame in the filter menu. */
  listOutline: string
  /** A light wash behind badges and icons. */
  wash: string
  /** The dots between toolbar figures. */
  separatorDot: string
  /** Sort arrows, links, insert bars, the active cell's outline. */
  accent: string
  /** Behind the active cell, the highlighted menu item, a drag over the drop zone. */
  accentWash: string
  /** Filled accent buttons. */
  accentFill: string
  /** Text on a filled accent button. */
  onAccentFill: string
  /** The drop zone's main button. */
  primaryFill: string
  /** Text on the main button. */
  onPrimaryFill: string
  /** Error messages. */
  error: string
  /** A present feature in a table of facts ("yes"), and texts in a JSON tree. */
  positive: string
  /** The fill and the border of selected cells. */
  selectionFill: string
  selectionBorder: string
  /** Keys, numbers and literals (true, false, null) in a JSON tree. */
  syntaxKey: string
  syntaxNumber: string
  syntaxLiteral: string
  /** The dot of a filtered column. */
  filterMark: string
  /** The mark of a grouped column. */
  groupMark: string
  /** Skeleton bars of rows still loading: the bar and its sweeping highlight. */
  skeleton: string
  skeletonHighlight: string
  /** Shadows of the about popover and the column menu. */
  popoverShadow: string
  menuShadow: string
}

export type PaletteRole = keyof Palette

export const lightPalette: Palette = {
  text: '#0a2540',
  textSecondary: '#425466',
  textMuted: 'rgba(66,84,102,0.5)',
  textFaint: '#94a3b8',
  surface: '#ffffff',
  surfaceAlternate: '#fafbfc',
  chrome: '#f6f9fc',
  chromeSunken: '#edf2f7',
  raised: '#ffffff',
  hairline: 'rgba(0,0,0,0.06)',
  faintLine: 'rgba(0,0,0,0.03)',
  outline: 'rgba(0,0,0,0.08)',
  listOutline: '#f1f5f9',
  wash: 'rgba(0,0,0,0.04)',
  separatorDot: 'rgba(0,0,0,0.15)',
  accent: '#6366f1',
  accentWash: '#eef2ff',
  accentFill: '#6366f1',
  onAccentFill: '#ffffff',
  primaryFill: '#0a2540',
  onPrimaryFill: '#ffffff',
  error: '#ef4444',
  positive: '#0e7c4a',
  selectionFill: 'rgba(37,99,235,0.10)',
  selectionBorder: '#2563eb',
  syntaxKey: '#5b21b6',
  syntaxNumber: '#b45309',
  syntaxLiteral: '#2563eb',
  filterMark: '#f59e0b',
  groupMark: '#8b5cf6',
  skeleton: '#e9ecf0',
  skeletonHighlight: '#f3f5f7',
  popoverShadow: '0 8px 24px rgba(0,0,0,0.08), 0 2px 6px rgba(0,0,0,0.04)',
  menuShadow: '0 8px 30px rgba(0,0,0,0.12), 0 2px 8px rgba(0,0,0,0.06)',
}

// The same navy family as the light theme, turned down: surfaces step up in
// lightness as they come forward (page < chrome < menus), lines are white at
// low opacity so they sit on any of them, and every text role keeps at least
// 4.5:1 against each surface it is drawn on (palette.test.ts).
export const darkPalette: Palette = {
  text: '#e3e9f0',
  textSecondary: '#aab7c5',
  textMuted: '#8c9aab',
  textFaint: '#8795a6',
  surface: '#0e1621',
  surfaceAlternate: '#111a26',
  chrome: '#151f2c',
  chromeSunken: '#1a2533',
  raised: '#1a2432',
  hairline: 'rgba(255,255,255,0.08)',
  faintLine: 'rgba(255,255,255,0.045)',
  outline: 'rgba(255,255,255,0.14)',
  listOutline: 'rgba(255,255,255,0.08)',
  wash: 'rgba(255,255,255,0.06)',
  separatorDot: 'rgba(255,255,255,0.22)',
  accent: '#8b93f9',
  accentWash: '#232a4d',
  accentFill: '#4f46e5',
  onAccentFill: '#ffffff',
  primaryFill: '#dce4ee',
  onPrimaryFill: '#0a2540',
  error: '#f87171',
  positive: '#4ade80',
  selectionFill: 'rgba(96,165,250,0.18)',
  selectionBorder: '#60a5fa',
  syntaxKey: '#c4b5fd',
  syntaxNumber: '#fbbf24',
  syntaxLiteral: '#93c5fd',
  filterMark: '#fbbf24',
  groupMark: '#b39dfa',
  skeleton: '#1d2836',
  skeletonHighlight: '#263344',
  popoverShadow: '0 8px 24px rgba(0,0,0,0.45), 0 2px 6px rgba(0,0,0,0.3)',
  menuShadow: '0 8px 30px rgba(0,0,0,0.5), 0 2px 8px rgba(0,0,0,0.35)',
}

export const PALETTE_ROLES = Object.keys(lightPalette) as PaletteRole[]

/** The custom property that carries a role: textSecondary → --tx-text-secondary. */
export function customPropertyOf(role: PaletteRole): string {
  return `--tx-${role.replace(/[A-Z]/g, (letter) => `-${letter.toLowerCase()}`)}`
}

/** Each role as a CSS value that follows the theme: `var(--tx-text, #0a2540)`. */
export const colour = Object.fromEntries(
  PALETTE_ROLES.map((role) => [role, `var(${customPropertyOf(role)}, ${lightPalette[role]})`]),
) as Record<PaletteRole, string>

/** A one-pixel line in a palette colour, e.g. `line(colour.hairline)`. */
export function line(colourValue: string, width = 1): string {
  return `${width}px solid ${colourValue}`
}

/**
 * The one font stack. The first four are the look (on a stock Debian machine
 * they resolve to the desktop's sans-serif); the Noto families after them are
 * not reached for Latin text, only for characters the fonts before them lack,
 * since the browser falls back per character along the list: Arabic, Hebrew,
 * Devanagari (fonts-noto-core), CJK (fonts-noto-cjk) and emoji
 * (fonts-noto-color-emoji).
 */
export const FONT_STACK = [
  "'Plus Jakarta Sans'",
  "'Inter'",
  'system-ui',
  'sans-serif',
  "'Noto Sans'",
  "'Noto Sans Arabic'",
  "'Noto Sans Hebrew'",
  "'Noto Sans Devanagari'",
  "'Noto Sans CJK SC'",
  "'Noto Color Emoji'",
].join(', ')
