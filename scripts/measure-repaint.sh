#!/usr/bin/env bash
# Measures how alive the window stays during a long run: 1000 camera-sized photos read from a
# cold page cache, the window under xvfb-run, the longest time between two of its paints.
# Needs root (for /proc/sys/vm/drop_caches) and a release build with the benchmarks.
# Usage: scripts/measure-repaint.sh [BUILD_DIR [PHOTO_FOLDER]]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build/release}")
photos=${2:-}
if [[ -z $photos ]]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  photos=$work/photos
  "$build/bench/make_corpus" --count 1000 --size 3M "$photos"
fi
for kind in idle run run run; do
  if [[ $kind == idle ]]; then
    args=(--idle)
  else
    # One run warms the program's own code, which stays in memory; the photos are read
    # again from the disk after the cache is dropped.
    args=(--warm-up "$photos")
  fi
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" \
    "$build/tests/repaint_probe" "${args[@]}" 2>&1 | grep -v '^QStandardPaths'
done
