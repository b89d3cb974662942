#!/usr/bin/env bash
# Builds the window and ccu-cli for Windows (MinGW-w64, static) into build-windows-app/, packs them
# into a zip and a Windows Installer package (scripts/make-msi.sh), reads the programs' resources
# back (scripts/check-windows-resources.sh), and tries the zip and the package under Wine as a user
# would (the package: scripts/test-msi.sh). Installs what is missing first.
#
# Qt for Windows is a small static Qt built once into a cache folder (scripts/build-windows-qt.sh).
#   --qt-only   stop once the cross Qt is there
# Environment: CCU_CACHE_DIR, CCU_JOBS (as scripts/build-windows-qt.sh takes them),
# CCU_WINDOWS_APP_DIR (default build-windows-app).
set -euo pipefail
. "$(dirname "$0")/wine-layout.sh"
cd "$(dirname "$0")/.."
qt_only=0
[ "${1:-}" = "--qt-only" ] && qt_only=1

scripts/bootstrap.sh --windows
jobs="${CCU_JOBS:-$(nproc)}"
dir="${CCU_WINDOWS_APP_DIR:-build-windows-app}"

echo "== Qt for Windows"
qt_prefix="$(scripts/build-windows-qt.sh | tail -n1)"
echo "$qt_prefix"
[ "$qt_only" = 1 ] && exit 0

# --- the programs and the zip ---------------------------------------------------------------------

version="$(sed -n 's/^project(ccu-config VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
echo "== build ccu-config.exe and ccu-cli.exe $version"
# A build folder made against another Qt keeps that Qt's toolchain in its cache: start it afresh.
if [ "$(cat "$dir/qt-prefix" 2>/dev/null)" != "$qt_prefix" ]; then
  rm -rf "$dir"
  mkdir -p "$dir"
  echo "$qt_prefix" >"$dir/qt-prefix"
fi
cmake -S . -B "$dir" \
  -DCMAKE_TOOLCHAIN_FILE="$qt_prefix/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCCU_BUILD_TESTS=OFF -DCCU_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j"$jobs" --target ccu-config ccu-cli
x86_64-w64-mingw32-strip "$dir/ccu-config.exe" "$dir/ccu-cli.exe"

name="ccu-config-$version-windows-x64"
stage="$dir/zip/$name"
rm -rf "$dir/zip"
mkdir -p "$stage/translations"
cp "$dir/ccu-config.exe" "$dir/ccu-cli.exe" "$stage/"
cp -r Prj232Code "$stage/"
# Qt's own texts in Chinese ("确定" on its buttons); the same version as the Qt inside the programs.
cp /usr/share/qt6/translations/qtbase_zh_CN.qm "$stage/translations/"
printf '[Paths]\r\nPrefix=.\r\nTranslations=translations\r\n' >"$stage/qt.conf"
# Chinese and English in UTF-8 with a byte order mark and CRLF: Notepad shows it right on a PC of
# any language (GBK would read as garbage wherever the system's code page is not 936).
{ printf '\xef\xbb\xbf'; sed "s/@VERSION@/$version/g; s/$/\r/" packaging/windows/README.txt.in; } >"$stage/README.txt"
cp LICENSE "$stage/LICENSE.txt"
sed -i 's/$/\r/' "$stage/LICENSE.txt"
rm -f "$dir/$name.zip"
(cd "$dir/zip" && zip -qr "../$name.zip" "$name")
echo "Zip: $dir/$name.zip ($(du -k "$dir/$name.zip" | cut -f1) KiB)"
scripts/make-msi.sh "$stage" "$version" "$dir/$name.msi"
echo "Package: $dir/$name.msi ($(du -k "$dir/$name.msi" | cut -f1) KiB)"

echo "== the programs' resources"
scripts/check-windows-resources.sh "$version" "$stage/ccu-config.exe" "$stage/ccu-cli.exe"

# --- the smoke run under Wine -------------------------------------------------------------------

echo "== try the zip under Wine"
smoke="$dir/smoke"
rm -rf "$smoke"
mkdir -p "$smoke"
(cd "$smoke" && unzip -q "../$name.zip")
app="$smoke/$name"
export WINEPREFIX="$PWD/$dir/wine-prefix" WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
wineserver -k >/dev/null 2>&1 || true
wineserver -p >/dev/null 2>&1  # its dump of objects at the end is of no use here
sim_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  wineserver -k >/dev/null 2>&1 || true
}
trap cleanup EXIT
wine cmd /c exit </dev/null >/dev/null 2>&1 || true

# A Chinese font Windows would have, as Wine sees one: Debian's free WenQuanYi Micro Hei, installed
# into the prefix and standing in for Microsoft YaHei.
cp /usr/share/fonts/truetype/wqy/wqy-microhei.ttc "$WINEPREFIX/drive_c/windows/Fonts/"
wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Microsoft YaHei' /t REG_SZ /d 'WenQuanYi Micro Hei' /f \
  >/dev/null 2>&1

run() {  # a program of the zip, from its folder, as a double-click would start it
  (cd "$app" && wine "$@" </dev/null)
}
check() {  # what exit status
  local what="$1"; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what (exit $?)" >&2; exit 1; fi
}

check "ccu-cli.exe --version" bash -c "cd '$app' && wine ccu-cli.exe --version </dev/null | tr -d '\r' | grep -qx 'ccu-cli $version'"
# The files named on the command line land beside the programs (the working folder). An image
# unlike an erased unit's, so that a read shows what a download wrote.
mcu_data() { sed -n '/^\[McuData\]/,$p' "$1" | tr -d '\r'; }
{
  printf '[McuData]\r\n'
  for ((chunk = 0; chunk < 64; chunk++)); do
    printf '%d=' "$chunk"
    for ((i = 0; i < 128; i++)); do printf '%02X' $(((chunk * 131 + i * 7 + 1) % 256)); done
    printf '\r\n'
  done
} >"$app/pattern.ini"
check "ccu-cli.exe --sim read" run ccu-cli.exe --sim read sim-read.ini
check "ccu-cli.exe --sim download (with its read-back)" run ccu-cli.exe --sim download pattern.ini

# The real serial path: a Wine COM port that is a link to ccu-sim's pseudo-terminal.
if [ ! -x build/ccu-sim ]; then
  cmake -S . -B build >/dev/null
  cmake --build build -j"$jobs" --target ccu-sim
fi
coproc SIM { exec build/ccu-sim; }
sim_pid=$SIM_PID
read -r -t 10 pty <&"${SIM[0]}"
ln -sfn "$pty" "$WINEPREFIX/dosdevices/com33"
check "ccu-cli.exe --port COM33 download (ccu-sim on $pty)" run ccu-cli.exe --port COM33 download pattern.ini
check "ccu-cli.exe --port COM33 read" run ccu-cli.exe --port COM33 read com-read.ini
check "the image read is the one downloaded" cmp -s <(mcu_data "$app/pattern.ini") <(mcu_data "$app/com-read.ini")
# The window's own read through the same port: open it, "读取所有数据", and Config.ini holds the image.
# The window in Chinese whatever Wine's locale, so the pictures show the CJK font at work.
check "ccu-config.exe --port COM33: open, read" run ccu-config.exe --lang zh --port COM33 --click Button2 --click Button6 \
  --screenshot-after-ms 6000 --screenshot com-read.png
check "the window's read is in Config.ini" cmp -s <(mcu_data "$app/pattern.ini") <(mcu_data "$app/Config.ini")
mv "$app/com-read.png" "$dir/ccu-config-wine-com-read.png"
# The port list is Windows' own, from the registry.
wine reg add 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /v '\Device\Serial33' /t REG_SZ /d COM33 /f >/dev/null 2>&1
check "ccu-cli.exe ports lists COM33 from the registry" bash -c "cd '$app' && wine ccu-cli.exe ports </dev/null | tr -d '\r' | grep -qx COM33"
rm -f "$app/Config.ini"
rm -rf "$app/backups"

shot="$dir/ccu-config-wine.png"
rm -f "$shot"
check "ccu-config.exe --sim-in-process --screenshot" run ccu-config.exe --lang zh --sim-in-process --screenshot shot.png
mv "$app/shot.png" "$shot"
check "the screenshot is a PNG" bash -c "[ -s '$shot' ] && head -c 8 '$shot' | od -An -tx1 | grep -q '89 50 4e 47'"
about="$dir/ccu-config-wine-about.png"
check "ccu-config.exe --window about --screenshot" \
  run ccu-config.exe --lang zh --sim-in-process --window about --screenshot about.png
mv "$app/about.png" "$about"
echo "Screenshots: $shot $about $dir/ccu-config-wine-com-read.png"

echo "== Chinese names everywhere under Wine: user, folders, files, console"
scripts/test-windows-unicode.sh "$app" "$dir/unicode" build/ccu-sim

echo "== install the package under Wine"
wineserver -k >/dev/null 2>&1 || true
scripts/test-msi.sh "$dir/$name.msi" "$stage" "$dir/msi-test"
