// Runs a TypeScript benchmark script through Vite's module runner:
//   node bench/run.mjs bench/<name>.ts [args...]
// The script runs at import time and prints its own figures.
import { runnerImport } from 'vite'
import { resolve } from 'node:path'

const script = process.argv[2]
if (!script) {
  console.error('usage: node bench/run.mjs bench/<name>.ts [args...]')
  process.exit(2)
}
await runnerImport(resolve(script), { configFile: false, logLevel: 'error' })
