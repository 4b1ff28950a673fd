// Adds up the CTest (JUnit XML) and Vitest (JSON) results into one line.
import { readFileSync, existsSync } from 'node:fs'
import { join } from 'node:path'

const dir = process.argv[2] ?? 'build/results'
let passed = 0
let failed = 0

const junit = join(dir, 'ctest.xml')
if (existsSync(junit)) {
  const xml = readFileSync(junit, 'utf8')
  for (const m of xml.matchAll(/<testcase\b[^>]*?status="(\w+)"/g)) {
    if (m[1] === 'run') passed++
    else failed++
  }
} else {
  console.log('no CTest results')
  failed++
}

const vitest = join(dir, 'vitest.json')
if (existsSync(vitest)) {
  const r = JSON.parse(readFileSync(vitest, 'utf8'))
  passed += r.numPassedTests
  failed += r.numFailedTests
  // A test file that fails to load counts as a failure too.
  failed += (r.testResults ?? []).filter((f) => f.status === 'failed' && f.assertionResults.length === 0).length
} else {
  console.log('no Vitest results')
  failed++
}

console.log(`${passed} passed, ${failed} failed`)
process.exit(failed === 0 ? 0 : 1)
