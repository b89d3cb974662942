#!/usr/bin/env bash
# Installs what is missing, builds, and starts the tool against the simulated unit.
# Without a display it runs under Xvfb and saves a screenshot of the main window instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
scripts/build.sh build
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/ccu-config --sim "$@"
fi
shot="${CCU_SCREENSHOT:-$PWD/ccu-config-screenshot.png}"
xvfb-run -a -s "-screen 0 1280x1024x24" build/ccu-config --sim --screenshot "$shot" "$@"
echo "No display: ran the tool under Xvfb; screenshot of the main window saved to $shot"
