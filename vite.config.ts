import { defineConfig } from 'vite'

// The page is built into dist/ as one document and one script bundle; the host
// embeds both (Brotli-compressed) at compile time.
export default defineConfig({
  root: 'app',
  base: '/',
  build: {
    outDir: '../dist',
    emptyOutDir: true,
    assetsDir: 'assets',
    modulePreload: false,
    rollupOptions: { output: { inlineDynamicImports: true } },
  },
})
