#!/usr/bin/env bash
# Takes the README's pictures from a release build: the album page made of the example photos
# (headless Chromium) and the window that made it (under xvfb-run, started with the photos as
# the file manager's "Open with Velquist" starts it).
# Writes docs/album-page.png and docs/window.png, and docs/album-page-track.png: the same
# photos with the walk's track, the photos without GPS placed from it. Needs chromium, xvfb-run, xwininfo and
# ImageMagick's import. Usage: scripts/screenshots.sh [BUILD_DIR]   (default: build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(realpath "${1:-build/release}")/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p docs

cp -r examples "$work/Lisbon"
rm -f "$work/Lisbon/my_album.html"

# The window: it makes the album itself, then shows its log.
cat >"$work/window.sh" <<'SCRIPT'
set -euo pipefail
"$1/velquist" --no-open "$2"/*.jpg &
pid=$!
for _ in $(seq 100); do [[ -s $2/my_album.html ]] && break; sleep 0.1; done
sleep 1
id=$(xwininfo -root -tree | awk '/"Velquist [^"]*"/ {print $1; exit}')
[[ -n $id ]] || { echo "no Velquist window" >&2; kill "$pid"; exit 1; }
import -window "$id" "$3"
kill "$pid"
SCRIPT
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" \
  bash "$work/window.sh" "$bin" "$work/Lisbon" "$work/window.png"
[[ -s "$work/Lisbon/my_album.html" ]] || { echo "the window wrote no album" >&2; exit 1; }
convert "$work/window.png" -strip docs/window.png

# The page, once its map has drawn.
chromium --headless=new --no-sandbox --disable-gpu --hide-scrollbars --window-size=1200,760 \
  --virtual-time-budget=5000 --screenshot="$work/album-page.png" \
  "file://$work/Lisbon/my_album.html" >/dev/null 2>&1
convert "$work/album-page.png" -strip docs/album-page.png

# With the phone's track of the walk: the route as walked, a photo placed from it chosen (#3).
cp -r examples "$work/Lisbon with track"
rm -f "$work/Lisbon with track/my_album.html"
"$bin/velquist-cli" --no-open --camera-zone +01:00 --track examples/track/walk.gpx \
  "$work/Lisbon with track" >/dev/null
chromium --headless=new --no-sandbox --disable-gpu --hide-scrollbars --window-size=1200,760 \
  --virtual-time-budget=5000 --screenshot="$work/album-page-track.png" \
  "file://$work/Lisbon%20with%20track/my_album.html#3" >/dev/null 2>&1
convert "$work/album-page-track.png" -strip docs/album-page-track.png
echo "wrote docs/window.png, docs/album-page.png and docs/album-page-track.png"
