import { createRoot } from 'react-dom/client'
import { AppRoot, commandLineFile } from './AppRoot'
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

// Asked before the first drawing: the host's answer and the file's first reads overlap with it.
const commandLine = commandLineFile()
// Its failure is shown by the shell, which takes the promise up once mounted.
commandLine.catch(() => {})
const root = document.getElementById('root')
if (!root) throw new Error('page document has no #root element')
createRoot(root).render(<AppRoot commandLine={commandLine} />)
