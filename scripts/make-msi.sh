#!/usr/bin/env bash
# Packs a Windows build (the zip's folder) into a Windows Installer package with wixl
# (packaging/windows/ccu-config.wxs):
#   scripts/make-msi.sh STAGE VERSION OUTPUT.msi
# STAGE holds ccu-config.exe, ccu-cli.exe, qt.conf, translations\, Prj232Code\, README.txt and
# LICENSE.txt. The package is then given code page 936, its Chinese texts and the rest that wixl
# cannot write (packaging/windows/after-wixl.sql).
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 STAGE VERSION OUTPUT.msi" >&2; exit 2; }
root="$(cd "$(dirname "$0")/.." && pwd)"
stage="$(cd "$1" && pwd)"
version="$2"
out="$(cd "$(dirname "$3")" && pwd)/$(basename "$3")"

work="$(mktemp -d "${out%.msi}.work.XXXXXX")"
trap 'rm -rf "$work"' EXIT
# wixl takes no absolute source paths: everything is named from the work folder.
ln -s "$stage" "$work/stage"
cp "$root/packaging/windows/ccu-config.ico" "$work/"
# What an installed copy's folder says to whoever opens it (UTF-8 with a BOM, as README.txt).
{
  printf '\xef\xbb\xbf'
  printf '本程序由 Windows 安装程序安装（ccu-config %s）。Config.ini 和 backups 文件夹保存在\n' "$version"
  printf '%%LOCALAPPDATA%%\\ccu-config，不在此文件夹；卸载和升级都不会删除它们。\n\n'
  printf 'This copy of ccu-config %s was installed with Windows Installer. Config.ini and the\n' "$version"
  printf 'backups folder are kept in %%LOCALAPPDATA%%\\ccu-config, not in this folder; neither\n'
  printf 'an uninstall nor an upgrade removes them.\n'
} | sed 's/$/\r/' >"$work/installed.txt"
(cd "$stage" && find Prj232Code -type f | LC_ALL=C sort |
   wixl-heat --var var.SourceDir --directory-ref INSTALLDIR --component-group Prj232Code --win64 -p "") \
  >"$work/prj232code.wxs"
(cd "$work" && wixl -a x64 -D Win64=yes -D Version="$version" -D SourceDir=stage \
   -D IconFile=ccu-config.ico -D InstalledFile=installed.txt \
   -o "$work/package.msi" "$root/packaging/windows/ccu-config.wxs" prj232code.wxs)
printf '\r\n\r\n936\t_ForceCodepage\r\n' >"$work/_ForceCodepage.idt"
msibuild "$work/package.msi" -i "$work/_ForceCodepage.idt"
upgrade_code="$(msiinfo export "$work/package.msi" Property | tr -d '\r' | sed -n 's/^UpgradeCode\t//p')"
queries=()
while IFS= read -r query; do
  [ -n "$query" ] && queries+=(-q "$query")
done < <(grep -v '^--' "$root/packaging/windows/after-wixl.sql" |
           sed "s/@VERSION@/$version/g; s/@UPGRADE_CODE@/$upgrade_code/g")
# The preset library's names beyond ASCII (a series or model named in Chinese) came out empty too:
# set again, from the listing.
non_ascii() { LC_ALL=C grep -q $'[\x80-\xff]' <<<"$1"; }
while IFS=$'\t' read -r kind id name; do
  non_ascii "$name" || continue
  case "$name" in *"'"* | *'&'* | *'"'*) echo "make-msi: cannot name $name in the package" >&2; exit 1 ;; esac
  if [ "$kind" = dir ]; then
    queries+=(-q "UPDATE \`Directory\` SET \`DefaultDir\` = '$name' WHERE \`Directory\` = '$id'")
  else
    queries+=(-q "UPDATE \`File\` SET \`FileName\` = '$name' WHERE \`File\` = '$id'")
  fi
done < <(sed -n 's/.*<Directory Id="\([^"]*\)" Name="\([^"]*\)".*/dir\t\1\t\2/p
                s/.*<File Id="\([^"]*\)".* Source="[^"]*\/\([^"/]*\)".*/file\t\1\t\2/p' "$work/prj232code.wxs")
msibuild "$work/package.msi" "${queries[@]}"
# A name that code page 936 cannot hold would still be empty: no package rather than a broken one.
empty="$(msiinfo export "$work/package.msi" File | tr -d '\r' | awk -F'\t' 'NR > 3 && $3 == "" { print $1 }')
$(msiinfo export "$work/package.msi" Directory | tr -d '\r' | awk -F'\t' 'NR > 3 && $3 == "" { print $1 }')"
[ -z "${empty//$'\n'/}" ] || { echo "make-msi: names lost in the package (not in code page 936?): $empty" >&2; exit 1; }
mv "$work/package.msi" "$out"
