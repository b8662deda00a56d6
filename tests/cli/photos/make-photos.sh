#!/usr/bin/env bash
# Remakes the sample photos of the command-line tests: tiny real JPEG images whose EXIF blocks
# ImageMagick and exiftool write, so the tests read files that a real tool produced.
# The positions are whole degrees, minutes and seconds (plus one 40.32 s) so that the expected
# number texts can be worked out by hand. Usage: tests/cli/photos/make-photos.sh
set -euo pipefail
cd "$(dirname "$0")"

image() {  # name colour-from colour-to
  convert -size 16x12 "gradient:$2-$3" -quality 80 "$1"
}
tag() {  # name exiftool-arguments...
  local name=$1
  shift
  exiftool -q -overwrite_original "$@" "$name"
}

image eiffel.jpg '#3a7bd5' '#f7b733'
tag eiffel.jpg -DateTimeOriginal="2021:06:01 10:00:00" \
  -GPSLatitude="48 51 24" -GPSLatitudeRef=N -GPSLongitude="2 17 40.32" -GPSLongitudeRef=E

image rome.jpg '#c04848' '#480048'
tag rome.jpg -DateTimeOriginal="2021:05:20 09:30:00" \
  -GPSLatitude="41 54 0" -GPSLatitudeRef=N -GPSLongitude="12 30 0" -GPSLongitudeRef=E

# Two more photos at the very place of rome.jpg, taken a minute apart each.
image twin-1.jpg '#5f2c82' '#49a09d'
tag twin-1.jpg -DateTimeOriginal="2021:05:20 09:31:00" \
  -GPSLatitude="41 54 0" -GPSLatitudeRef=N -GPSLongitude="12 30 0" -GPSLongitudeRef=E
image twin-2.jpg '#2c3e50' '#fd746c'
tag twin-2.jpg -DateTimeOriginal="2021:05:20 09:32:00" \
  -GPSLatitude="41 54 0" -GPSLatitudeRef=N -GPSLongitude="12 30 0" -GPSLongitudeRef=E

# South and west, in a little-endian EXIF block.
image santiago.jpg '#134e5e' '#71b280'
tag santiago.jpg -ExifByteOrder=II -DateTimeOriginal="2021:07:04 18:45:10" \
  -GPSLatitude="33 27 0" -GPSLatitudeRef=S -GPSLongitude="70 39 0" -GPSLongitudeRef=W

# On the equator: the latitude text is "0", the longitude is not, so the photo is kept.
image equator.jpg '#f12711' '#f5af19'
tag equator.jpg -DateTimeOriginal="2021:08:15 12:00:00" \
  -GPSLatitude="0 0 0" -GPSLatitudeRef=N -GPSLongitude="36 49 0" -GPSLongitudeRef=E

# An EXIF block with a capture time and no GPS data: both texts "0", so the photo is left out.
image no-gps.jpg '#bdc3c7' '#2c3e50'
tag no-gps.jpg -DateTimeOriginal="2021:06:02 08:00:00"

# A JPEG without any EXIF block, and a text file that only has a photo's name.
image no-exif.jpg '#ee9ca7' '#ffdde1'
exiftool -q -overwrite_original -all= no-exif.jpg
printf 'This is not a photo.\n' >not-a-jpeg.jpg
