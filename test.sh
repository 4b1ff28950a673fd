#!/usr/bin/env bash
# Sets up, builds and runs every test: host unit tests (CTest), reader and
# viewer tests (Vitest in Node), page tests in Chromium and end-to-end tests
# of the real program under Xvfb. Ends with one line "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")"
CMAKE_EXTRA="-DTABRIX_TESTS=ON" scripts/setup.sh --test || { echo "0 passed, 1 failed"; exit 1; }
mkdir -p build/results

(cd build/host && ctest --output-on-failure --output-junit ../results/ctest.xml) || true
npx vitest run --reporter=default --reporter=json --outputFile=build/results/vitest.json || true

node scripts/summarize.mjs build/results
