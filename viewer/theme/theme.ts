// The theme style sheet on the document root, and the switch between the palettes.
import { customPropertyOf, darkPalette, FONT_STACK, lightPalette, PALETTE_ROLES, type Palette } from './palette'

export type ThemeName = 'light' | 'dark'

/** The attribute on <html> that picks the palette. */
export const THEME_ATTRIBUTE = 'data-tx-theme'

const STYLE_ELEMENT_ID = 'tabrix-theme'

/** A palette as custom-property declarations: "--tx-text: #0a2540; ...". */
export function paletteDeclarations(palette: Palette): string {
  return PALETTE_ROLES.map((role) => `${customPropertyOf(role)}: ${palette[role]};`).join(' ')
}

/**
 * Light by default, dark under the attribute. `color-scheme` turns the
 * browser's own parts (scroll bars, text fields, check boxes) to match.
 */
export const THEME_STYLESHEET = [
  `:root { ${paletteDeclarations(lightPalette)} color-scheme: light; }`,
  `:root[${THEME_ATTRIBUTE}="dark"] { ${paletteDeclarations(darkPalette)} color-scheme: dark; }`,
  `body { font-family: ${FONT_STACK}; }`,
].join('\n')

/** Puts the theme style sheet into the document once. */
export function installThemeStylesheet(doc: Document): void {
  if (doc.getElementById(STYLE_ELEMENT_ID)) return
  const style = doc.createElement('style')
  style.id = STYLE_ELEMENT_ID
  style.textContent = THEME_STYLESHEET
  doc.head.append(style)
}

/** Switches the document to a palette: one attribute, no render. */
export function applyTheme(doc: Document, theme: ThemeName): void {
  if (theme === 'dark') doc.documentElement.setAttribute(THEME_ATTRIBUTE, 'dark')
  else doc.documentElement.removeAttribute(THEME_ATTRIBUTE)
}
