#!/usr/bin/env bash
# Tries the Windows package under Wine as campus IT and a user would, in a fresh Wine prefix:
#   scripts/test-msi.sh PACKAGE.msi STAGE WORKDIR
# STAGE is the folder the package was made from (an older version of the package is made of it);
# WORKDIR is made afresh and holds the prefix, the older package and the screenshots.
# Silent install per user over an older version (one installation left, the user's data as it was,
# a downgrade refused, a rebuilt package of the same version replacing it), the Start-menu entry,
# the uninstall entry with version and icon, the installed programs at work (the window reads a
# simulated unit through a COM port linked to build/ccu-sim), Config.ini and the backups in the
# user's %LOCALAPPDATA%\ccu-config, a silent uninstall that leaves no program file and the user's
# data as it was; then the same package for every user (ALLUSERS=1).
set -euo pipefail
. "$(dirname "$0")/wine-layout.sh"
[ $# -eq 3 ] || { echo "usage: $0 PACKAGE.msi STAGE WORKDIR" >&2; exit 2; }
cd "$(dirname "$0")/.."
msi="$(realpath "$1")"
stage="$(realpath "$2")"
work="$3"
rm -rf "$work"
mkdir -p "$work"
work="$(realpath "$work")"

fail() { echo "FAILED: $*" >&2; exit 1; }
ok() { echo "ok: $*"; }
property() { msiinfo export "$1" Property | tr -d '\r' | sed -n "s/^$2\t//p"; }
version="$(property "$msi" ProductVersion)"
name="$(property "$msi" ProductName)"
[ "$name" = "中控设置 ccu-config" ] || fail "the package's name is \"$name\""
# Per user by default and without asking for elevation, per machine with ALLUSERS=1: what Windows
# reads from the package (Wine's installer registers both kinds alike, so only the package shows it).
[ "$(property "$msi" ALLUSERS)" = 2 ] && [ "$(property "$msi" MSIINSTALLPERUSER)" = 1 ] ||
  fail "the package is not per user by default (ALLUSERS=2, MSIINSTALLPERUSER=1)"
words="$(msiinfo suminfo "$msi" | sed -n 's/^Source: \([0-9]*\).*/\1/p')"
[ $((words & 8)) = 8 ] || fail "the package asks for elevation (word count $words)"
ok "the package: \"$name\" $version, per user (ALLUSERS=2, MSIINSTALLPERUSER=1, no elevation) unless ALLUSERS=1"
# The same files as an older version: what an upgrade in place replaces.
old_version=0.9.0
[ "$(printf '%s\n' "$old_version" "$version" | sort -V | head -n1)" = "$old_version" ] &&
  [ "$old_version" != "$version" ] || fail "version $version is not above $old_version"
scripts/make-msi.sh "$stage" "$old_version" "$work/old.msi"

export WINEPREFIX="$work/prefix" WINEDEBUG=-all
# Wine names Unix files in the locale's character set: in the C locale (a bare CI shell) the
# Chinese Start-menu entry would not be made at all.
export LC_ALL=C.UTF-8
mkdir -p "$WINEPREFIX"
sim_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  wineserver -k >/dev/null 2>&1 || true
}
trap cleanup EXIT
wineserver -k >/dev/null 2>&1 || true
wineserver -p >/dev/null 2>&1
wine cmd /c exit </dev/null >/dev/null 2>&1 || true
cp /usr/share/fonts/truetype/wqy/wqy-microhei.ttc "$WINEPREFIX/drive_c/windows/Fonts/"
wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Microsoft YaHei' /t REG_SZ /d 'WenQuanYi Micro Hei' /f \
  >/dev/null 2>&1

winvar() { winepath -u "$(wine cmd /c echo "%$1%" </dev/null | tr -d '\r')"; }
local_app_data="$(winvar LOCALAPPDATA)"
user_menu="$(winvar APPDATA)/Microsoft/Windows/Start Menu/Programs"
common_menu="$(winvar ProgramData)/Microsoft/Windows/Start Menu/Programs"
# Windows puts a per-user install's program files into %LOCALAPPDATA%\Programs; Wine's installer
# leaves them in Program Files. Either is right here, the one that holds the program.
folders=("$local_app_data/Programs/ccu-config" "$(winvar ProgramW6432)/ccu-config")
shortcut="中控设置 ccu-config.lnk"
user_data="$local_app_data/ccu-config"

msiexec() { wine msiexec "$@" </dev/null >/dev/null 2>&1; }
install_folder() {  # the folder that holds the installed program
  local f
  for f in "${folders[@]}"; do [ -f "$f/ccu-config.exe" ] && { echo "$f"; return; }; done
  fail "no installed ccu-config.exe in ${folders[*]}"
}
entries() {  # the uninstall entries of the product, "name|version" a line, from both hives
  local hive
  for hive in HKLM HKCU; do
    wine reg export "$hive\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall" "$work/uninstall.reg" /y \
      </dev/null >/dev/null 2>&1 || continue
    iconv -f UTF-16LE -t UTF-8 "$work/uninstall.reg" | tr -d '\r' |
      awk -F'"=' '/^\[/ { if (n != "") print n "|" v; n = v = "" }
                  /^"DisplayName"/ { n = $2 } /^"DisplayVersion"/ { v = $2 }
                  END { if (n != "") print n "|" v }' | tr -d '"' | grep -F "ccu-config" || true
  done
}
product_icon() {  # the icon Windows Installer keeps for the uninstall entry of the product installed
  local key
  for key in 'HKLM\Software\Classes\Installer\Products' 'HKCU\Software\Microsoft\Installer\Products'; do
    wine reg query "$key" /s /v ProductIcon </dev/null 2>/dev/null | tr -d '\r' | sed -n 's/.*ProductIcon *REG_SZ *//p'  || true
  done | head -n1
}
mcu_data() { sed -n '/^\[McuData\]/,$p' "$1" | tr -d '\r'; }

# --- per user, over an older version ------------------------------------------------------------

msiexec /i "$work/old.msi" /qn || fail "msiexec /i old.msi /qn (exit $?)"
[ "$(entries | cut -d'|' -f2)" = "$old_version" ] || fail "the older version is not installed: $(entries)"
# The user's settings and a backup from the older version, where an installed program keeps them.
mkdir -p "$user_data/backups"
printf '[Opt]\r\nCaption=Room 101\r\n' >"$user_data/Config.ini"
printf '[McuData]\r\n0=00\r\n' >"$user_data/backups/2026-12-24_14-05-09_教室101.ini"
data() { (cd "$user_data" && find . -type f -print0 | sort -z | xargs -0 sha256sum); }
data_before="$(data)"
msiexec /i "$msi" /qn || fail "msiexec /i $(basename "$msi") /qn over $old_version (exit $?)"
[ "$(entries | wc -l)" = 1 ] || fail "not one installation after the upgrade: $(entries)"
[ "$(entries | cut -d'|' -f1,2)" = "$name|$version" ] || fail "the uninstall entry is $(entries)"
[ "$(data)" = "$data_before" ] || fail "the upgrade changed the user's Config.ini or backups"
ok "silent install per user over $old_version: one uninstall entry, \"$name\" $version; the user's data as it was"
icon="$(product_icon)"
[ -n "$icon" ] && cmp -s "$(winepath -u "$icon")" packaging/windows/ccu-config.ico ||
  fail "the uninstall entry's icon is \"$icon\""
ok "the uninstall entry's icon is the program's"
if msiexec /i "$work/old.msi" /qn; then fail "$old_version installed over $version"; fi
[ "$(entries | cut -d'|' -f1,2)" = "$name|$version" ] || fail "the downgrade changed the installation: $(entries)"
ok "an older package is refused and changes nothing"
# A rebuilt package of the same version (a new product code) replaces the installed one, and the
# package under test that one in turn. The rebuilt one's preset library has a series and a model
# named in Chinese, which the package must carry under their names.
rebuilt="$work/rebuilt-stage"
mkdir -p "$rebuilt"
for f in "$stage"/*; do [ "$(basename "$f")" = Prj232Code ] || ln -s "$f" "$rebuilt/"; done
cp -r "$stage/Prj232Code" "$rebuilt/"
mkdir "$rebuilt/Prj232Code/明基"
cp "$(find "$stage/Prj232Code" -name '*.ini' | LC_ALL=C sort | head -n1)" "$rebuilt/Prj232Code/明基/教室 MX.ini"
scripts/make-msi.sh "$rebuilt" "$version" "$work/rebuilt.msi"
msiexec /i "$work/rebuilt.msi" /qn || fail "msiexec /i of a rebuilt $version over $version (exit $?)"
[ "$(entries | wc -l)" = 1 ] || fail "a rebuilt $version beside the installed one: $(entries)"
cmp -s "$(install_folder)/Prj232Code/明基/教室 MX.ini" "$rebuilt/Prj232Code/明基/教室 MX.ini" ||
  fail "the preset 明基\\教室 MX.ini is not installed under its name"
msiexec /i "$msi" /qn || fail "msiexec /i $(basename "$msi") over the rebuilt $version (exit $?)"
[ "$(entries | wc -l)" = 1 ] || fail "$(basename "$msi") beside the rebuilt $version: $(entries)"
[ ! -e "$(install_folder)/Prj232Code/明基" ] || fail "the replaced package's files are left"
[ "$(data)" = "$data_before" ] || fail "the reinstall changed the user's Config.ini or backups"
ok "a rebuilt package of the same version replaces the installed one; a preset named in Chinese installed by its name"

dir="$(install_folder)"
[ -f "$user_menu/$shortcut" ] || fail "no Start-menu entry \"$shortcut\" in the user's menu"
target="$(strings "$user_menu/$shortcut"; strings -el "$user_menu/$shortcut")"
grep -qi 'ccu-config\\ccu-config.exe$' <<<"$target" ||
  fail "the Start-menu entry does not start ccu-config.exe"
ok "Start-menu entry \"${shortcut%.lnk}\" in the user's menu, starting $(basename "$dir")\\ccu-config.exe"
for f in ccu-config.exe ccu-cli.exe qt.conf README.txt LICENSE.txt installed.txt translations/qtbase_zh_CN.qm; do
  [ -f "$dir/$f" ] || fail "$f is not installed"
done
[ "$(find "$dir/Prj232Code" -type f | wc -l)" = "$(find "$stage/Prj232Code" -type f | wc -l)" ] ||
  fail "Prj232Code is not installed whole"
scripts/check-windows-resources.sh "$version" "$dir/ccu-config.exe" "$dir/ccu-cli.exe" | grep -v 'icon file'

# The programs at work, started from a folder of the user's as a shortcut or a console would.
docs="$work/documents"
mkdir -p "$docs"
run() { (cd "$docs" && wine "$dir/$1" "${@:2}" </dev/null); }
[ "$(run ccu-cli.exe --version | tr -d '\r')" = "ccu-cli $version" ] || fail "ccu-cli.exe --version"
run ccu-cli.exe --sim read sim-read.ini >/dev/null || fail "ccu-cli.exe --sim read"
grep -q '^\[McuData\]' "$docs/sim-read.ini" || fail "ccu-cli.exe --sim read wrote no image"
ok "installed ccu-cli.exe --version, --sim read"
run ccu-config.exe --lang zh --sim-in-process --screenshot shot.png || fail "ccu-config.exe --sim-in-process --screenshot"
head -c 8 "$docs/shot.png" | od -An -tx1 | grep -q '89 50 4e 47' || fail "the screenshot is no PNG"
mv "$docs/shot.png" "$work/ccu-config-msi-wine.png"
ok "installed ccu-config.exe --sim-in-process --screenshot"
grep -q '^Caption=Room 101' "$user_data/Config.ini" || fail "the window did not use %LOCALAPPDATA%\\ccu-config\\Config.ini"
[ ! -e "$dir/Config.ini" ] || fail "Config.ini written into the program's folder"
ok "the window's Config.ini is the user's in %LOCALAPPDATA%\\ccu-config, none in the program's folder"

# The window reads a unit through a COM port: Wine's COM33 is a link to ccu-sim's pseudo-terminal.
[ -x build/ccu-sim ] || { cmake -S . -B build >/dev/null && cmake --build build --target ccu-sim >/dev/null; }
coproc SIM { exec build/ccu-sim; }
sim_pid=$SIM_PID
read -r -t 10 pty <&"${SIM[0]}"
ln -sfn "$pty" "$WINEPREFIX/dosdevices/com33"
run ccu-cli.exe --port COM33 download sim-read.ini >/dev/null || fail "ccu-cli.exe --port COM33 download"
run ccu-config.exe --lang zh --port COM33 --click Button2 --click Button6 --screenshot-after-ms 6000 \
  --screenshot com-read.png || fail "ccu-config.exe --port COM33: open, read"
mv "$docs/com-read.png" "$work/ccu-config-msi-wine-com-read.png"
cmp -s <(mcu_data "$docs/sim-read.ini") <(mcu_data "$user_data/Config.ini") ||
  fail "the window's read through COM33 is not in %LOCALAPPDATA%\\ccu-config\\Config.ini"
backups=("$user_data"/backups/*.ini)
[ "${#backups[@]}" = 2 ] || fail "the read left no backup in %LOCALAPPDATA%\\ccu-config\\backups"
[ ! -e "$dir/backups" ] || fail "backups written into the program's folder"
ok "installed ccu-config.exe read the unit on COM33 (ccu-sim on $pty) into the user's Config.ini and backups"
kill "$sim_pid" 2>/dev/null || true
sim_pid=""

data_before="$(data)"
msiexec /x "$msi" /qn || fail "msiexec /x /qn (exit $?)"
left="$(find "${folders[@]}" -type f 2>/dev/null || true)"
[ -z "$left" ] || fail "program files left after the uninstall: $left"
[ ! -e "$user_menu/$shortcut" ] || fail "the Start-menu entry is left after the uninstall"
[ -z "$(entries)" ] || fail "the uninstall entry is left: $(entries)"
[ "$(data)" = "$data_before" ] ||
  fail "the uninstall changed the user's Config.ini or backups"
ok "silent uninstall: no program file, no Start-menu or uninstall entry; Config.ini and the ${#backups[@]} backups kept as they were"

# --- for every user -------------------------------------------------------------------------------

# Windows puts the entry into every user's menu then; Wine's installer into the installing user's.
msiexec /i "$msi" /qn ALLUSERS=1 || fail "msiexec /i /qn ALLUSERS=1 (exit $?)"
[ -f "$common_menu/$shortcut" ] || [ -f "$user_menu/$shortcut" ] || fail "ALLUSERS=1 made no Start-menu entry"
dir="$(install_folder)"
[ "$(run ccu-cli.exe --version | tr -d '\r')" = "ccu-cli $version" ] || fail "ccu-cli.exe --version (ALLUSERS=1)"
[ "$(entries | cut -d'|' -f1,2)" = "$name|$version" ] || fail "the uninstall entry is $(entries)"
msiexec /x "$msi" /qn || fail "msiexec /x /qn after ALLUSERS=1 (exit $?)"
left="$(find "${folders[@]}" -type f 2>/dev/null || true)"
[ -z "$left" ] && [ ! -e "$common_menu/$shortcut" ] && [ ! -e "$user_menu/$shortcut" ] && [ -z "$(entries)" ] ||
  fail "the uninstall of the install for every user left: $left $(entries)"
ok "ALLUSERS=1: installed with its Start-menu entry, the programs run, the uninstall leaves nothing"
echo "Screenshots: $work/ccu-config-msi-wine.png $work/ccu-config-msi-wine-com-read.png"
