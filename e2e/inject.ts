// Puts the page's real bridge and host file source (e2e/pageModules.ts) into
// the running program's page as `window.tabrixModules`, bundled by Vite.
//
//   await injectPageModules(program.session)
//   await executeAsync(session, 'tabrixModules.invoke("get_cli_file_path").then(arguments[0])')
import { join } from 'node:path'
import { build } from 'vite'
import { repoRoot } from './harness'
import { execute, type Session } from './webdriver'

const bundles = new Map<string, Promise<string>>()

async function bundlePageModules(entry: string): Promise<string> {
  const result = await build({
    configFile: false,
    root: repoRoot,
    logLevel: 'warn',
    build: {
      write: false,
      minify: false,
      lib: { entry: join(repoRoot, entry), formats: ['iife'], name: 'tabrixModules' },
    },
  })
  for (const output of Array.isArray(result) ? result : [result]) {
    if (!('output' in output)) continue
    const chunk = output.output.find((item) => item.type === 'chunk')
    if (chunk?.type === 'chunk') return chunk.code
  }
  throw new Error('the page modules bundle has no code')
}

/**
 * Injects the bundle of `entry` (built once per process); it lasts as long as
 * the page's document. Benchmarks may inject a module list of their own.
 */
export async function injectPageModules(session: Session, entry = 'e2e/pageModules.ts'): Promise<void> {
  let bundle = bundles.get(entry)
  if (!bundle) {
    bundle = bundlePageModules(entry)
    bundles.set(entry, bundle)
  }
  // The script runs as a function body: its top-level `var` is local until handed to window.
  await execute(session, `${await bundle}\nwindow.tabrixModules = tabrixModules`)
}
