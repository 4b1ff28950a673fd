// Waiting on a table data store in benchmarks: its state once a test holds.
import type { TableDataState, TableDataStore } from '../viewer/controller'

/** The store's state as soon as `test` holds for it (at once when it already does). */
export function until(store: TableDataStore, test: (state: TableDataState) => boolean): Promise<TableDataState> {
  return new Promise((resolve) => {
    const check = (): void => {
      if (!test(store.getState())) return
      unsubscribe()
      resolve(store.getState())
    }
    const unsubscribe = store.subscribe(check)
    check()
  })
}
