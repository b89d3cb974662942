#!/usr/bin/env bash
# Packs the Debian package from build/ (or $1) and checks it as a user would meet it: lintian
# without errors or warnings, the AppStream metadata and the desktop file valid, and the unpacked
# programs run: --version prints the project's version, and ccu-config started by an ordinary
# user keeps Config.ini in that user's folder, not in the install.
set -euo pipefail
cd "$(dirname "$0")/.."
CCU_BOOTSTRAP_EXTRA="lintian appstream desktop-file-utils" scripts/bootstrap.sh
dir="${1:-build}"
version="$(sed -n 's/^project(ccu-config VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"

echo "== Debian package"
(cd "$dir" && cpack -G DEB >/dev/null)
deb="$dir/ccu-config_${version}_$(dpkg --print-architecture).deb"
[ -s "$deb" ] || { echo "no $deb" >&2; exit 1; }
dpkg-deb -f "$deb" Depends
# Info tags are shown and let pass; a warning needs a reason beside its override.
rc=0
report="$(lintian --fail-on error,warning --display-info "$deb" 2>&1)" || rc=$?
grep -v 'root privileges' <<<"$report" || true
[ "$rc" -eq 0 ] || { echo "lintian: errors or warnings" >&2; exit 1; }
echo "ok: lintian"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
dpkg-deb -x "$deb" "$tmp/root"
appstreamcli validate --no-net "$tmp"/root/usr/share/metainfo/*.metainfo.xml >/dev/null
echo "ok: appstreamcli validate"
desktop-file-validate "$tmp"/root/usr/share/applications/*.desktop
echo "ok: desktop-file-validate"

for program in ccu-config ccu-cli ccu-sim; do
  out="$(QT_QPA_PLATFORM=offscreen "$tmp/root/usr/bin/$program" --version 2>/dev/null)"
  [ "$out" = "$program $version" ] || { echo "$program --version: $out" >&2; exit 1; }
done
echo "ok: --version"

# An ordinary user (nobody, with a home of its own) and an install it cannot write.
chmod 755 "$tmp"
mkdir -p "$tmp/home"
chown 65534:65534 "$tmp/home"
setpriv --reuid=65534 --regid=65534 --clear-groups env -i HOME="$tmp/home" QT_QPA_PLATFORM=offscreen \
  "$tmp/root/usr/bin/ccu-config" --sim-in-process --exit-after-ms 200 >/dev/null 2>&1
[ -f "$tmp/home/.config/ccu-config/Config.ini" ] || { echo "no Config.ini in the user's folder" >&2; exit 1; }
[ ! -e "$tmp/root/usr/lib/ccu-config/Config.ini" ] || { echo "Config.ini written into the install" >&2; exit 1; }
echo "ok: Config.ini in the user's folder"
