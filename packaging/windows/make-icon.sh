#!/usr/bin/env bash
# Makes ccu-config.ico, the programs' icon on Windows (Explorer, the taskbar, the Start menu, the
# uninstall entry), from the PNG sizes in packaging/icons (run after packaging/icons/render.sh).
# The small sizes as bitmaps, as Windows draws them without decoding; from 64 px up as PNG (Windows
# reads those since Vista, and Qt 6 programs need Windows 10), a quarter of the size. The .ico is kept in the tree so a build needs no icoutils; CI checks it is current.
#   make-icon.sh [OUTPUT]   (default: ccu-config.ico beside this script)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="${1:-$here/ccu-config.ico}"
icons="$here/../icons"
icotool --create --output="$out" \
  "$icons"/ccu-config-{16,24,32,48}.png \
  --raw="$icons/ccu-config-64.png" --raw="$icons/ccu-config-128.png" --raw="$icons/ccu-config-256.png"
