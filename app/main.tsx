import { createRoot } from 'react-dom/client'
import { AppRoot } from './AppRoot'
import { installThemeStylesheet } from '../viewer/theme'
import { followColorScheme } from './followColorScheme'
import { machineMemory, releaseEngineMemory } from './bridge'
import { setMachineMemory, setMemoryReleaser } from '../viewer/memory'

installThemeStylesheet(document)
followColorScheme(window)
// Each open file's caches get a share of the machine's memory (see viewer/memory/limit.ts).
const memory = machineMemory()
if (memory !== undefined) setMachineMemory(memory)
setMemoryReleaser(releaseEngineMemory)

const root = document.getElementById('root')
if (!root) throw new Error('page document has no #root element')
createRoot(root).render(<AppRoot />)
