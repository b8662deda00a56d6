#!/usr/bin/env bash
# Times an album import from a slow folder: photos behind a FUSE layer that delays every
# lookup, open and read (bench/slow_folder.c), as on a network share or a card reader; then
# the same photos on the local disk with the page cache dropped before every timed run.
# velquist-cli, exiv2 and ExifTool reading the same three values, and a plain reader that only
# reads each photo's head and tail (bench/plain_reader.c), one file at a time and with 16 in
# flight, all in one run. Needs root (FUSE mount, dropping the cache).
#
# Usage: bench/slow_folder.sh [--count N] [--size S] [--delay MS] [--runs R] [--no-install]
#
#   --count N     photos (default 1000)
#   --size S      size of each photo (default 4M)
#   --delay MS    delay of every request to the slow folder (default 2)
#   --runs R      timed runs of each command; the median is reported (default 3)
#   --no-install  do not install missing tools
#
# As on a share, the page is written beside the first photo, which therefore lies on the local
# disk; the other photos are read through the slow folder.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
count=1000
size=4M
delay=2
runs=3
install=1
while (($#)); do
  case "$1" in
    --count) count=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    --delay) delay=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --no-install) install=0; shift ;;
    -h | --help) sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "slow_folder.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
if [[ $(id -u) -ne 0 ]]; then
  echo "slow_folder.sh: needs root (a FUSE mount, and dropping the page cache)" >&2
  exit 2
fi

need=()
command -v exiftool >/dev/null || need+=(libimage-exiftool-perl)
command -v exiv2 >/dev/null || need+=(exiv2)
command -v fusermount3 >/dev/null || need+=(fuse3)
pkg-config --exists fuse3 2>/dev/null || need+=(libfuse3-dev pkgconf)
command -v cc >/dev/null || need+=(gcc)
if ((${#need[@]})); then
  ((install)) || { echo "slow_folder.sh: missing ${need[*]}" >&2; exit 2; }
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

build="$root/build/bench-release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELQUIST_BUILD_GUI=OFF \
  -DBUILD_TESTING=ON -DVELQUIST_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target velquist-cli make_corpus >/dev/null
cli="$build/bin/velquist-cli"
tools="$build/bench/slow-folder"
mkdir -p "$tools"
cc -O2 -Wall -o "$tools/slow_folder" "$root/bench/slow_folder.c" $(pkg-config --cflags --libs fuse3)
cc -O2 -Wall -pthread -o "$tools/plain_reader" "$root/bench/plain_reader.c"

corpus="$build/bench-corpus/slow-$count-$size"
stamp="count=$count size=$size"
if [[ ! -f "$corpus/.complete" || "$(cat "$corpus/.complete")" != "$stamp" ]]; then
  rm -rf "$corpus"
  "$build/bench/make_corpus" --count "$count" --size "$size" "$corpus" >&2
  echo "$stamp" >"$corpus/.complete"
fi
mapfile -t names < <(cd "$corpus" && find . -maxdepth 1 -name 'IMG_*.jpg' -printf '%f\n' | sort)

work=$(mktemp -d)
mount="$work/slow"
local_first="$work/local"
mkdir -p "$mount" "$local_first"
cleanup() {
  fusermount3 -u "$mount" 2>/dev/null || umount -l "$mount" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
"$tools/slow_folder" "$corpus" "$mount" "$delay"
for _ in $(seq 50); do mountpoint -q "$mount" && break; sleep 0.1; done
cp "$corpus/${names[0]}" "$local_first/"

# The photos of a run: the first from the local disk, the others from `folder`.
photos_in() {
  photos=("$local_first/${names[0]}")
  for name in "${names[@]:1}"; do photos+=("$1/$name"); done
}

exiv2_args=(exiv2 -q -K Exif.GPSInfo.GPSLatitude -K Exif.GPSInfo.GPSLongitude
  -K Exif.Photo.DateTimeOriginal -Pkv pr)
exiftool_args=(exiftool -fast -n -T -GPSLatitude -GPSLongitude -DateTimeOriginal)

drop_cache() { sync; echo 3 >/proc/sys/vm/drop_caches; }

# run KEY FOLDER: runs the command KEY on the photos in FOLDER once; prints its wall time in
# microseconds.
run() {
  photos_in "$2"
  local cmd
  case $1 in
    cli) cmd=("$cli" --no-open "${photos[@]}") ;;
    exiv2) cmd=("${exiv2_args[@]}" "${photos[@]}") ;;
    exiftool) cmd=("${exiftool_args[@]}" "${photos[@]}") ;;
    plain1) cmd=("$tools/plain_reader" 1 "$2") ;;
    plain16) cmd=("$tools/plain_reader" 16 "$2") ;;
  esac
  local start=${EPOCHREALTIME/./}
  "${cmd[@]}" >"$work/$1.out" 2>"$work/$1.err" || true
  local end=${EPOCHREALTIME/./}
  echo $((end - start))
}

declare -A times
# measure MODE KEY...: $runs rounds, the commands taking turns. MODE slow reads through the
# FUSE layer; MODE cold reads the local copies after dropping the page cache each time.
measure() {
  local mode=$1 i key folder
  shift
  folder=$mount
  [[ $mode == cold ]] && folder=$corpus
  for ((i = 0; i < runs; ++i)); do
    for key; do
      [[ $mode == cold ]] && drop_cache
      times[$mode.$key]+="$(run "$key" "$folder") "
    done
  done
}

median_ms() {
  local values
  read -ra values <<<"${times[$1]}"
  printf '%s\n' "${values[@]}" | sort -n | sed -n "$(((${#values[@]} + 1) / 2))p" |
    awk '{ printf "%.0f", $1 / 1000 }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
verdict() { if awk "BEGIN { exit !($1) }"; then echo "met"; else echo "MISSED"; fi; }

echo "Machine: $(nproc) cores, $(free -g | awk '/^Mem:/ {print $2}') GiB memory, $(uname -sr);" \
  "load average at the start $(cut -d ' ' -f 1-3 /proc/loadavg)"
echo "Corpus: ${#names[@]} photos of $size; slow folder: every lookup, open and read delayed" \
  "$delay ms, requests served in parallel; $runs runs a command, median wall time"
echo

measure slow cli exiv2 plain1 plain16
measure slow exiftool
# The medians in variables of their own: $cli is the program that the cold runs start next.
cli_ms=$(median_ms slow.cli) exiv2_ms=$(median_ms slow.exiv2) exiftool_ms=$(median_ms slow.exiftool)
plain1_ms=$(median_ms slow.plain1) plain16_ms=$(median_ms slow.plain16)
accepted=$(grep -c '^Added OK!' "$work/cli.out" || true)
echo "Slow folder ($delay ms a request):"
printf '  %-40s %8s ms\n' "velquist-cli --no-open" "$cli_ms" "exiv2 (3 keys)" "$exiv2_ms" \
  "exiftool -fast -n (3 tags)" "$exiftool_ms" "plain reader, one file at a time" "$plain1_ms" \
  "plain reader, 16 files in flight" "$plain16_ms"
echo "  photos with a position read by velquist-cli: $accepted of ${#names[@]}"
printf '  exiv2 / velquist-cli %sx (target >= 5x: %s); velquist-cli / plain reader with 16 in flight %sx (target <= 1.5x: %s); ExifTool / velquist-cli %sx\n' \
  "$(ratio "$exiv2_ms" "$cli_ms")" "$(verdict "$exiv2_ms >= 5 * $cli_ms")" \
  "$(ratio "$cli_ms" "$plain16_ms")" "$(verdict "$cli_ms <= 1.5 * $plain16_ms")" \
  "$(ratio "$exiftool_ms" "$cli_ms")"
echo

measure cold cli exiv2 plain1 plain16
cli_ms=$(median_ms cold.cli) exiv2_ms=$(median_ms cold.exiv2)
plain1_ms=$(median_ms cold.plain1) plain16_ms=$(median_ms cold.plain16)
accepted=$(grep -c '^Added OK!' "$work/cli.out" || true)
echo "Local disk, page cache dropped before every run:"
printf '  %-40s %8s ms\n' "velquist-cli --no-open" "$cli_ms" "exiv2 (3 keys)" "$exiv2_ms" \
  "plain reader, one file at a time" "$plain1_ms" "plain reader, 16 files in flight" "$plain16_ms"
echo "  photos with a position read by velquist-cli: $accepted of ${#names[@]}"
printf '  exiv2 / velquist-cli %sx (target >= 1.2x: %s)\n' "$(ratio "$exiv2_ms" "$cli_ms")" \
  "$(verdict "$exiv2_ms >= 1.2 * $cli_ms")"
echo
echo "Load average at the end: $(cut -d ' ' -f 1-3 /proc/loadavg)"
