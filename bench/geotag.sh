#!/usr/bin/env bash
# Times a whole album run that places camera photos from a track log: velquist-cli with
# --track against Debian's gpscorrelate joining the same photos to the same GPX.
#
# Usage: bench/geotag.sh [--count N] [--size BYTES[K|M]] [--days N] [--runs R] [--build DIR]
#                        [--files DIR] [--no-install]
#
#   --count N     camera photos without GPS (default 1000)
#   --size S      size of each photo (default 4M)
#   --days N      days of the GPX at one fix a second, one trkseg a day (default 14: 132 MB)
#   --runs R      timed repetitions of each command; the median is reported (default 3)
#   --build DIR   release build folder (default build/bench-release)
#   --files DIR   where the GPX and the photos are generated, once (default build/bench-geotag)
#   --no-install  do not install missing tools
#
# The photos are the benchmark corpus's trip without its GPS IFDs, moved to start an hour into
# the GPX, their clock in UTC (--camera-zone +00:00 for velquist-cli, -z 0 for gpscorrelate);
# both match within 1800 seconds of a fix and interpolate. The two do different work beyond the
# matching, which the figures include: velquist-cli reads the track and the photos and writes
# the album page, leaving the photos untouched; gpscorrelate writes the positions into the
# photos, so each of its runs gets fresh copies of them (made before the run, not timed).
# Each command runs once untimed first, under /usr/bin/time for its peak memory (VmHWM).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
count=1000
size=4M
days=14
runs=3
build="$root/build/bench-release"
files="$root/build/bench-geotag"
install=1

while (($#)); do
  case "$1" in
    --count) count=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    --days) days=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --files) files=$2; shift 2 ;;
    --no-install) install=0; shift ;;
    -h | --help) sed -n '2,22p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "geotag.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

need=()
[[ -x /usr/bin/time ]] || need+=(time)
command -v gpscorrelate >/dev/null || need+=(gpscorrelate)
if ((${#need[@]})); then
  if ((!install)); then
    echo "geotag.sh: missing ${need[*]}" >&2
    exit 2
  fi
  sudo=""
  [[ $(id -u) -ne 0 ]] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELQUIST_BUILD_GUI=OFF \
  -DBUILD_TESTING=ON -DVELQUIST_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target velquist-cli make_corpus make_tracks >/dev/null
cli="$build/bin/velquist-cli"

# Made once; a stamp with the parameters marks each complete.
mkdir -p "$files"
gpx="$files/trip-$days.gpx"
if [[ ! -f "$gpx.complete" ]]; then
  "$build/bench/make_tracks" gpx "$gpx" "$days"
  touch "$gpx.complete"
fi
# The GPX starts at 2024-05-01T08:00:00Z; the photos an hour later.
photos_dir="$files/photos-$count-$size"
if [[ ! -f "$photos_dir/.complete" ]]; then
  rm -rf "$photos_dir"
  "$build/bench/make_corpus" --count "$count" --size "$size" --no-gps --start 1714554000 \
    "$photos_dir" >&2
  touch "$photos_dir/.complete"
fi
copy_dir="$files/copies"

out=$(mktemp -d)
trap 'rm -rf "$out" "$copy_dir"' EXIT

fresh_copies() {
  rm -rf "$copy_dir"
  cp -r "$photos_dir" "$copy_dir"
  rm -f "$copy_dir/my_album.html"
}

command_of() {
  case $1 in
    velquist)
      cmd=("$cli" --no-open --track "$gpx" --camera-zone +00:00 --max-gap 1800
        "$photos_dir"/IMG_*.jpg) ;;
    gpscorrelate)
      cmd=(gpscorrelate -g "$gpx" -z 0 -m 1800 -M "$copy_dir"/IMG_*.jpg) ;;
  esac
}

declare -A walls peaks
keys=(velquist gpscorrelate)
for key in "${keys[@]}"; do
  fresh_copies
  command_of "$key"
  /usr/bin/time -f '%M' -o "$out/$key.mem" "${cmd[@]}" >"$out/$key.out" 2>&1 || true
  peaks[$key]=$(tail -n 1 "$out/$key.mem")
done
placed_by_them=$(sed -n 's/^Matched: *\([0-9]*\).*/\1/p' "$out/gpscorrelate.out")
placed_by_us=$(grep -c '^Added OK!' "$out/velquist.out" || true)
for ((i = 0; i < runs; ++i)); do
  for key in "${keys[@]}"; do
    [[ $key == gpscorrelate ]] && fresh_copies
    command_of "$key"
    start=${EPOCHREALTIME/./}
    "${cmd[@]}" >/dev/null 2>&1 || true
    end=${EPOCHREALTIME/./}
    walls[$key]+="$((end - start)) "
  done
done

median_of() { tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort -n | sed -n "$((runs / 2 + 1))p"; }
echo "Machine: $(nproc) cores, $(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo)," \
  "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Files: $(basename "$gpx") $(awk -v b="$(stat -c %s "$gpx")" 'BEGIN { printf "%.0f", b / 1e6 }') MB," \
  "$count photos of $size without GPS in $photos_dir"
echo "Tools: $("$cli" --version | head -n 1)," \
  "gpscorrelate $(gpscorrelate -V 2>&1 | sed -n 's/.*ver\. \([0-9.]*[0-9]\).*/\1/p' | head -n 1)"
echo "Photos placed: velquist-cli $placed_by_us, gpscorrelate $placed_by_them (of $count)"
echo "Runs: $runs per command after one warm-up, taking turns; median wall time"
declare -A medians
for key in "${keys[@]}"; do
  medians[$key]=$(median_of "${walls[$key]}")
  case $key in
    velquist) label="velquist-cli --track (page)" ;;
    gpscorrelate) label="gpscorrelate (writes photos)" ;;
  esac
  awk -v label="$label" -v wall="${medians[$key]}" -v peak="${peaks[$key]}" 'BEGIN {
    printf "  %-30s wall median %9.1f ms   peak (VmHWM) %7.1f MB\n", label, wall / 1000, peak / 1024 }'
done
awk -v ours="${medians[velquist]}" -v theirs="${medians[gpscorrelate]}" 'BEGIN {
  ratio = theirs / ours
  printf "gpscorrelate / velquist-cli: %.1fx (target: faster, %s)\n", ratio, (ratio > 1 ? "met" : "MISSED") }'
