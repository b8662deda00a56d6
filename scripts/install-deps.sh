#!/usr/bin/env bash
# Installs what building and testing Velquist needs on Debian 12, skipping what is there.
# Usage: scripts/install-deps.sh [--test]   (--test adds what the tests need)
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ pkgconf libgtest-dev libgmock-dev libbenchmark-dev
          libheif-dev libturbojpeg0-dev libexpat1-dev rapidjson-dev libminizip-dev zlib1g-dev
          qt6-base-dev libgl-dev xdg-utils)
if [[ "${1:-}" == "--test" ]]; then
  packages+=(clang clang-format libclang-rt-14-dev chromium xvfb xauth fonts-dejavu-core valgrind
             desktop-file-utils appstream lintian man-db dpkg-dev)
  # The Windows build (mingw-w64, the -posix thread variant, zlib for the track readers), wine
  # to run its tests, and NSIS for its per-user installer.
  packages+=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev wine wine64
             nsis)
fi
command -v node >/dev/null && command -v npm >/dev/null || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""; [[ $(id -u) -ne 0 ]] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The page template bundles its map libraries from npm; the browser tests drive Chromium.
if [[ -f package-lock.json && ! -d node_modules ]]; then
  npm ci --no-audit --no-fund
fi
