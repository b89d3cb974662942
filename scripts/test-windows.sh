#!/usr/bin/env bash
# Builds the standard-library core and its tests as Windows programs (MinGW-w64, statically
# linked) into build-windows/ and runs them under Wine. Installs what is missing first. Exits
# non-zero when a build step or a test fails.
set -euo pipefail
. "$(dirname "$0")/wine-layout.sh"
cd "$(dirname "$0")/.."
scripts/bootstrap.sh --windows
dir="${CCU_WINDOWS_BUILD_DIR:-build-windows}"
jobs="${CCU_JOBS:-$(nproc)}"

echo "== build the core for Windows"
cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCCU_CORE_ONLY=ON >/dev/null
cmake --build "$dir" -j"$jobs"

echo "== test the core under Wine"
# The prefix the tests run in (cmake/Windows.cmake names the same one).
export WINEPREFIX="$PWD/$dir/wine-prefix" WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
# One Wine server for the whole run: without it every test starts its own and ctest waits about
# 2.5 s for each to linger out. A server left running in this prefix (a run by hand) is ended first.
wineserver -k >/dev/null 2>&1 || true
wineserver -p
trap 'wineserver -k || true' EXIT
# The first program in a prefix starts Wine's background services (and creates the prefix, about
# 3 s). Started from a test they would hold its output open and ctest would wait for them.
wine cmd /c exit </dev/null >/dev/null 2>&1 || true
ctest --test-dir "$dir" --output-on-failure -j"$jobs"
