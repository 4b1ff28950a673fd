// The page's own host-side modules, bundled for injection into the running
// program: tests and benchmarks call the real bridge and host file source
// rather than copies of them.
export { invoke, invokeBytes } from '../app/bridge'
export { hostFileByteSource } from '../app/hostFileByteSource'
