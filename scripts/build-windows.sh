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
