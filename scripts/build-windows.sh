#!/usr/bin/env bash
# Builds the window and ccu-cli for Windows (MinGW-w64, static) into build-windows-app/, packs them
# into a zip, and tries the zip under Wine as a user would. Installs what is missing first.
#
# Qt for Windows: qt6-base's source of the version the Linux build uses, fetched from Debian with an
# apt state of its own (the system's apt setup is not touched), built once as a small static Qt into
# a cache folder outside the tree, named after everything that goes into it; later runs reuse it.
#   --qt-only   stop once the cross Qt is there
# Environment: CCU_CACHE_DIR (default ~/.cache/ccu-config), CCU_JOBS (default: the cores we may use),
# CCU_WINDOWS_APP_DIR (default build-windows-app).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
qt_only=0
[ "${1:-}" = "--qt-only" ] && qt_only=1

scripts/bootstrap.sh --windows
jobs="${CCU_JOBS:-$(nproc)}"
cache="${CCU_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ccu-config}"
dir="${CCU_WINDOWS_APP_DIR:-build-windows-app}"
mkdir -p "$cache"

# --- the cross Qt -------------------------------------------------------------------------------

# The host tools (moc, uic, rcc) come from Debian's Qt, so the source must be of the same version.
qt_deb_version="$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)"
qt_version="${qt_deb_version%%+*}"
qt_options=(
  -static -release -xplatform win32-g++ -qt-host-path /usr
  -nomake examples -nomake tests
  -no-opengl -no-dbus -no-icu -no-harfbuzz -no-feature-sql -no-feature-xml
  -no-feature-printsupport -no-feature-testlib
  # The Debian tarball has no wintab header; -no-feature-direct2d leaves a link failure behind.
  -no-feature-tabletevent -no-feature-direct2d1_1
  -qt-zlib -qt-libpng -qt-pcre -no-libjpeg
)
compiler="$(x86_64-w64-mingw32-g++-posix --version | head -n1)"
key="$(printf '%s\n' "$qt_deb_version" "${qt_options[*]}" "$compiler" \
  "$(sha256sum scripts/build-windows.sh cmake/mingw-w64.cmake)" | sha256sum | cut -c1-16)"
qt_prefix="$cache/qt-$qt_version-mingw-static-$key"

build_qt() {
  local tmp
  tmp="$(mktemp -d "$cache/tmp-qt.XXXXXX")"
  # Removed on any exit; after the rename only the build and source folders are left in it.
  trap 'rm -rf "$tmp"' RETURN

  echo "== fetch qt6-base $qt_deb_version source from Debian"
  local apt="$cache/apt"
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/parts"
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main" \
    >"$apt/sources.list"
  local apt_options=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/parts"
                     -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache")
  apt-get -qq "${apt_options[@]}" update
  (cd "$tmp" && apt-get -qq "${apt_options[@]}" source --download-only "qt6-base=$qt_deb_version" 2>&1 |
     grep -v 'unsandboxed as root' || true)
  # Debian's patches (security fixes among them) applied, as in the Linux build's Qt.
  (cd "$tmp" && dpkg-source --no-check -x qt6-base_*.dsc src >/dev/null)

  echo "== configure Qt $qt_version for Windows"
  mkdir "$tmp/build"
  (cd "$tmp/build" && "$tmp/src/configure" -prefix "$qt_prefix" "${qt_options[@]}" -- \
     -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
     -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >"$tmp/configure.log" 2>&1) ||
    { tail -n 40 "$tmp/configure.log"; return 1; }
  echo "== build Qt ($jobs jobs)"
  cmake --build "$tmp/build" --parallel "$jobs" >"$tmp/build.log" 2>&1 || { tail -n 40 "$tmp/build.log"; return 1; }
  DESTDIR="$tmp/stage" cmake --install "$tmp/build" >/dev/null
  mv "$tmp/stage$qt_prefix" "$qt_prefix"
}

(
  # One build at a time; a second run waiting here finds the first one's Qt in place.
  flock 9
  if [ ! -d "$qt_prefix" ]; then
    start=$SECONDS
    build_qt
    echo "Qt built in $((SECONDS - start)) s: $qt_prefix"
  else
    echo "== Qt for Windows: $qt_prefix"
  fi
) 9>"$cache/qt.lock"
[ "$qt_only" = 1 ] && exit 0

# --- the programs and the zip ---------------------------------------------------------------------

version="$(sed -n 's/^project(ccu-config VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
echo "== build ccu-config.exe and ccu-cli.exe $version"
cmake -S . -B "$dir" \
  -DCMAKE_TOOLCHAIN_FILE="$qt_prefix/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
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
sed "s/@VERSION@/$version/" >"$stage/README.txt" <<'TEXT'
ccu-config @VERSION@ for Windows (64-bit)

ccu-config.exe   the window: sets up a classroom central-control unit over RS-232 (38400 8N1)
ccu-cli.exe      the same operations from the command line: ccu-cli --help
Prj232Code\      the projector preset library; keep it beside the programs
qt.conf, translations\   Qt's own texts in Chinese

Unpack the folder anywhere the user can write (the desktop, Documents, a USB stick) and start
ccu-config.exe. Config.ini and the folder backups\ are kept beside the program; in a folder the
user cannot write (C:\Program Files) they go to %LOCALAPPDATA%\ccu-config instead. The pop-up
menu's item "关于" shows the version and which folder is in use. Nothing is installed: delete
the folder to remove the tool.

The serial port is the COM port Windows gives the adapter (Device Manager, Ports); ports from
COM10 up work as well. Licence: MIT.
TEXT
sed -i 's/$/\r/' "$stage/README.txt"
cp LICENSE "$stage/LICENSE.txt"
sed -i 's/$/\r/' "$stage/LICENSE.txt"
rm -f "$dir/$name.zip"
(cd "$dir/zip" && zip -qr "../$name.zip" "$name")
echo "Zip: $dir/$name.zip ($(du -k "$dir/$name.zip" | cut -f1) KiB)"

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
wineserver -p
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
# The files named on the command line land beside the programs (the working folder).
check "ccu-cli.exe --sim read" run ccu-cli.exe --sim read sim-read.ini
check "ccu-cli.exe --sim download" run ccu-cli.exe --sim download sim-read.ini

# The real serial path: a Wine COM port that is a link to ccu-sim's pseudo-terminal.
if [ ! -x build/ccu-sim ]; then
  cmake -S . -B build >/dev/null
  cmake --build build -j"$jobs" --target ccu-sim
fi
coproc SIM { exec build/ccu-sim --memory "$PWD/$smoke/sim-memory.bin"; }
sim_pid=$SIM_PID
read -r -t 10 pty <&"${SIM[0]}"
ln -sfn "$pty" "$WINEPREFIX/dosdevices/com33"
check "ccu-cli.exe --port COM33 read (ccu-sim on $pty)" run ccu-cli.exe --port COM33 read com-read.ini
check "ccu-cli.exe --port COM33 download" run ccu-cli.exe --port COM33 download sim-read.ini
check "ccu-cli.exe --port COM33 read back" run ccu-cli.exe --port COM33 read com-back.ini
check "the image read back is the one downloaded" \
  cmp -s <(sed -n '/^\[McuData\]/,$p' "$app/sim-read.ini") <(sed -n '/^\[McuData\]/,$p' "$app/com-back.ini")

shot="$dir/ccu-config-wine.png"
rm -f "$shot"
check "ccu-config.exe --sim-in-process --screenshot" run ccu-config.exe --sim-in-process --screenshot shot.png
mv "$app/shot.png" "$shot"
check "the screenshot is a PNG" bash -c "[ -s '$shot' ] && head -c 8 '$shot' | od -An -tx1 | grep -q '89 50 4e 47'"
about="$dir/ccu-config-wine-about.png"
check "ccu-config.exe --window about --screenshot" \
  run ccu-config.exe --sim-in-process --window about --screenshot about.png
mv "$app/about.png" "$about"
echo "Screenshots: $shot $about"
