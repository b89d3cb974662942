#!/usr/bin/env bash
# Builds the small static Qt for Windows that scripts/build-windows.sh links the programs against,
# once: into a cache folder outside the tree, named after everything that goes into it (the Qt
# version, the options, the compiler's version, this script and the cross toolchain file), so a
# later run finds it and a change of any of them builds a new one. Prints the folder on its last
# line. qt6-base's source is the version of Debian's Qt that the Linux build uses (its host tools,
# moc, uic and rcc, serve the cross build), fetched with an apt state of its own in the cache: the
# system's apt setup is not touched.
# Environment: CCU_CACHE_DIR (default ~/.cache/ccu-config), CCU_JOBS (default: the cores we may use).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
jobs="${CCU_JOBS:-$(nproc)}"
cache="${CCU_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ccu-config}"
mkdir -p "$cache"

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
  "$(sha256sum scripts/build-windows-qt.sh cmake/mingw-w64.cmake)" | sha256sum | cut -c1-16)"
qt_prefix="$cache/qt-$qt_version-mingw-static-$key"

build_qt() {
  local tmp
  tmp="$(mktemp -d "$cache/tmp-qt.XXXXXX")"
  # The half-built Qt never appears under the final name: it is installed here and renamed.
  trap 'rm -rf "$tmp"' RETURN

  echo "== fetch qt6-base $qt_deb_version source from Debian" >&2
  local apt="$cache/apt"
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/parts"
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main" \
    >"$apt/sources.list"
  local apt_options=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/parts"
                     -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache")
  # apt's download user cannot enter root's cache folder.
  [ "$(id -u)" -eq 0 ] && apt_options+=(-o "APT::Sandbox::User=root")
  apt-get -qq "${apt_options[@]}" update
  (cd "$tmp" && apt-get -qq "${apt_options[@]}" source --download-only "qt6-base=$qt_deb_version" >/dev/null)
  # Debian's patches (security fixes among them) applied, as in the Linux build's Qt.
  (cd "$tmp" && dpkg-source --no-check -x qt6-base_*.dsc src >"$tmp/unpack.log" 2>&1) ||
    { cat "$tmp/unpack.log" >&2; return 1; }

  echo "== configure Qt $qt_version for Windows" >&2
  mkdir "$tmp/build"
  (cd "$tmp/build" && "$tmp/src/configure" -prefix "$qt_prefix" "${qt_options[@]}" -- \
     -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
     -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >"$tmp/configure.log" 2>&1) ||
    { tail -n 40 "$tmp/configure.log" >&2; return 1; }
  echo "== build Qt ($jobs jobs)" >&2
  cmake --build "$tmp/build" --parallel "$jobs" >"$tmp/build.log" 2>&1 || { tail -n 40 "$tmp/build.log" >&2; return 1; }
  DESTDIR="$tmp/stage" cmake --install "$tmp/build" >/dev/null
  mv "$tmp/stage$qt_prefix" "$qt_prefix"
}

(
  # One build at a time; a second run waiting here finds the first one's Qt in place.
  flock 9
  if [ ! -d "$qt_prefix" ]; then
    start=$SECONDS
    build_qt
    echo "Qt built in $((SECONDS - start)) s" >&2
  fi
) 9>"$cache/qt.lock"
echo "$qt_prefix"
