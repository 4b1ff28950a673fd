#!/usr/bin/env bash
# Installs what is missing (Debian packages, npm packages from the lock file),
# then builds the page and the host (the host's CMake build runs the page
# build and embeds dist/). Usage: scripts/setup.sh [--test]
set -euo pipefail
cd "$(dirname "$0")/.."

# libgl1-mesa-dri is only recommended by WebKitGTK, yet without a Mesa driver
# its web process aborts ("Could not create surfaceless EGL display").
packages=(build-essential cmake pkg-config nodejs npm
  libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev libjson-glib-dev libbrotli-dev libgl1-mesa-dri)
# Fonts for text beyond Latin, Greek and Cyrillic, which a stock Debian
# (DejaVu only) draws as empty boxes: Devanagari and most other scripts, CJK,
# colour emoji. The Debian package recommends the same three.
packages+=(fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji)
if [ "${1:-}" = "--test" ]; then
  # webkit2gtk-driver: WebKitWebDriver for the end-to-end tests; libx11-dev: their close-window tool;
  # libxtst-dev: their wheel-notches tool; xclip: reads the X clipboard after a copy.
  packages+=(libgtest-dev xvfb xauth imagemagick chromium webkit2gtk-driver libx11-dev libxtst-dev xclip)
  # The package test: dpkg-dev for dpkg-shlibdeps, the desktop's own checkers and databases.
  packages+=(dpkg-dev desktop-file-utils appstream shared-mime-info xdg-utils libglib2.0-bin)
fi

missing=()
for p in "${packages[@]}"; do
  # nodejs/npm may come from elsewhere than Debian; the commands are what matter.
  case "$p" in
    nodejs) command -v node >/dev/null && continue ;;
    npm) command -v npm >/dev/null && continue ;;
  esac
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

node -e 'const [a, b] = process.versions.node.split(".").map(Number); process.exit(a > 20 || (a === 20 && b >= 19) ? 0 : 1)' ||
  { echo "Node.js 20.19 or later is needed to build the page (found $(node --version))" >&2; exit 1; }

# npm ci empties node_modules first; skip it when the lock file is unchanged since the last install.
stamp=node_modules/.lock-sha256
lock_sum=$(sha256sum package-lock.json | cut -d' ' -f1)
if [ "$(cat "$stamp" 2>/dev/null)" != "$lock_sum" ]; then
  npm ci --no-audit --no-fund
  echo "$lock_sum" > "$stamp"
fi
cmake -S host -B build/host -DCMAKE_BUILD_TYPE=Release ${CMAKE_EXTRA:-} >/dev/null
cmake --build build/host -j"$(nproc)"
