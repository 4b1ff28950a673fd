#!/usr/bin/env bash
# Sets up, builds and starts Tabrix Desktop, optionally on a file:
#   ./run.sh [path/to/file.parquet]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/setup.sh"
exec "$here/build/host/tabrix-desktop" "$@"
