// Shared by the viewer's Chromium tests: bundle a harness page with Vite into
// one script, and wait until the page has handled its pending work.
import { dirname, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'
import type { Page } from 'playwright-core'
import { build } from 'vite'

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..')

/** Bundles `entry` as an IIFE that sets the global `name`; returns its code. */
export async function bundleHarness(entry: string, name: string, mode: 'production' | 'development'): Promise<string> {
  const result = await build({
    configFile: false,
    root,
    logLevel: 'warn',
    define: { 'process.env.NODE_ENV': JSON.stringify(mode) },
    // React's development build JSON-encodes changed props for its performance
    // track and throws on a list holding a bigint; harnesses with such props
    // are bundled for production.
    ...(mode === 'production' ? { oxc: { jsx: { runtime: 'automatic' as const, development: false } } } : {}),
    build: { write: false, minify: false, lib: { entry, formats: ['iife'], name } },
  })
  const outputs = Array.isArray(result) ? result : [result]
  for (const output of outputs) {
    if ('output' in output) {
      const chunk = output.output.find((item) => item.type === 'chunk')
      if (chunk !== undefined && chunk.type === 'chunk') return chunk.code
    }
  }
  throw new Error('harness bundle has no code')
}

/** Pending tasks, then two frames: events, size observations and renders have landed. */
export async function settle(page: Page): Promise<void> {
  await page.evaluate(
    () => new Promise<void>((done) => setTimeout(() => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 0))), 0)),
  )
}
