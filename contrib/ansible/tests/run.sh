#!/usr/bin/env bash
# The Ansible module against simulated units on this machine: the playbook run twice changes the
# units the first time and nothing the second; check mode finds what was changed behind the
# playbook's back, with its diff, and writes nothing; a unit that cannot be reached fails the task
# with the cause. Needs ansible-playbook (Debian's ansible-core); exits 77 (skipped) without it.
#
#   contrib/ansible/tests/run.sh BUILD_DIR
set -euo pipefail
build="$(cd "${1:?usage: run.sh BUILD_DIR}" && pwd)"
here="$(cd "$(dirname "$0")/.." && pwd)"
command -v ansible-playbook >/dev/null || { echo "ansible-playbook missing: skipped"; exit 77; }
cli="$build/ccu-cli"
# The Python that Ansible runs on, which has its module_utils.
py="$(sed -n '1s/^#! *//p' "$(command -v ansible-playbook)")"
[ -x "${py%% *}" ] || py=python3

work="$(mktemp -d "${TMPDIR:-/tmp}/ccu-ansible.XXXXXX")"
sims=()
cleanup() {
  for pid in "${sims[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# A simulated unit on a pseudo-terminal; sets $port to its port.
start_sim() {
  local name="$1"
  shift
  "$build/ccu-sim" --no-pacing "$@" >"$work/$name.port" 2>"$work/$name.log" &
  sims+=("$!")
  for _ in $(seq 200); do
    # A whole line: the port's name is written at once, but may not have landed yet.
    if [ "$(wc -l <"$work/$name.port")" -ge 1 ]; then
      port="$(head -n 1 "$work/$name.port")"
      return 0
    fi
    sleep 0.05
  done
  fail "ccu-sim $name printed no port"
}

# The building's standard image: read from a unit that holds a pattern.
$py -c 'import sys; sys.stdout.buffer.write(bytes((i * 7 + i // 128) & 0xFF for i in range(8192)))' >"$work/pattern.bin"
start_sim source --memory "$work/pattern.bin"
"$cli" --port "$port" read "$work/standard.ini" >"$work/cli.log" 2>&1 || fail "reading the standard image: $(cat "$work/cli.log")"
start_sim unit1
port1="$port"
start_sim unit2
port2="$port"
"$cli" --port "$port2" read "$work/blank.ini" >"$work/cli.log" 2>&1 || fail "reading a blank unit: $(cat "$work/cli.log")"
mkdir -p "$work/backups"

cat >"$work/inventory.ini" <<INV
[units]
unit1 ccu_port=$port1
unit2 ccu_port=$port2
[broken]
gone ccu_port=$work/no-such-port
[all:vars]
ansible_connection=local
ansible_python_interpreter=$py
ccu_cli=$cli
ccu_image=$work/standard.ini
ccu_backup_dir=$work/backups
INV

# Runs the playbook; prints its output. Each host's last result is left in $work/tree/HOST (the
# tree callback: ansible-core has no JSON callback of its own).
play() {
  rm -rf "$work/tree"
  ANSIBLE_CONFIG="$here/ansible.cfg" ANSIBLE_LOCAL_TEMP="$work/tmp" ANSIBLE_REMOTE_TEMP="$work/remote" \
    ANSIBLE_HOME="$work/ansible" \
    ANSIBLE_CALLBACKS_ENABLED=tree ANSIBLE_CALLBACK_TREE_DIR="$work/tree" ANSIBLE_NOCOLOR=1 \
    ansible-playbook -i "$work/inventory.ini" "$here/tests/converge.yml" "$@"
}

# The number of changed tasks of each host from the recap, as "unit1=N unit2=N".
changed() {
  sed -n 's/^\([a-z0-9]*\) *: ok=[0-9]* *changed=\([0-9]*\).*/\1=\2/p' | sort | paste -sd ' '
}

echo "== the module's option table is ccu-cli's"
$py - "$here/plugins/modules/ccu_unit.py" "$cli" <<'PY' || fail "option tables differ"
import importlib, os, re, subprocess, sys
sys.path.insert(0, os.path.dirname(sys.argv[1]))
module = importlib.import_module("ccu_unit")
help_text = subprocess.run([sys.argv[2], "--lang", "en", "--help"], capture_output=True, text=True).stdout
listed = re.findall(r"^\s+(\w+) \((.+?)\): (1-9 minutes|0 or 1)$", help_text, re.M)
mine = [(n, c, "1-9 minutes" if r.start == 1 else "0 or 1") for n, c, r in module.OPTION_NAMES]
if listed != mine:
    print("ccu-cli:", listed, "\nmodule: ", mine)
    sys.exit(1)
PY

echo "== first run: both units change"
first="$(play --limit units 2>&1)" || fail "first run failed: $first"
[ "$(changed <<<"$first")" = "unit1=1 unit2=1" ] || fail "first run: $(changed <<<"$first")"
for p in "$port1" "$port2"; do
  "$cli" --port "$p" compare "$work/standard.ini" >/dev/null 2>&1 || fail "$p does not hold the image"
  opts="$("$cli" --port "$p" options)"
  grep -qx "CheckBoxBuzzer=1" <<<"$opts" && grep -qx "CloseSysDlyTime=3" <<<"$opts" && grep -qx "StoreVolume=1" <<<"$opts" ||
    fail "$p options: $opts"
done
[ -s "$work/backups/unit1.ini" ] || fail "no backup before the download"

echo "== second run: nothing changes"
second="$(play --limit units 2>&1)" || fail "second run failed: $second"
[ "$(changed <<<"$second")" = "unit1=0 unit2=0" ] || fail "second run: $(changed <<<"$second")"

echo "== check mode after changes behind the playbook's back"
"$cli" --port "$port1" options CheckBoxBuzzer=0 >/dev/null 2>&1 || fail "changing unit1"
"$cli" --port "$port2" download "$work/blank.ini" >/dev/null 2>&1 || fail "changing unit2"
check="$(play --limit units --check --diff 2>&1)" || fail "check run failed: $check"
[ "$(changed <<<"$check")" = "unit1=1 unit2=1" ] || fail "check run: $(changed <<<"$check")"
$py - "$work/tree" <<'PY' || fail "check mode's diff: $check"
import json, sys
one = json.load(open(sys.argv[1] + "/unit1"))
two = json.load(open(sys.argv[1] + "/unit2"))
assert one["written"] == ["options"], one
assert two["written"] == ["image"] and len(two["chunks"]) == 64, two
PY
# The diff as the user sees it: the option by its name, the image by its chunks.
grep -qx -- "-CheckBoxBuzzer=0" <<<"$check" && grep -qx -- "+CheckBoxBuzzer=1" <<<"$check" &&
  grep -q -- "^-image: chunks 0, 1, 2, .* differ from $work/standard.ini" <<<"$check" || fail "no diff shown: $check"
"$cli" --port "$port1" options | grep -qx "CheckBoxBuzzer=0" || fail "check mode wrote to unit1"
if "$cli" --port "$port2" compare "$work/standard.ini" >/dev/null 2>&1; then fail "check mode wrote to unit2"; fi

echo "== a unit that cannot be reached fails with the cause"
if broken="$(play --limit broken)"; then fail "the unreachable unit did not fail"; fi
grep -q "^gone .* failed=1 " <<<"$broken" || fail "no failure in the recap: $broken"
$py - "$work/no-such-port" "$work/tree/gone" <<'PY' || fail "the failure's message: $broken"
import json, sys
result = json.load(open(sys.argv[2]))
assert sys.argv[1] in result["msg"] and result.get("reason"), result
assert "No such file or directory" in result["msg"], result["msg"]
print("   ", result["msg"])
PY
echo "ansible: all good"
