#!/usr/bin/env bash
# Times reading track files: read_track (ReadTrackFile, as the album reads a track) against
# Debian's gpsbabel reading the same GPX to nothing, and read_track alone on a Takeout
# Records.json (gpsbabel 1.8.0, Debian 12's, has no reader for it).
#
# Usage: bench/tracks.sh [--days N] [--records-mb M] [--runs R] [--build DIR] [--files DIR]
#                        [--no-install]
#
#   --days N        days of the GPX at one fix a second, one trkseg a day (default 14: 132 MB)
#   --records-mb M  size of the Records.json in MiB (default 1024)
#   --runs R        timed repetitions of each command; the median is reported (default 5)
#   --build DIR     release build folder (default build/bench-release)
#   --files DIR     where the files are generated, once (default build/bench-tracks)
#   --no-install    do not install missing tools
#
# Each command runs once untimed first (the file cache is then warm, so the figures are of the
# reading, not of the disk), under /usr/bin/time for its peak memory (the largest resident
# set, VmHWM); then the timed runs take turns, so that a change in the machine's load falls on
# every command alike.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
days=14
records_mb=1024
runs=5
build="$root/build/bench-release"
files="$root/build/bench-tracks"
install=1

while (($#)); do
  case "$1" in
    --days) days=$2; shift 2 ;;
    --records-mb) records_mb=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --files) files=$2; shift 2 ;;
    --no-install) install=0; shift ;;
    -h | --help) sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "tracks.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

need=()
[[ -x /usr/bin/time ]] || need+=(time)
command -v gpsbabel >/dev/null || need+=(gpsbabel)
if ((${#need[@]})); then
  if ((!install)); then
    echo "tracks.sh: missing ${need[*]}" >&2
    exit 2
  fi
  sudo=""
  [[ $(id -u) -ne 0 ]] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELQUIST_BUILD_GUI=OFF \
  -DBUILD_TESTING=ON -DVELQUIST_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target read_track make_tracks >/dev/null
reader="$build/bench/read_track"

# A file is made once; a stamp with its parameters marks it complete.
mkdir -p "$files"
make_file() {  # make_file NAME KIND AMOUNT
  local stamp="$2 $3"
  if [[ ! -f "$files/$1.complete" || "$(cat "$files/$1.complete")" != "$stamp" ]]; then
    "$build/bench/make_tracks" "$2" "$files/$1" "$3"
    echo "$stamp" >"$files/$1.complete"
  fi
}
make_file trip.gpx gpx "$days"
make_file Records.json records "$records_mb"

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

command_of() {
  case $1 in
    gpx) cmd=("$reader" "$files/trip.gpx") ;;
    gpsbabel) cmd=(gpsbabel -i gpx -f "$files/trip.gpx") ;;
    records) cmd=("$reader" "$files/Records.json") ;;
  esac
}

declare -A walls peaks
keys=(gpx gpsbabel records)
for key in "${keys[@]}"; do
  command_of "$key"
  /usr/bin/time -f '%M' -o "$out/$key.mem" "${cmd[@]}" >"$out/$key.out" 2>&1
  peaks[$key]=$(tail -n 1 "$out/$key.mem")
done
for ((i = 0; i < runs; ++i)); do
  for key in "${keys[@]}"; do
    command_of "$key"
    start=${EPOCHREALTIME/./}
    "${cmd[@]}" >/dev/null 2>&1
    end=${EPOCHREALTIME/./}
    walls[$key]+="$((end - start)) "
  done
done

median_of() { tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort -n | sed -n "$((runs / 2 + 1))p"; }
declare -A medians
echo "Machine: $(nproc) cores, $(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo)," \
  "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
megabytes() { awk -v bytes="$(stat -c %s "$1")" 'BEGIN { printf "%.0f", bytes / 1e6 }'; }
echo "Files: trip.gpx $(megabytes "$files/trip.gpx") MB ($(cat "$out/gpx.out")), Records.json" \
  "$(megabytes "$files/Records.json") MB ($(cat "$out/records.out"))"
echo "Tools: $(gpsbabel -V | sed '/^$/d')"
echo "Runs: $runs per command after one warm-up, taking turns; median wall time"
for key in "${keys[@]}"; do
  medians[$key]=$(median_of "${walls[$key]}")
  case $key in
    gpx) label="read_track trip.gpx" ;;
    gpsbabel) label="gpsbabel -i gpx trip.gpx" ;;
    records) label="read_track Records.json" ;;
  esac
  awk -v label="$label" -v wall="${medians[$key]}" -v peak="${peaks[$key]}" 'BEGIN {
    printf "  %-28s wall median %9.1f ms   peak (VmHWM) %7.1f MB\n", label, wall / 1000, peak / 1024 }'
done
awk -v ours="${medians[gpx]}" -v theirs="${medians[gpsbabel]}" -v gpx="${peaks[gpx]}" \
  -v records="${peaks[records]}" 'BEGIN {
    ratio = theirs / ours
    printf "GPX: %.1fx faster than gpsbabel (target 2x: %s); peak %.1f MB (target under 200 MB: %s)\n",
           ratio, (ratio >= 2 ? "met" : "MISSED"), gpx / 1024, (gpx < 204800 ? "met" : "MISSED")
    printf "Records.json: peak %.1f MB (target under 200 MB: %s)\n", records / 1024,
           (records < 204800 ? "met" : "MISSED") }'
