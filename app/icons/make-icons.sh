#!/usr/bin/env bash
# Redraws the program's icon with ImageMagick: a landscape photo with a map pin.
# Writes velquist-256.png and the smaller hicolor sizes (desktop entry and package),
# velquist-32.png (also the window's) and velquist.ico (Windows).
set -euo pipefail
cd "$(dirname "$0")"
convert -size 256x256 xc:none \
  -fill '#ffffff' -draw 'roundrectangle 16,40 224,232 22,22' \
  \( -size 192x160 gradient:'#6ec6ff'-'#d8f1ff' \) -geometry +24+48 -composite \
  -fill '#4caf50' -draw 'path "M 24,208 L 24,170 Q 70,120 120,168 Q 160,130 216,176 L 216,208 Z"' \
  -fill '#2e7d32' -draw 'path "M 24,208 L 24,190 Q 90,160 150,196 L 216,186 L 216,208 Z"' \
  -fill '#fff59d' -draw 'circle 70,90 70,72' \
  -fill '#d32f2f' \
  -draw 'path "M 176,124 C 150,90 140,78 140,58 A 36,36 0 1 1 212,58 C 212,78 202,90 176,124 Z"' \
  -fill '#ffffff' -draw 'circle 176,58 176,44' \
  -strip velquist-256.png
for size in 32 48 64 128; do
  convert velquist-256.png -resize ${size}x${size} -strip velquist-${size}.png
done
convert velquist-256.png -define icon:auto-resize=256,48,32,16 velquist.ico
