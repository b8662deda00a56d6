#!/usr/bin/env bash
# Compares builds of velquist-cli on one folder of photos: each program runs once untimed, then
# ROUNDS rounds in which every program imports the folder's IMG_*.jpg once, the order reversed
# every other round, so that a change of the machine's load, or a slot right after another
# program's run, falls on all of them alike. Prints the quartiles of each program's wall time.
# A program is any command that takes velquist-cli's arguments (--no-open PHOTO...), so a
# small wrapper script can stand for another tool.
#
# Usage: bench/ab.sh ROUNDS FOLDER PROGRAM...
#
# Each build of velquist-cli needs its templates folder beside it, as installed.
set -euo pipefail

if (($# < 3)); then
  sed -n '2,/^set /p' "$0" | sed '$d; s/^# \{0,1\}//'
  exit 2
fi
rounds=$1 folder=$2
shift 2
programs=("$@")
cd "$folder"
photos=(IMG_*.jpg)

declare -A walls
for program in "${programs[@]}"; do "$program" --no-open "${photos[@]}" >/dev/null 2>&1; done
for ((round = 0; round < rounds; ++round)); do
  order=("${programs[@]}")
  if ((round % 2)); then
    order=()
    for ((k = ${#programs[@]} - 1; k >= 0; --k)); do order+=("${programs[k]}"); done
  fi
  for program in "${order[@]}"; do
    start=${EPOCHREALTIME/./}
    "$program" --no-open "${photos[@]}" >/dev/null 2>&1 || true
    end=${EPOCHREALTIME/./}
    walls[$program]+="$((end - start)) "
  done
done

for program in "${programs[@]}"; do
  read -ra values <<<"${walls[$program]}"
  mapfile -t sorted < <(printf '%s\n' "${values[@]}" | sort -n)
  awk -v p="$program" -v q1="${sorted[rounds / 4]}" -v m="${sorted[rounds / 2]}" \
    -v q3="${sorted[3 * rounds / 4]}" 'BEGIN {
      printf "%-50s wall q1 %7.1f  median %7.1f  q3 %7.1f ms\n", p, q1 / 1000, m / 1000, q3 / 1000 }'
done
