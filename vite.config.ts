import { defineConfig, type Plugin } from 'vite'

// The page is built into dist/ as one document and one script bundle; the host
// embeds both (Brotli-compressed) at compile time.
export default defineConfig({
  root: 'app',
  base: '/',
  plugins: [keepInlineStyles()],
  build: {
    outDir: '../dist',
    emptyOutDir: true,
    assetsDir: 'assets',
    modulePreload: false,
    // One script bundle: the host embeds exactly one document and one script.
    rolldownOptions: { output: { codeSplitting: false } },
  },
})

/**
 * Vite minifies the document's inline <style> and reorders its declarations.
 * The document's three base rules ship as written: they are set aside before
 * Vite reads the HTML and put back once it is done.
 */
function keepInlineStyles(): Plugin[] {
  const kept: string[] = []
  const marker = (i: number) => `<!--kept-style-${i}-->`
  return [
    {
      name: 'tabrix-set-aside-inline-styles',
      transformIndexHtml: {
        order: 'pre',
        handler(html) {
          kept.length = 0
          return html.replace(/<style>[\s\S]*?<\/style>/g, (block) => marker(kept.push(block) - 1))
        },
      },
    },
    {
      name: 'tabrix-restore-inline-styles',
      transformIndexHtml: {
        order: 'post',
        handler: (html) => kept.reduce((out, block, i) => out.replace(marker(i), block), html),
      },
    },
  ]
}
