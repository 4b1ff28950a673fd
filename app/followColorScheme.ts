// The page's palette follows the desktop's light or dark appearance.
//
// WebKitGTK reports GTK's dark preference (a "-dark" theme, or
// gtk-application-prefer-dark-theme, which the host also sets from the
// settings portal) as `prefers-color-scheme: dark`, and signals a change while
// the page runs; each change is one attribute on <html>, no render.
import { applyTheme } from '../viewer/theme'

export function followColorScheme(win: Window): () => void {
  const query = win.matchMedia('(prefers-color-scheme: dark)')
  const apply = () => applyTheme(win.document, query.matches ? 'dark' : 'light')
  apply()
  query.addEventListener('change', apply)
  return () => query.removeEventListener('change', apply)
}
