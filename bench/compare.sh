#!/usr/bin/env bash
# Times an album import with velquist-cli against exiv2 and ExifTool reading the same three
# values, and against cat reading every byte, on the same photos in one run.
#
# Usage: bench/compare.sh [--count N] [--size BYTES[K|M]] [--runs R] [--build DIR]
#                         [--corpus DIR] [--size-count N] [--heif] [--no-install]
#
#   --count N       photos in the main corpus (default 1000)
#   --size S        size of each photo of the main corpus (default 4M)
#   --runs R        timed repetitions of each command; the median is reported (default 7)
#   --build DIR     release build folder (default build/bench-release)
#   --corpus DIR    where the corpora are generated, once (default build/bench-corpus)
#   --size-count N  photos in each of the 0.5 MB and 20 MB corpora (default 200)
#   --heif          instead: the import of the same trip's photos as HEIC files, against
#                   ExifTool on them and against the import of the JPEG files, and the
#                   import of HEIC files with real thumbnail images, decoding them or not
#   --no-install    do not install missing tools
#
# Every command runs once untimed first, so the file cache is warm and the figures are of
# the work, not of the disk; that run gives its peak memory (the largest resident set, from
# /usr/bin/time). The timed runs then take turns, so that a change in the load on the
# machine falls on every command alike. Last, velquist-cli and exiv2 run on the same trip's
# photos without thumbnails, which tells what the thumbnails cost the import.
#
# With --heif, velquist-cli reads the trip's photos as HEIC files (the Exif item in a HEIF
# box structure, the coded image as large as the JPEG's), ExifTool reads the same three values
# from them, and velquist-cli reads the same photos as JPEG files with and without thumbnails.
# VELQUIST_NO_HEIF_THUMBNAILS=1 keeps the program from decoding HEIC thumbnails: the corpus's
# coded images are not images. A second HEIC corpus of the same trip is made by libheif, each
# photo with a real 320-pixel HEVC thumbnail image (from a few shared pictures); velquist-cli
# imports it with the thumbnails decoded into the page and with the decoding turned off.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
count=1000
size=4M
runs=7
build="$root/build/bench-release"
corpus_root="$root/build/bench-corpus"
size_count=200
heif=0
install=1

while (($#)); do
  case "$1" in
    --count) count=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --corpus) corpus_root=$2; shift 2 ;;
    --size-count) size_count=$2; shift 2 ;;
    --heif) heif=1; shift ;;
    --no-install) install=0; shift ;;
    -h | --help) sed -n '2,29p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "compare.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

# --- Tools --------------------------------------------------------------------------------
need=()
command -v exiftool >/dev/null || need+=(libimage-exiftool-perl)
command -v exiv2 >/dev/null || need+=(exiv2)
[[ -x /usr/bin/time ]] || need+=(time)
command -v cmake >/dev/null || need+=(cmake)
command -v ninja >/dev/null || need+=(ninja-build)
if ((${#need[@]})); then
  if ((!install)); then
    echo "compare.sh: missing ${need[*]}" >&2
    exit 2
  fi
  sudo=""
  [[ $(id -u) -ne 0 ]] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

# --- Build --------------------------------------------------------------------------------
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELQUIST_BUILD_GUI=OFF \
  -DBUILD_TESTING=ON -DVELQUIST_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target velquist-cli make_corpus >/dev/null
cli="$build/bin/velquist-cli"
make_corpus="$build/bench/make_corpus"

# --- Corpora ------------------------------------------------------------------------------
# A corpus is made once; a stamp with its parameters marks it complete.
corpus() {  # corpus NAME COUNT SIZE [MAKE_CORPUS_OPTION...] -> prints the folder
  local dir="$corpus_root/$1" stamp="count=$2 size=$3${4:+ ${*:4}}"
  if [[ ! -f "$dir/.complete" || "$(cat "$dir/.complete")" != "$stamp" ]]; then
    rm -rf "$dir"
    "$make_corpus" --count "$2" --size "$3" "${@:4}" "$dir" >&2
    echo "$stamp" >"$dir/.complete"
  fi
  echo "$dir"
}
photos_of() { find "$1" -maxdepth 1 \( -name 'IMG_*.jpg' -o -name 'IMG_*.heic' \) | sort; }
main_dir=$(corpus "main-$count-$size" "$count" "$size")
# The same trip with no thumbnail in any photo: the work of an import before the page carried
# thumbnails, to tell what they cost from what the rest of the import costs.
bare_dir=$(corpus "bare-$count-$size" "$count" "$size" --no-thumbnails)
mapfile -t photos < <(photos_of "$main_dir")
mapfile -t bare < <(photos_of "$bare_dir")
if ((heif)); then
  heif_dir=$(corpus "heif-$count-$size" "$count" "$size" --heif)
  mapfile -t heif_photos < <(photos_of "$heif_dir")
  heif_thumbs_dir=$(corpus "heif-thumbnails-$count-$size" "$count" "$size" --heif-thumbnails)
  mapfile -t heif_thumbs < <(photos_of "$heif_thumbs_dir")
  export VELQUIST_NO_HEIF_THUMBNAILS=1
else
  small_dir=$(corpus "small-$size_count" "$size_count" 512K)
  large_dir=$(corpus "large-$size_count" "$size_count" 20M)
  mapfile -t small < <(photos_of "$small_dir")
  mapfile -t large < <(photos_of "$large_dir")
fi

# --- Timing -------------------------------------------------------------------------------
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# User + system time of the shell's ended children, in microseconds, from the output of the
# `times` builtin in file $1 (finer than the 10 ms of /usr/bin/time). Pure shell: a helper
# process would count itself.
children_cpu_us() {
  local lines
  mapfile -t lines <"$1"
  [[ ${lines[1]} =~ ^([0-9]+)m([0-9]+)\.([0-9]{3})s\ ([0-9]+)m([0-9]+)\.([0-9]{3})s$ ]]
  local r=("${BASH_REMATCH[@]}")
  echo $((((10#${r[1]} + 10#${r[4]}) * 60 + 10#${r[2]} + 10#${r[5]}) * 1000000 +
    (10#${r[3]} + 10#${r[6]}) * 1000))
}

# command_of KEY: sets cmd, the command that KEY stands for, and sink, where its standard
# output goes.
command_of() {
  case $1 in
    cli) cmd=("$cli" --no-open "${photos[@]}") sink=$out/cli.out ;;
    exiv2) cmd=("${exiv2_args[@]}" "${photos[@]}") sink=$out/exiv2.out ;;
    exiftool) cmd=("${exiftool_args[@]}" "${photos[@]}") sink=$out/exiftool.out ;;
    cat) cmd=(cat "${photos[@]}") sink=/dev/null ;;
    start) cmd=("$(type -P true)" "${photos[@]}") sink=/dev/null ;;
    small) cmd=("$cli" --no-open "${small[@]}") sink=$out/small.out ;;
    large) cmd=("$cli" --no-open "${large[@]}") sink=$out/large.out ;;
    bare) cmd=("$cli" --no-open "${bare[@]}") sink=$out/bare.out ;;
    bare-exiv2) cmd=("${exiv2_args[@]}" "${bare[@]}") sink=$out/bare-exiv2.out ;;
    heif) cmd=("$cli" --no-open "${heif_photos[@]}") sink=$out/heif.out ;;
    heif-exiftool) cmd=("${exiftool_args[@]}" "${heif_photos[@]}") sink=$out/heif-exiftool.out ;;
    # Both through env, so that its start-up is in both figures alike.
    heif-decode)
      cmd=(env -u VELQUIST_NO_HEIF_THUMBNAILS "$cli" --no-open "${heif_thumbs[@]}")
      sink=$out/heif-decode.out ;;
    heif-no-decode)
      cmd=(env VELQUIST_NO_HEIF_THUMBNAILS=1 "$cli" --no-open "${heif_thumbs[@]}")
      sink=$out/heif-no-decode.out ;;
  esac
}

# measure KEY...: one warm-up run of each command, under /usr/bin/time for its peak memory;
# then $runs rounds in which the commands run one after another, so that changes of the load
# on the machine meet all of them alike rather than whichever ran at the time. The timed runs
# start the command itself, as a shell would: /usr/bin/time in between would add its own
# start-up (several milliseconds here) to every figure. Records every timed run's wall time
# and cpu time (user + system, which other load disturbs less).
declare -A walls cpus peaks
measure() {
  local key i start end
  for key; do
    command_of "$key"
    /usr/bin/time -f '%M' -o "$out/$key.mem" "${cmd[@]}" >"$sink" 2>"$out/$key.err" || true
    peaks[$key]=$(tail -n 1 "$out/$key.mem")
  done
  for ((i = 0; i < runs; ++i)); do
    for key; do
      command_of "$key"
      times >"$out/times.before"
      start=${EPOCHREALTIME/./}
      "${cmd[@]}" >"$sink" 2>"$out/$key.err" || true
      end=${EPOCHREALTIME/./}
      times >"$out/times.after"
      walls[$key]+="$((end - start)) "
      cpus[$key]+="$(($(children_cpu_us "$out/times.after") - \
        $(children_cpu_us "$out/times.before"))) "
    done
  done
}

# sorted_of LIST: the numbers of a space-separated list, one a line, smallest first.
sorted_of() {
  local values
  read -ra values <<<"$1"
  printf '%s\n' "${values[@]}" | sort -n
}

# report KEY LABEL: prints the line of KEY's runs. Sets median_us (median wall time), cpu_us
# (median cpu time) and peak_kb (peak memory).
report() {
  local sorted
  mapfile -t sorted < <(sorted_of "${walls[$1]}")
  median_us=${sorted[$((runs / 2))]}
  cpu_us=$(sorted_of "${cpus[$1]}" | sed -n "$((runs / 2 + 1))p")
  peak_kb=${peaks[$1]}
  awk -v label="$2" -v median="$median_us" -v least="${sorted[0]}" -v cpu="$cpu_us" \
    -v peak="$peak_kb" 'BEGIN {
      printf "  %-30s wall median %8.1f ms (min %8.1f)   cpu %8.1f ms   peak %5.1f MB\n",
             label, median / 1000, least / 1000, cpu / 1000, peak / 1024 }'
}

# calc EXPRESSION: evaluates with awk; comparisons give 1 or 0.
calc() { awk "BEGIN { print ($1) }"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a / b }'; }
verdict() { if (($(calc "$1"))); then echo "met"; else echo "MISSED"; fi; }
mb() { awk -v kb="$1" 'BEGIN { printf "%.1f", kb / 1024 }'; }

exiftool_args=(exiftool -fast -n -T -GPSLatitude -GPSLongitude -DateTimeOriginal)
exiv2_args=(exiv2 -q -K Exif.GPSInfo.GPSLatitude -K Exif.GPSInfo.GPSLongitude
  -K Exif.Photo.DateTimeOriginal -Pkv pr)

echo "Machine: $(nproc) cores, $(lscpu | sed -n 's/^Model name: *//p' | head -n 1)," \
  "$(free -g | awk '/^Mem:/ {print $2}') GiB memory, $(uname -sr)"
echo "Tools: $("$cli" --version 2>/dev/null | head -n 1), exiv2 $(exiv2 --version | head -n 1 |
  awk '{print $2}'), ExifTool $(exiftool -ver), $(cat --version | head -n 1)"
echo "Corpus: ${#photos[@]} photos of $size in $main_dir"
if ((heif)); then
  echo "        ${#heif_photos[@]} HEIC photos of the same trip and size in $heif_dir"
  echo "        ${#heif_thumbs[@]} HEIC photos with thumbnail images in $heif_thumbs_dir"
fi
echo "Runs: $runs per command after one warm-up, the commands taking turns; median wall time"
echo "Load average (1, 5, 15 min) at the start: $(cut -d ' ' -f 1-3 /proc/loadavg)"
echo

# Every tool must have read every photo's position, or the times compare different work.
# cli_rows / exiv2_rows / exiftool_rows KEY: the photos read with a position in the output of
# KEY's last run.
cli_rows() { grep -c '^Added OK!' "$out/$1.out" || true; }
exiv2_rows() { grep -c ' Exif.GPSInfo.GPSLatitude ' "$out/$1.out" || true; }
exiftool_rows() { grep -cP '^-?[0-9.]+\t-?[0-9.]+\t\d{4}:' "$out/$1.out" || true; }
# ratio_line NAME TARGET WALL CPU CLI_WALL CLI_CPU: how many times velquist-cli's times NAME's
# are, against the target.
ratio_line() {
  printf '  %-9s %7sx  (cpu %7sx)   target >= %sx   %s\n' "$1" "$(ratio "$3" "$5")" \
    "$(ratio "$4" "$6")" "$2" "$(verdict "$3 >= $2 * $5")"
}

if ((heif)); then
  measure heif heif-exiftool cli bare heif-decode heif-no-decode
  report heif "velquist-cli --no-open, HEIC"
  heif_us=$median_us heif_cpu=$cpu_us heif_kb=$peak_kb
  report heif-exiftool "exiftool -fast -n, HEIC"
  heif_exiftool_us=$median_us heif_exiftool_cpu=$cpu_us
  report cli "velquist-cli --no-open, JPEG"
  cli_us=$median_us cli_cpu=$cpu_us
  report bare "velquist-cli, JPEG, no thumbnails"
  bare_us=$median_us bare_cpu=$cpu_us
  report heif-decode "velquist-cli, HEIC, thumbnails"
  decode_us=$median_us decode_cpu=$cpu_us decode_kb=$peak_kb
  report heif-no-decode "  the same, not decoded"
  no_decode_us=$median_us no_decode_cpu=$cpu_us
  # The pages of the two: thumbnails in the one, none in the other.
  page_bytes() {
    command_of "$1"
    "${cmd[@]}" >/dev/null 2>&1 || true
    stat -c %s "$heif_thumbs_dir/my_album.html"
  }
  decode_page=$(page_bytes heif-decode)
  no_decode_page=$(page_bytes heif-no-decode)
  echo
  echo "Photos read with a position: velquist-cli $(cli_rows heif) HEIC," \
    "ExifTool $(exiftool_rows heif-exiftool) HEIC, velquist-cli $(cli_rows cli) JPEG," \
    "$(cli_rows bare) JPEG without thumbnails, $(cli_rows heif-decode) HEIC with thumbnail images" \
    "(of ${#heif_photos[@]})"
  if ! cmp -s <(grep -v '^The album html file' "$out/heif.out" | sed 's/\.heic$/.jpg/') \
    <(grep -v '^The album html file' "$out/bare.out"); then
    echo "  The HEIC and JPEG logs differ beyond the names' ends"
  fi
  echo
  echo "Ratios of the median wall times, with the targets; in brackets the same ratio of the"
  echo "cpu times:"
  ratio_line ExifTool 50 "$heif_exiftool_us" "$heif_exiftool_cpu" "$heif_us" "$heif_cpu"
  printf '  HEIC / JPEG %7sx  (cpu %7sx)   target <= 1.5x   %s\n' "$(ratio "$heif_us" "$cli_us")" \
    "$(ratio "$heif_cpu" "$cli_cpu")" "$(verdict "$heif_us <= 1.5 * $cli_us")"
  printf '  HEIC / JPEG without thumbnails %sx  (cpu %sx)\n' "$(ratio "$heif_us" "$bare_us")" \
    "$(ratio "$heif_cpu" "$bare_cpu")"
  printf '  velquist-cli peak memory on HEIC %s MB   target < 50 MB   %s\n' "$(mb "$heif_kb")" \
    "$(verdict "$heif_kb < 50 * 1024")"
  printf '  HEIC thumbnails decoded / not decoded %sx  (cpu %sx)   peak %s MB, pages %s and %s bytes\n' \
    "$(ratio "$decode_us" "$no_decode_us")" "$(ratio "$decode_cpu" "$no_decode_cpu")" \
    "$(mb "$decode_kb")" "$decode_page" "$no_decode_page"
  echo
  echo "Load average (1, 5, 15 min) at the end: $(cut -d ' ' -f 1-3 /proc/loadavg)"
  exit 0
fi

measure cli exiv2 exiftool cat start
report cli "velquist-cli --no-open"
cli_us=$median_us cli_cpu=$cpu_us cli_kb=$peak_kb
report exiv2 "exiv2 (3 keys)"
exiv2_us=$median_us exiv2_cpu=$cpu_us
report exiftool "exiftool -fast -n (3 tags)"
exiftool_us=$median_us exiftool_cpu=$cpu_us
report cat "cat > /dev/null"
cat_us=$median_us cat_cpu=$cpu_us
echo "  Part of every figure above: starting a program with these ${#photos[@]} arguments"
report start "true (does nothing)"

accepted=$(cli_rows cli)
exiv2_rows=$(exiv2_rows exiv2)
exiftool_rows=$(exiftool_rows exiftool)
echo
echo "Photos read with a position: velquist-cli $accepted, exiv2 $exiv2_rows," \
  "ExifTool $exiftool_rows (of ${#photos[@]})"
echo
echo "Ratios (other / velquist-cli) of the median wall times, with the targets; in brackets"
echo "the same ratio of the cpu times:"
ratio_line exiv2 2 "$exiv2_us" "$exiv2_cpu" "$cli_us" "$cli_cpu"
ratio_line ExifTool 50 "$exiftool_us" "$exiftool_cpu" "$cli_us" "$cli_cpu"
ratio_line cat 10 "$cat_us" "$cat_cpu" "$cli_us" "$cli_cpu"
printf '  velquist-cli peak memory %s MB   target < 50 MB   %s\n' "$(mb "$cli_kb")" \
  "$(verdict "$cli_kb < 50 * 1024")"

echo
echo "Photo size: velquist-cli on ${#small[@]} photos of 0.5 MB and ${#large[@]} of 20 MB"
measure small large
report small "velquist-cli, 0.5 MB photos"
small_us=$median_us small_kb=$peak_kb
report large "velquist-cli, 20 MB photos"
large_us=$median_us large_kb=$peak_kb
small_per=$(calc "$small_us / ${#small[@]}")
large_per=$(calc "$large_us / ${#large[@]}")
printf '  per photo %.1f us (0.5 MB), %.1f us (20 MB): ratio %s   target within 1.5x   %s\n' \
  "$small_per" "$large_per" "$(ratio "$large_per" "$small_per")" \
  "$(verdict "$large_per <= 1.5 * $small_per && $small_per <= 1.5 * $large_per")"
printf '  peak memory %s MB (0.5 MB), %s MB (20 MB)   target < 50 MB   %s\n' \
  "$(mb "$small_kb")" "$(mb "$large_kb")" \
  "$(verdict "$small_kb < 50 * 1024 && $large_kb < 50 * 1024")"

echo
echo "Without thumbnails: ${#bare[@]} photos of the same trip and size, no thumbnail in any"
measure bare bare-exiv2
report bare "velquist-cli --no-open"
bare_us=$median_us bare_cpu=$cpu_us
report bare-exiv2 "exiv2 (3 keys)"
echo "  Photos read with a position: velquist-cli $(cli_rows bare)," \
  "exiv2 $(exiv2_rows bare-exiv2) (of ${#bare[@]})"
ratio_line exiv2 2 "$median_us" "$cpu_us" "$bare_us" "$bare_cpu"
printf '  what the thumbnails add to velquist-cli: %.1f ms of wall time, %.1f ms of cpu\n' \
  "$(calc "($cli_us - $bare_us) / 1000")" "$(calc "($cli_cpu - $bare_cpu) / 1000")"
echo
echo "Load average (1, 5, 15 min) at the end: $(cut -d ' ' -f 1-3 /proc/loadavg)"
