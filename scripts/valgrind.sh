#!/usr/bin/env bash
# Runs the whole test suite under Valgrind memcheck, in a plain Debug build without
# sanitizers (build/valgrind). Every test program, and every program of ours that a test
# starts (velquist-cli, the page driver), runs under memcheck with a log of its own; a memory
# error or a definite or indirect leak makes that process exit 101, so its test fails, and
# the logs that report one are listed at the end. The browser tests are left out: they run
# Chromium and node, which are not ours to check.
#
# The exit status is that of memcheck: 1 when any process reported an error or a leak,
# 0 otherwise. Tests that fail without a memcheck report are listed apart and do not change
# it, as they fail for what Valgrind does differently: it computes long double in 64 bits
# instead of the x87's 80, so tests that compare extended-precision sums to the last bit
# (EXIF GPS degrees) differ; and /proc/self/exe, when followed by stat, is its own program.
#
# Usage: scripts/valgrind.sh [extra ctest arguments, e.g. -R Fault]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$root/build/valgrind
logs=$build/memcheck
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
# Qt compiles regular expressions to machine code that memcheck cannot follow (it reports
# uninitialised values in code without symbols); the interpreter gives the same matches.
export QT_ENABLE_REGEXP_JIT=0

command -v valgrind >/dev/null || {
  echo "valgrind is not installed (scripts/install-deps.sh --test)" >&2
  exit 2
}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELQUIST_SANITIZE=OFF \
  -DVELQUIST_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$jobs"

rm -rf "$logs" "$build"/Testing/Temporary/LastTestsFailed*.log
mkdir -p "$logs"
# One log per process (%p): with one file for all, a child's log would overwrite its parent's.
# Programs from outside the build (the shell, node, Chromium, xdg-open) run natively.
options=(
  --tool=memcheck
  --leak-check=full
  --show-leak-kinds=definite,indirect
  --errors-for-leak-kinds=definite,indirect
  --error-exitcode=101
  --num-callers=40
  --trace-children=yes
  "--trace-children-skip=/bin/*,/usr/*,/sbin/*,*/xdg-open"
  "--suppressions=$root/scripts/valgrind.supp"
  "--log-file=$logs/%p.log"
)

# ctest looks for its own log of each test and cannot find it, as each process has its own.
ctest --test-dir "$build" -T memcheck -j"$jobs" --output-on-failure -E '^browser\.' \
  --overwrite MemoryCheckCommand="$(command -v valgrind)" \
  --overwrite MemoryCheckCommandOptions="${options[*]}" "$@" 2>&1 |
  grep -v '^Cannot find memory tester output file' || true

# A log without a summary belongs to a fork that went on as a program from outside the build
# (the shell, node): nothing of ours ran in it after the fork.
processes=$(grep -l 'ERROR SUMMARY' "$logs"/*.log | wc -l)
bad=$(grep -l -E 'ERROR SUMMARY: [1-9]' "$logs"/*.log || true)
status=0
if [[ -n "$bad" ]]; then
  echo "== memcheck found errors or leaks in:"
  for log in $bad; do
    grep -m1 'Command:' "$log" || true
    grep 'ERROR SUMMARY' "$log"
    echo "  log: $log"
  done
  status=1
fi
failed=$(ls -t "$build"/Testing/Temporary/LastTestsFailed*.log 2>/dev/null | head -n 1)
if [[ -n "$failed" && -s "$failed" ]]; then
  echo "== tests that failed under valgrind (see above; those without a memcheck log listed here"
  echo "   failed for another reason, such as 64-bit long double):"
  sed 's/^/   /' "$failed"
fi
echo "== memcheck: $processes processes checked, $(wc -w <<<"$bad") with errors or leaks;" \
  "logs in $logs"
exit "$status"
