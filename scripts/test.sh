#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: a normal build, the same tests once
# more under AddressSanitizer + UndefinedBehaviorSanitizer, the reads in flight under
# ThreadSanitizer, the unit tests once more with long double as plain double, a short run of
# each fuzzer, and the Windows build (mingw-w64) with its tests run under wine.
# Every pass treats compiler warnings as errors. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --test

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

echo "== build and test (release)"
cmake --preset release -DVELQUIST_WERROR=ON >/dev/null
cmake --build --preset release -j"$jobs"
ctest --preset release -j"$jobs"

echo "== build and test (AddressSanitizer + UndefinedBehaviorSanitizer)"
cmake --preset asan -DVELQUIST_WERROR=ON >/dev/null
cmake --build --preset asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 ctest --preset asan -j"$jobs"

echo "== reads in flight under ThreadSanitizer"
cmake --preset tsan -DVELQUIST_WERROR=ON >/dev/null
cmake --build --preset tsan -j"$jobs" --target read_ahead_test import_run_test photo_reader_test \
  thumbnail_store_test
TSAN_OPTIONS=halt_on_error=1 ctest --preset tsan -j"$jobs" \
  -R '^(Depths/ReadAheadTest|ReadAhead[.]|ImportRunTest[.]|PhotoReader|ThumbnailStore)'

echo "== build and test with long double as plain double (as MSVC and ARM compilers have it)"
cmake --preset long-double-64 -DVELQUIST_WERROR=ON >/dev/null
cmake --build --preset long-double-64 -j"$jobs"
ctest --preset long-double-64 -j"$jobs" -E '^browser[.]'

echo "== fuzzers (short bounded runs)"
VELQUIST_WERROR=ON scripts/fuzz.sh "${VELQUIST_FUZZ_SECONDS:-60}"

echo "== build and test (Windows: mingw-w64 cross build, tests under wine)"
windows_start=$SECONDS
cmake --preset windows -DVELQUIST_WERROR=ON >/dev/null
cmake --build --preset windows -j"$jobs"
windows_built=$SECONDS
# Under wine a test now and then fails through no fault of the program: wine's own client loses
# its connection to the wine server on a loaded machine and says so ("wine client error:..."),
# the program is gone before it printed a line (a test program's first line comes before any
# test runs), or wine refuses to start a program that a test starts ("cannot start ... (system
# error N)"; the same start works when tried again). A failed test of these kinds, and only
# such a test, runs once more, and the log names it; any other failure fails the pass.
if ! ctest --preset windows -j"$jobs"; then
  temporary=build/windows/Testing/Temporary
  failed=$(cut -d: -f1 "$temporary/LastTestsFailed.log" | sort -u)
  not_the_program=$(awk '
    /^[0-9]+\/[0-9]+ Test: / { split($1, n, "/"); test = n[1]; lines = -1 }
    /^Output:$/ { lines = 0; next }
    /^<end of output>$/ { if (lines == 1) print test; lines = -1; next }
    lines >= 0 { lines++ }
    /wine client error/ || /cannot start .* \(system error [0-9]+\)/ { print test }' \
    "$temporary/LastTest.log" | sort -u)
  if [[ -z $failed || -n $(comm -23 <(echo "$failed") <(echo "$not_the_program")) ]]; then
    exit 1
  fi
  echo "Run once more after a failure of wine's own: tests" $failed
  ctest --preset windows --rerun-failed
fi
echo "Windows pass: build $((windows_built - windows_start)) s, tests $((SECONDS - windows_built)) s"
