#!/usr/bin/env bash
# Fails when a C++ source of the project is not laid out as .clang-format says.
# Usage: scripts/check-format.sh   (fix with: clang-format -i <files>)
set -euo pipefail
cd "$(dirname "$0")/.."
format=${CLANG_FORMAT:-clang-format}
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
else
  mapfile -t files < <(find app album base exif platform tests bench -name '*.cpp' -o -name '*.h')
fi
"$format" --dry-run --Werror "${files[@]}"
echo "${#files[@]} files laid out as .clang-format says"
