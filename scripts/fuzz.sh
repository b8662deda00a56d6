#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time over its corpus.
# Usage: scripts/fuzz.sh [seconds-per-target] [target...]   (targets: all without names, e.g.
# track_read for one; only the named targets are built then)
# VELQUIST_WERROR=ON in the environment builds with warnings as errors (as scripts/test.sh does).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
cmake --preset fuzz -DVELQUIST_WERROR="${VELQUIST_WERROR:-OFF}" >/dev/null
fuzzers=()
if (($#)); then
  for name in "$@"; do fuzzers+=("build/fuzz/fuzz/${name}_fuzzer"); done
  cmake --build --preset fuzz -j"$(nproc)" --target "${@/%/_fuzzer}"
else
  cmake --build --preset fuzz -j"$(nproc)"
  shopt -s nullglob
  fuzzers=(build/fuzz/fuzz/*_fuzzer)
fi
for fuzzer in "${fuzzers[@]}"; do
  name=$(basename "$fuzzer")
  corpus=tests/fuzz/corpus/${name%_fuzzer}
  dict=tests/fuzz/${name%_fuzzer}.dict
  # Leaks inside the system's own libraries that a target reaches, named in a file of its own.
  suppressions=tests/fuzz/${name%_fuzzer}.supp
  options=(-max_total_time="$seconds" -print_final_stats=1)
  [[ -f "$dict" ]] && options+=(-dict="$dict")
  environment=()
  [[ -f "$suppressions" ]] && environment+=(LSAN_OPTIONS="suppressions=$PWD/$suppressions")
  work=$(mktemp -d)
  echo "-- $name for ${seconds}s"
  env "${environment[@]}" "$fuzzer" "${options[@]}" "$work" "$corpus" 2>&1 | tail -n 15
  rm -rf "$work"
done
