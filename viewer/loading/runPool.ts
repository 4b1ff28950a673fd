/**
 * Runs `task` over the items with at most `limit` running at once: each of
 * min(limit, items) workers takes the next unclaimed item in list order until
 * none remain. Completes when every worker has; a failing task fails the pool.
 */
export async function runPool<T>(items: readonly T[], limit: number, task: (item: T) => Promise<void>): Promise<void> {
  let next = 0
  const worker = async (): Promise<void> => {
    while (next < items.length) {
      const item = items[next++] as T
      await task(item)
    }
  }
  const workers: Promise<void>[] = []
  for (let w = 0; w < Math.min(limit, items.length); w++) workers.push(worker())
  await Promise.all(workers)
}
