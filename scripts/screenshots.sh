#!/usr/bin/env bash
# The README's screenshots, made by the tool's own --screenshot under Xvfb against the unit it
# simulates inside itself: the main window while a download is being read back, and the memory
# window after a compare with a backup that differs from the unit in two chunks; then the main
# window, the options dialog and the menu bar in Chinese and in English.
# Usage: scripts/screenshots.sh [BUILD_DIR]
#   (writes docs/main-window.png, docs/memory-window.png, docs/main-window-{zh,en}.png,
#    docs/options-{zh,en}.png, docs/menu-bar-{zh,en}.png)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# A copy of the tool in a folder of its own, so that its Config.ini and backups land there.
cp "$build/ccu-config" "$work/"
mkdir -p "$work/backups" docs

# The backup: an erased unit but for chunks 17 and 40, which held data (every fifth byte erased).
{
  printf '[McuData]\r\n'
  for i in $(seq 0 63); do
    line=""
    for k in $(seq 0 127); do
      if { [ "$i" -eq 17 ] || [ "$i" -eq 40 ]; } && [ $((k % 5)) -ne 0 ]; then
        line+=$(printf '%02X' $(((i * 7 + k * 13) & 255)))
      else
        line+="FF"
      fi
    done
    printf '%d=%s\r\n' "$i" "$line"
  done
} > "$work/backups/2026-12-23_16-20-05_教室101.ini"

shot() { xvfb-run -a -s "-screen 0 1280x1024x24" "$work/ccu-config" --sim "$@" 2>/dev/null; }

# Memory window: the compare with that backup, the first differing chunk shown in hex.
shot --click Button2 --click CompareButton --window memory --screenshot-after-ms 4000 \
  --screenshot docs/memory-window.png
# Main window: the backup's image is the one to download; the shot falls in the read-back.
cp "$work/backups/2026-12-23_16-20-05_教室101.ini" "$work/image.ini"
sed -n '2,$p' "$work/image.ini" > "$work/values"
{ printf '[McuData]\r\n'; cat "$work/values"; } >> "$work/Config.ini"
shot --click Button2 --click Button7 --screenshot-after-ms 1800 --screenshot docs/main-window.png
# The two languages side by side: the port open, a code set typed in.
rm -f "$work/Config.ini"
printf '[Option]\r\nOpen=BE EF 03 06 00 BA D2 01 00 00 60 01 00\r\nClose=BE EF 03 06 00 2A D3 01 00 00 60 00 00\r\nVideo=BE EF 03 06 00 6E D6 02 00 00 20 01 00\r\nRgb=BE EF 03 06 00 FE D2 01 00 00 20 00 00\r\nBaudRate=19200\r\nParity=0\r\n' \
  > "$work/Config.ini"
for lang in zh en; do
  shot --lang "$lang" --click Button2 --screenshot-after-ms 300 --screenshot "docs/main-window-$lang.png"
  shot --lang "$lang" --window options --screenshot "docs/options-$lang.png"
  # The menu bar with its menu 设备 / Unit open, as Alt+D opens it.
  shot --lang "$lang" --menu MenuDevice --screenshot-after-ms 300 --screenshot "docs/menu-bar-$lang.png"
done
echo "docs/main-window.png docs/memory-window.png docs/main-window-{zh,en}.png docs/options-{zh,en}.png docs/menu-bar-{zh,en}.png"
