import { createRoot } from 'react-dom/client'
import { AppRoot } from './AppRoot'
import { installThemeStylesheet } from '../viewer/theme'
import { followColorScheme } from './followColorScheme'

installThemeStylesheet(document)
followColorScheme(window)

const root = document.getElementById('root')
if (!root) throw new Error('page document has no #root element')
createRoot(root).render(<AppRoot />)
