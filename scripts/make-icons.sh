#!/usr/bin/env bash
# Renders the application icon into the PNG sizes the desktop's icon theme asks for, from the
# drawings in resources/: the hand-drawn 16 and 32 px icons as they are, every other size from
# resources/pelmorand.svg. The results are kept in packaging/icons/, so that building the
# program needs no SVG renderer; run this again after changing the drawing. Needs rsvg-convert
# (Debian librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/.."
out=packaging/icons
mkdir -p "$out"
for size in 16 22 24 32 48 64 128 256; do
  if [ -f "resources/pelmorand-$size.png" ]; then
    cp "resources/pelmorand-$size.png" "$out/$size.png"
  else
    rsvg-convert --width "$size" --height "$size" resources/pelmorand.svg -o "$out/$size.png"
  fi
done
ls -l "$out"
