#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time over its corpus.
# Usage: scripts/fuzz.sh [seconds-per-target]
# VELQUIST_WERROR=ON in the environment builds with warnings as errors (as scripts/test.sh does).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
cmake --preset fuzz -DVELQUIST_WERROR="${VELQUIST_WERROR:-OFF}" >/dev/null
cmake --build --preset fuzz -j"$(nproc)"
shopt -s nullglob
for fuzzer in build/fuzz/fuzz/*_fuzzer; do
  name=$(basename "$fuzzer")
  corpus=tests/fuzz/corpus/${name%_fuzzer}
  dict=tests/fuzz/${name%_fuzzer}.dict
  options=(-max_total_time="$seconds" -print_final_stats=1)
  [[ -f "$dict" ]] && options+=(-dict="$dict")
  work=$(mktemp -d)
  echo "-- $name for ${seconds}s"
  "$fuzzer" "${options[@]}" "$work" "$corpus" 2>&1 | tail -n 15
  rm -rf "$work"
done
