// The page's host file source and the viewer's data controller, bundled for
// injection into the running program (see controllerInPage.ts).
export { hostFileByteSource } from '../../app/hostFileByteSource'
export { createCore } from '../../viewer/controller/core'
export { storeOver } from '../../viewer/controller/store'
