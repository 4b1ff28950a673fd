// The page's palette and font stack, and the theme switch (used by the app and the viewer).
export { colour, line, FONT_STACK, lightPalette, darkPalette, PALETTE_ROLES, customPropertyOf } from './palette'
export type { Palette, PaletteRole } from './palette'
export { THEME_ATTRIBUTE, THEME_STYLESHEET, applyTheme, installThemeStylesheet, paletteDeclarations } from './theme'
export type { ThemeName } from './theme'
