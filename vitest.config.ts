import { defineConfig } from 'vitest/config'

export default defineConfig({
  test: {
    include: ['{app,parquet,viewer,e2e,host}/**/*.test.{ts,tsx}'],
    exclude: ['**/node_modules/**', 'build/**', 'dist/**'],
    testTimeout: 60_000,
    hookTimeout: 120_000,
  },
})
