import { yieldToEventLoop } from '../yieldToEventLoop'

/** Longest stretch of work between yields, well under the 100 ms a user notices as lag. */
export const WORK_SLICE_MS = 25

/** Items handled between two looks at the clock, so the clock itself costs next to nothing. */
export const CLOCK_STRIDE = 4096

/** Thrown out of long work when the work is no longer wanted; callers drop it like any failure. */
export const superseded = new Error('superseded')

/**
 * Cuts long loops into slices: `due` tells when the current slice has run its
 * time; `pause` yields to the event loop, starts a new slice and throws
 * `superseded` when the work has gone stale meanwhile.
 */
export interface WorkClock {
  due(): boolean
  pause(): Promise<void>
}

export function workClock(isStale: () => boolean = () => false, sliceMs: number = WORK_SLICE_MS): WorkClock {
  let sliceStart = performance.now()
  // Several tasks may share a clock (row reads in flight at once): they all
  // wait for one yield, and then share one slice. Each waiting on its own
  // would resume with a fresh slice, one after another, before the page got
  // its turn.
  let waiting: Promise<void> | null = null
  const yieldOnce = async (): Promise<void> => {
    await yieldToEventLoop()
    sliceStart = performance.now()
    waiting = null
  }
  return {
    due: () => performance.now() - sliceStart >= sliceMs,
    async pause() {
      await (waiting ??= yieldOnce())
      if (isStale()) throw superseded
    },
  }
}

/** Yields when the slice is used up. */
export async function checkpoint(clock: WorkClock): Promise<void> {
  if (clock.due()) await clock.pause()
}
