#!/usr/bin/env bash
# Renders the PNG sizes of the icon from ccu-config.svg (run after changing the SVG; the PNGs are
# kept in the tree so the build needs no SVG renderer).
set -euo pipefail
cd "$(dirname "$0")"
CCU_BOOTSTRAP_EXTRA=librsvg2-bin ../../scripts/bootstrap.sh
for size in 16 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" ccu-config.svg -o "ccu-config-$size.png"
done
