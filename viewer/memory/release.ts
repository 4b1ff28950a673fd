// Asks the engine to collect garbage and give freed memory back after the page has let much go (a file closed, a computation done).

let releaser: (() => void) | undefined
let timer: ReturnType<typeof setTimeout> | undefined

/** How long after the request the engine is asked: steps still under way notice they are stale and drop what they hold. */
const RELEASE_DELAY_MS = 1000

/** Sets what asks the engine (the host's web-process extension); the page works without one. */
export function setMemoryReleaser(release: (() => void) | undefined): void {
  releaser = release
}

/** Asks the engine to release memory a second from now; requests meanwhile make one. */
export function releaseMemorySoon(): void {
  if (releaser === undefined || timer !== undefined) return
  timer = setTimeout(() => {
    timer = undefined
    releaser?.()
  }, RELEASE_DELAY_MS)
}
