#!/bin/sh
# Renders the committed PNGs from the SVGs (needs rsvg-convert from librsvg2-bin). The build
# uses the committed PNGs, so only a changed drawing needs this.
set -eu
cd "$(dirname "$0")"
rsvg-convert -w 16 -h 16 kelvara-16.svg -o kelvara-16.png
for size in 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" kelvara.svg -o "kelvara-$size.png"
done
