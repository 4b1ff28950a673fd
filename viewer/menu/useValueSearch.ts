import { useEffect, useState } from 'react'
import type { ValueType } from '../format'
import { largeUint32Array } from '../memory/largeArrays'
import type { ValueCounts } from '../pipeline'
import { searchValues } from './selection'

/** Values looked at between looks at the clock: each may be written from the list's compact form first. */
const SEARCH_SLICE = 2_000
/** Time spent matching between yields. */
const SEARCH_STEP_MS = 20

export interface ValueSearch {
  /** Positions of the matching values, or null for "every value" (no search). */
  matches: Uint32Array | null
  /** Values looked at so far, while a search runs over a long list; null when done. */
  searched: number | null
}

/**
 * The positions of the values matching the search, over every value of the
 * list, looked at in slices so that typing stays responsive on millions of
 * values; a new search stops the one running.
 */
export function useValueSearch(values: ValueCounts | null, search: string, type?: ValueType): ValueSearch {
  const [result, setResult] = useState<ValueSearch>({ matches: null, searched: null })
  useEffect(() => {
    if (values === null || search === '') {
      setResult({ matches: null, searched: null })
      return
    }
    let stopped = false
    // Filled in place and shown through views: copying the matches at every
    // slice would cost time growing with the square of their number.
    const found = largeUint32Array(values.size)
    let count = 0
    let at = 0
    const step = () => {
      if (stopped) return
      const stepStart = performance.now()
      do {
        const end = Math.min(values.size, at + SEARCH_SLICE)
        count = searchValues(values, search, type, at, end, found, count)
        at = end
      } while (at < values.size && performance.now() - stepStart < SEARCH_STEP_MS)
      const done = at >= values.size
      setResult({ matches: found.subarray(0, count), searched: done ? null : at })
      if (!done) setTimeout(step, 0)
    }
    step()
    return () => {
      stopped = true
    }
  }, [values, search, type])
  return result
}
