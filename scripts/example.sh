#!/usr/bin/env bash
# Makes an album from the sample photos in examples/ with velquist-cli: installs what is
# missing, builds (release preset), prints the run's log and where the page was written.
# Needs no display. Usage: scripts/example.sh [PHOTO-OR-FOLDER...]   (default: examples)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
echo "== build (release preset)"
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" --target velquist-cli

photos=("$@")
((${#photos[@]})) || photos=(examples)
echo "== build/release/bin/velquist-cli --no-open ${photos[*]}"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
set +e
build/release/bin/velquist-cli --no-open -- "${photos[@]}" | tee "$log"
status=${PIPESTATUS[0]}
set -e

echo "=="
case $status in
  0)
    page=$(sed -n 's/^The album html file was saved as //p' "$log" | tail -n 1)
    echo "The album page was written to: $page"
    echo "Open it in a browser, for example: xdg-open '$page'"
    ;;
  1) echo "No photo had a GPS position, so no page was written." ;;
  *) echo "velquist-cli failed with status $status; its message is above." ;;
esac
exit "$status"
