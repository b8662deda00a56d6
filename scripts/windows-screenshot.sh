#!/usr/bin/env bash
# Takes the README's picture of the Windows window: velquist.exe of a Windows build under wine,
# started with the example photos as Explorer's "Open with" starts it, on a wine desktop of its
# own so that wine draws the title bar and borders as Windows would.
# Writes docs/window-windows.png (or the file given). Needs wine, xvfb-run, xwininfo and
# ImageMagick. VELQUIST_DPI=144 takes it at another density (by eye: the layout scales).
# Usage: scripts/windows-screenshot.sh [BUILD_DIR [OUTPUT]]   (default: build/windows)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build/windows}")
output=$(realpath -m "${2:-docs/window-windows.png}")
dpi=${VELQUIST_DPI:-96}
[[ -x $build/bin/velquist.exe ]] || { echo "no $build/bin/velquist.exe: build the windows preset" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/window.sh" <<'SCRIPT'
set -euo pipefail
bin=$1 examples=$2 shot=$3 dpi=$4
export WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' WINEPREFIX=$5
wine wineboot --init >/dev/null 2>&1
# The photos where a Windows user keeps them, so that the log shows an ordinary path.
photos=$WINEPREFIX/drive_c/users/me/Pictures/Lisbon
mkdir -p "$photos"
cp "$examples"/*.jpg "$photos"/
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
wineserver -w
width=$((1000 * dpi / 96)) height=$((760 * dpi / 96))
folder=$(wine winepath -w "$photos" 2>/dev/null | tr -d '\r')
wine explorer "/desktop=Velquist,${width}x${height}" "$bin/velquist.exe" --no-open "$folder" &
for _ in $(seq 300); do [[ -s $photos/my_album.html ]] && break; sleep 0.1; done
[[ -s $photos/my_album.html ]] || { echo "the window wrote no album" >&2; wineserver -k; exit 1; }
sleep 2
id=$(xwininfo -root -tree | awk '/"Velquist - Wine desktop"/ {print $1; exit}')
[[ -n $id ]] || { echo "no wine desktop window" >&2; wineserver -k; exit 1; }
import -window "$id" "$shot"
wineserver -k
SCRIPT
xvfb-run -a -s "-screen 0 1600x1200x24" \
  bash "$work/window.sh" "$build/bin" "$PWD/examples" "$work/window.png" "$dpi" "$work/prefix"
mkdir -p "$(dirname "$output")"
convert "$work/window.png" -strip "$output"
echo "wrote $output"
