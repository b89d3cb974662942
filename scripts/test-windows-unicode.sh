#!/usr/bin/env bash
# The Windows programs with Chinese names everywhere, under Wine: a fresh prefix whose user is
# 张老师 (so C:\users\张老师\...), the programs on that user's desktop in a folder named in Chinese,
# and every ccu-cli command on files and folders named in Chinese, through a console and a pipe;
# then the window killed at random moments while it saves a 15 MB Config.ini.
#   scripts/test-windows-unicode.sh APP_FOLDER WORK_FOLDER [CCU_SIM]
# APP_FOLDER holds ccu-config.exe, ccu-cli.exe and Prj232Code (the unpacked zip); WORK_FOLDER is
# made afresh; CCU_SIM (default build/ccu-sim) is the simulated unit on a pseudo-terminal.
set -euo pipefail
. "$(dirname "$0")/wine-layout.sh"
app_src="$(cd "$1" && pwd)"
work="$2"
sim="${3:-build/ccu-sim}"
rm -rf "$work"
mkdir -p "$work"
work="$(cd "$work" && pwd)"

# Wine names the profile folder after the Unix user, and takes command lines in the locale's
# encoding: both set here, for every run in this prefix.
export WINEPREFIX="$work/wine-prefix" WINEDEBUG=-all USER=张老师 LOGNAME=张老师 LANG=C.UTF-8
mkdir -p "$WINEPREFIX"
sim_pid=""
locked=""
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  [ -n "$locked" ] && { chattr -i "$locked" 2>/dev/null || true; chmod u+w "$locked" 2>/dev/null || true; }
  wineserver -k >/dev/null 2>&1 || true
}
trap cleanup EXIT
wineserver -p >/dev/null 2>&1
wine cmd /c exit </dev/null >/dev/null 2>&1 || true

profile="$WINEPREFIX/drive_c/users/张老师"
[ -d "$profile" ] || { echo "FAILED: no profile folder $profile" >&2; exit 1; }
# Wine links the profile's Desktop to the Linux user's home: a folder of this run's own instead, so
# that no run finds another's files and nothing lands in the home folder.
[ -L "$profile/Desktop" ] && rm "$profile/Desktop"
mkdir -p "$profile/Desktop"
app="$profile/Desktop/中控 配置"
app_win='C:\users\张老师\Desktop\中控 配置'
rm -rf "$app"
mkdir -p "$app/镜像 文件"
cp -r "$app_src"/. "$app/"

check() {  # what command...
  local what="$1"; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what (exit $?)" >&2; exit 1; fi
}
cli() { (cd "$app" && timeout 120 wine ccu-cli.exe --lang zh "$@" </dev/null 2>&1 | tr -d '\r'); }
quiet() { (cd "$app" && timeout 120 wine "$@" </dev/null >/dev/null 2>&1); }
says() {  # says TEXT command...: the command succeeds and prints TEXT
  local text="$1" out; shift
  out="$("$@")" || { echo "$out" >&2; return 1; }
  grep -qF -- "$text" <<<"$out" || { echo "$out" >&2; return 1; }
}
fails_saying() {  # fails_saying TEXT command...: the command fails and prints TEXT
  local text="$1" out; shift
  if out="$("$@")"; then echo "$out" >&2; return 1; fi
  grep -qF -- "$text" <<<"$out" || { echo "$out" >&2; return 1; }
}

echo "== ccu-cli.exe on files named in Chinese (profile $app_win)"
image="$app_win"'\镜像 文件\教室 101.ini'
check "read into $image" says "读取成功" cli --sim read "$image"
check "the image is there" test -s "$app/镜像 文件/教室 101.ini"
check "compare with it" says "与备份相同" cli --sim compare "$image"
check "download it (relative path)" says "下载成功" cli --sim download '镜像 文件\教室 101.ini'
printf '[Option]\r\nOpen=01 02 03\r\nClose=04 05\r\nVideo=06\r\nRgb=07\r\nBaudRate=9600\r\nParity=0\r\n' \
  >"$app/镜像 文件/投影机 代码.ini"
check "codes from 投影机 代码.ini" says "下载完毕" cli --sim codes '镜像 文件/投影机 代码.ini'
json="$(cli --json --sim read '镜像 文件\教室 102.ini')"
check "--json names the file in UTF-8" grep -qF '教室 102.ini' <<<"$json"
check "a reserved name is said as such" fails_saying "COM5.ini：这是 Windows 保留给设备的名称" cli --sim read COM5.ini
check "into a pipe, UTF-8 (a folder named in Chinese that is not there)" fails_saying "文件夹不存在：镜像" cli --sim read '镜像\x.ini'
# A console: Wine makes one on a terminal; script(1) gives it a pseudo-terminal.
check "into a console, readable Chinese" bash -c \
  "cd '$app' && timeout 120 script -qc \"wine ccu-cli.exe --lang zh --sim read '镜像 文件/控制台.ini'\" /dev/null </dev/null | grep -qF '读取成功'"
deep="镜像 文件"
for ((i = 0; i < 12; i++)); do deep="$deep/第 $i 层 很长的文件夹名称 deep folder"; done
mkdir -p "$app/$deep"
check "a path of $(printf '%s' "$app_win\\$deep" | wc -m) characters" says "读取成功" cli --sim read "$deep/深处.ini"
check "the deep file is there" test -s "$app/$deep/深处.ini"

echo "== ccu-cli.exe batch with a Chinese manifest, room and backup folder, through a COM port"
coproc SIM { exec "$sim"; }
sim_pid=$SIM_PID
read -r -t 10 pty <&"${SIM[0]}"
ln -sfn "$pty" "$WINEPREFIX/dosdevices/com33"
printf 'room,port,backup,download\r\n教室 101,COM33,备份 教室,镜像 文件\\教室 101.ini\r\n' >"$app/清单.csv"
check "batch 清单.csv" quiet ccu-cli.exe batch 清单.csv
check "the batch's backup is in 备份 教室" bash -c "ls '$app/备份 教室' | grep -q '_教室 101.ini$'"

echo "== ccu-config.exe from the Chinese desktop folder"
check "open the simulated unit and read it" quiet ccu-config.exe --lang zh --sim-in-process \
  --click Button2 --click Button6 --screenshot-after-ms 6000 --screenshot 读取.png
check "the read is in Config.ini beside the program" grep -q '^63=' "$app/Config.ini"
check "and in a backup beside it" bash -c "ls '$app/backups/' | grep -q '\.ini$'"
check "the screenshot" test -s "$app/读取.png"
cp "$app/读取.png" "$work/ccu-config-wine-chinese-profile.png"

# A folder the user cannot write (as a system-wide install's): Config.ini goes to the profile.
rm -f "$app/Config.ini"
chmod a-w "$app"
locked="$app"
if touch "$app/.probe" 2>/dev/null; then
  rm -f "$app/.probe"
  chattr +i "$app" 2>/dev/null || true
fi
if touch "$app/.probe" 2>/dev/null; then
  rm -f "$app/.probe"
  echo "skipped: no folder here that this user cannot write (root, and no chattr)"
else
  check "ccu-config.exe in a folder it cannot write: a read" quiet ccu-config.exe --lang zh --sim-in-process \
    --click Button2 --click Button6 --screenshot-after-ms 6000 --screenshot 'C:\users\张老师\只读.png'
  check "its Config.ini is in the profile's AppData" bash -c "find '$profile/AppData' -name Config.ini | grep -q ."
  check "and so is the read's backup" bash -c "find '$profile/AppData' -path '*backups*' -name '*.ini' | grep -q ."
fi
chattr -i "$app" 2>/dev/null || true
chmod u+w "$app"
locked=""

echo "== ccu-config.exe killed at random moments while its start saves a 15 MB Config.ini"
# Caption 0 makes the start write the title: one rewrite of the whole file. Every kill must leave
# the file whole, with the old caption or the new one.
python3 - "$work/pristine.ini" <<'PY'
import sys
with open(sys.argv[1], "wb") as f:
    f.write(b"[Opt]\r\nCaption=0\r\n[Pad]\r\n")
    line = b"=" + b"0123456789ABCDEF" * 8 + b"\r\n"
    n = 0
    while f.tell() < 15_000_000:
        f.write(b"P%d" % n + line)
        n += 1
    f.write(b"[End]\r\nLast=%d\r\n" % n)
PY
caption_of() { head -c 40 "$1" | LC_ALL=C sed -n 's/^Caption=\(.*\)\r$/\1/p' | iconv -f GBK -t UTF-8; }
whole() {  # whole FILE: the pad and its end are there, and the caption is the old or the new one
  [ -f "$1" ] && tail -c 40 "$1" | grep -q '^Last=' || return 1
  local caption
  caption="$(caption_of "$1")"
  [ "$caption" = 0 ] || [ "$caption" = 中控 ]
}
kills=0 inside=0
for ((try = 1; try <= 6; try++)); do
  cp "$work/pristine.ini" "$app/Config.ini"
  (cd "$app" && exec wine ccu-config.exe --lang zh --sim-in-process --screenshot-after-ms 4000 \
    --screenshot kill.png </dev/null >/dev/null 2>&1) &
  pid=$!
  if ((try % 2)); then
    # Inside the save: as soon as its temporary file is there (written, flushed, then moved).
    deadline=$((SECONDS + 20))
    while ((SECONDS < deadline)) && ! compgen -G "$app/.Config.ini.tmp-*" >/dev/null; do
      kill -0 "$pid" 2>/dev/null || break
    done
  else
    sleep "$((RANDOM % 2)).$((RANDOM % 10))"  # any moment of the start
  fi
  kill -9 "$pid" 2>/dev/null && kills=$((kills + 1))
  wait "$pid" 2>/dev/null || true
  check "try $try: Config.ini is whole after the kill (caption $(caption_of "$app/Config.ini"))" whole "$app/Config.ini"
  compgen -G "$app/.Config.ini.tmp-*" >/dev/null && inside=$((inside + 1))
  # The next start finds what the kill left and goes on from there.
  check "try $try: the next start" quiet ccu-config.exe --lang zh --sim-in-process --screenshot 'C:\users\张老师\next.png'
  check "try $try: and its Config.ini has the new caption" test "$(caption_of "$app/Config.ini")" = 中控
done
echo "killed $kills of 6 starts; $inside of them inside the save (its temporary file left)"
