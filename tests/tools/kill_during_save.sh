#!/usr/bin/env bash
# Kills a program that saves a large file over and over, at a random moment, and starts the check
# a fresh start makes: the file must hold one whole save. Exits non-zero at the first try that
# finds anything else.
#   kill_during_save.sh MODE TRIES BYTES FOLDER PROGRAM [EMULATOR ...]
# MODE: save (the settings writer) or export (the image export). The folder is made afresh.
set -euo pipefail
# Wine takes the command line in the locale's encoding; the export's file name is Chinese.
export LC_ALL=C.UTF-8
mode="$1" tries="$2" bytes="$3" folder="$4" program="$5"
shift 5
emulator=("$@")
rm -rf "$folder"
mkdir -p "$folder"
file="$folder/Config.ini"
[ "$mode" = export ] && file="$folder/导出.ini"
run() { "${emulator[@]}" "$program" "$@"; }

for ((try = 1; try <= tries; try++)); do
  coproc LOOP { exec "${emulator[@]}" "$program" "$mode" "$file" "$bytes" 2>&1; }
  pid=$LOOP_PID
  # Once the file is there, any moment of the next saves.
  read -r -t 60 first <&"${LOOP[0]}" || { echo "try $try: no save within 60 s" >&2; kill -9 "$pid"; exit 1; }
  [[ "$first" == saved* ]] || { echo "try $try: $first" >&2; kill -9 "$pid"; exit 1; }
  sleep "0.$((RANDOM % 900 + 50))"
  kill -9 "$pid"
  wait "$pid" 2>/dev/null || true
  if ! result="$(run "check-$mode" "$file" "$bytes" | tr -d '\r')"; then
    echo "try $try: killed after \"$first\": $result" >&2
    ls -la "$folder" >&2
    exit 1
  fi
  echo "try $try: $result"
done
