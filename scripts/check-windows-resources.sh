#!/usr/bin/env bash
# Reads the resources of Windows programs back with icoutils' wrestool, as Explorer would see them:
#   scripts/check-windows-resources.sh VERSION PROGRAM.exe...
# Each must carry the icon of packaging/windows/ccu-config.ico (which must be what make-icon.sh makes
# of packaging/icons today), version details naming VERSION and the program in English and Chinese,
# and the application manifest. Exits non-zero on the first that does not.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 VERSION PROGRAM.exe..." >&2; exit 2; }
root="$(cd "$(dirname "$0")/.." && pwd)"
version="$1"
shift
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

ico="$root/packaging/windows/ccu-config.ico"
"$root/packaging/windows/make-icon.sh" "$tmp/fresh.ico"
cmp -s "$ico" "$tmp/fresh.ico" || fail "$ico is not what packaging/windows/make-icon.sh makes: run it"
echo "ok: the icon file is made from packaging/icons"

IFS=. read -r major minor patch <<<"$version"
for exe in "$@"; do
  name="$(basename "$exe" .exe)"
  # The icon group as a .ico file: the same images in the same order (wrestool pads the end).
  wrestool -x --type=14 --name=IDI_ICON1 "$exe" >"$tmp/icon.ico" 2>/dev/null || true
  [ -s "$tmp/icon.ico" ] || fail "$exe: no icon IDI_ICON1"
  cmp -s -n "$(stat -c %s "$ico")" "$ico" "$tmp/icon.ico" || fail "$exe: its icon is not ccu-config.ico"
  [ "$(icotool -l "$tmp/icon.ico" | wc -l)" = 7 ] || fail "$exe: its icon does not hold 7 sizes"

  # VS_VERSIONINFO: the fixed part's numbers, then each string table's values (UTF-16).
  wrestool -x --raw --type=16 "$exe" >"$tmp/version.bin" 2>/dev/null || true
  [ -s "$tmp/version.bin" ] || fail "$exe: no version resource"
  fixed="$(od -An -v -tx1 "$tmp/version.bin" | tr -d ' \n' | grep -o 'bd04effe.\{32\}' | head -n1)" ||
    fail "$exe: no fixed file info"
  word() { printf '%d' "0x${fixed:$1:2}${fixed:$2:2}"; }  # one little-endian 16-bit word
  got="$(word 22 20).$(word 18 16).$(word 30 28).$(word 26 24)"  # FILEVERSION: MS then LS
  [ "$got" = "$major.$minor.$patch.0" ] || fail "$exe: FILEVERSION $got, not $major.$minor.$patch.0"
  # Values follow their keys, NUL-separated; key lines start with the entry's length words.
  iconv -c -f UTF-16LE -t UTF-8 <"$tmp/version.bin" | tr '\0' '\n' | grep -v '^$' >"$tmp/version.txt"
  value() {  # value KEY N: the value of KEY in the N-th string table
    grep -a -A1 "$1\$" "$tmp/version.txt" | grep -av "$1\$" | grep -av '^--$' | sed -n "${2}p"
  }
  grep -aqx '.*040904B0' "$tmp/version.txt" || fail "$exe: no English (040904B0) string table"
  grep -aqx '.*080404B0' "$tmp/version.txt" || fail "$exe: no Chinese (080404B0) string table"
  for table in 1 2; do
    [ "$(value FileVersion $table)" = "$version" ] || fail "$exe: FileVersion is not $version"
    [ "$(value ProductVersion $table)" = "$version" ] || fail "$exe: ProductVersion is not $version"
    [ "$(value OriginalFilename $table)" = "$name.exe" ] || fail "$exe: OriginalFilename is not $name.exe"
    value LegalCopyright $table | grep -q 'MIT' || fail "$exe: LegalCopyright names no licence"
    value CompanyName $table | grep -q . || fail "$exe: no CompanyName"
  done
  en="$(value FileDescription 1)"
  zh="$(value FileDescription 2)"
  [[ "$en" == "$name "* ]] || fail "$exe: English FileDescription \"$en\" does not name $name"
  # A CJK ideograph (U+4E00 to U+9FFF) in UTF-8, byte by byte whatever the locale.
  printf '%s' "$zh" | LC_ALL=C grep -q $'[\xe4-\xe9][\x80-\xbf][\x80-\xbf]' ||
    fail "$exe: Chinese FileDescription \"$zh\" holds no Chinese"

  wrestool -x --raw --type=24 --name=1 "$exe" >"$tmp/manifest.xml" 2>/dev/null || true
  [ -s "$tmp/manifest.xml" ] || fail "$exe: no application manifest"
  for needle in 'level="asInvoker"' '>PerMonitorV2<' '>true/pm<' 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' \
                "name=\"org.ccuconfig.$name\" version=\"$major.$minor.$patch.0\""; do
    grep -qF "$needle" "$tmp/manifest.xml" || fail "$exe: the manifest lacks $needle"
  done
  # Text editors show the manifest in UTF-8; a stray byte would make Windows refuse to start it.
  iconv -f UTF-8 -t UTF-8 "$tmp/manifest.xml" >/dev/null || fail "$exe: the manifest is not UTF-8"
  echo "ok: $name.exe: icon, version $version (\"$en\", \"$zh\"), manifest"
done
