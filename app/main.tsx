import { createRoot } from 'react-dom/client'

function Hello() { return <div>hello</div> }
createRoot(document.getElementById('root')!).render(<Hello />)
