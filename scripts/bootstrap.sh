#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the start script need, when missing.
# With --windows, also what the Windows build of the core and its run under Wine need.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev libgl-dev
  qt6-tools-dev qt6-l10n-tools
  libgtest-dev googletest libbenchmark-dev
  xvfb xauth fonts-wqy-microhei qt6-translations-l10n libxcb1-dev
  clang libclang-rt-14-dev
  strace ser2net
  help2man python3
  ansible-core  # the Ansible module's test (contrib/ansible)
)
if [ "${1:-}" = "--windows" ]; then
  # googletest: its sources are built with the cross compiler. The rest for scripts/build-windows.sh:
  # Qt's source unpacked and built (dpkg-dev, xz-utils, ninja-build), the zip, a CJK font for Wine,
  # the programs' icon file and its check (icoutils), the MSI (wixl; msitools for msiinfo).
  packages+=(g++-mingw-w64-x86-64-posix wine googletest dpkg-dev xz-utils ninja-build zip unzip
             fonts-wqy-microhei qt6-translations-l10n icoutils msitools wixl)
fi
if [ "${CCU_BOOTSTRAP_EXTRA:-}" != "" ]; then
  read -r -a extra <<<"$CCU_BOOTSTRAP_EXTRA"
  packages+=("${extra[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
