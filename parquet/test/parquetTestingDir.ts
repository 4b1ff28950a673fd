import { existsSync } from 'node:fs'
import { join } from 'node:path'
import { fileURLToPath } from 'node:url'

// The reference files written by other programs live beside the project
// (../shared/parquet-testing); a checkout elsewhere can point at them with
// TABRIX_PARQUET_TESTING or find them at the workspace's fixed place.
const repoRoot = fileURLToPath(new URL('../../', import.meta.url))
const candidates = [
  process.env.TABRIX_PARQUET_TESTING,
  join(repoRoot, '..', 'shared', 'parquet-testing'),
  '/work/shared/parquet-testing',
].filter((dir): dir is string => !!dir)

const found = candidates.find((dir) => existsSync(join(dir, 'data')))
if (!found) throw new Error(`parquet-testing files not found; looked in ${candidates.join(', ')}`)

/** The folder of reference .parquet files, ending in a slash. */
export const PARQUET_TESTING_DATA = join(found, 'data') + '/'
