import { useEffect, useState } from 'react'
import type { ParquetValue } from '../../parquet/types'
import { matchingValueIndices } from './selection'

/** Values looked at between yields: a few milliseconds of text matching. */
const SEARCH_SLICE = 20_000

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
export function useValueSearch(values: readonly ParquetValue[] | null, search: string): ValueSearch {
  const [result, setResult] = useState<ValueSearch>({ matches: null, searched: null })
  useEffect(() => {
    if (values === null || search === '') {
      setResult({ matches: null, searched: null })
      return
    }
    let stopped = false
    let found: number[] = []
    let at = 0
    const step = () => {
      if (stopped) return
      found = found.concat(matchingValueIndices(values, search, at, SEARCH_SLICE))
      at = Math.min(values.length, at + SEARCH_SLICE)
      const done = at >= values.length
      setResult({ matches: Uint32Array.from(found), searched: done ? null : at })
      if (!done) setTimeout(step, 0)
    }
    step()
    return () => {
      stopped = true
    }
  }, [values, search])
  return result
}
