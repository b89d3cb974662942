#!/usr/bin/python3
# -*- coding: utf-8 -*-
# Brings the classroom control unit on a host's port to a desired memory image, options and code
# set, through ccu-cli --json. Runs on the host the unit is wired to.
from __future__ import annotations

DOCUMENTATION = r"""
---
module: ccu_unit
short_description: Bring a classroom control unit to a desired image, options and code set
description:
  - Runs C(ccu-cli --json) on the host whose port the unit is wired to.
  - The memory image is compared with the unit first and downloaded (with a read-back) only where
    the unit differs; the options are read and only the differing ones written.
  - A code set cannot be read back from the unit, so it is sent whenever I(codes) is given, and
    that counts as a change.
  - In check mode the unit is read and compared, never written; C(changed) says it would be.
  - With C(--diff) the differing options and chunks are shown.
options:
  port:
    description: The unit's port as ccu-cli takes it (ttyUSB0, /dev/ttyS1, COM3, rfc2217://HOST:PORT, socket://HOST:PORT).
    type: str
    required: true
  image:
    description: A memory image file (written by C(ccu-cli read) or a Config.ini) the unit shall hold.
    type: path
  options:
    description:
      - Option names (the options dialog's control names or its Chinese captions) and their values,
        0 or 1 (or true/false), the delay CloseSysDlyTime 1 to 9 minutes.
    type: dict
  codes:
    description: A code-set file to send. Always sent, always a change.
    type: path
  backup:
    description: Before an image is downloaded, the unit's memory is read into this file.
    type: path
  verify:
    description: Read the unit back after a download and compare.
    type: bool
    default: true
  lang:
    description: The language of ccu-cli's words in messages.
    type: str
    choices: [en, zh]
    default: en
  cli:
    description: The ccu-cli program (ccu-cli.exe on Windows goes through the Windows command modules instead).
    type: str
    default: ccu-cli
  timeout:
    description: Seconds one ccu-cli run may take.
    type: int
    default: 300
"""

EXAMPLES = r"""
- name: Room A104 as the building's standard
  ccu_unit:
    port: /dev/ttyUSB0
    image: /srv/ccu/standard.ini
    options:
      CheckBoxBuzzer: 0
      投影机关机延时: 3
"""

RETURN = r"""
written:
  description: What was written to the unit (image, options, codes), in order; in check mode what would be.
  type: list
  returned: always
chunks:
  description: The image's chunks that differed from the unit.
  type: list
  returned: when image is given
options:
  description: The unit's fifteen options after the run (before it, in check mode).
  type: dict
  returned: when options are given
reason:
  description: Why ccu-cli failed, in the chosen language.
  type: str
  returned: on failure
hint:
  description: What usually mends the failure.
  type: str
  returned: on failure, when ccu-cli gives one
reason_kind:
  description: The kind of the failure, the same in every language.
  type: str
  returned: on failure, when ccu-cli gives one
"""

import json
import difflib
import os
import subprocess

from ansible.module_utils.basic import AnsibleModule

# The unit's option block as ccu-cli names it (control name, the dialog's caption, the values it
# takes); ccu-cli --help lists the same table, and the project's test holds the two together.
OPTION_NAMES = [
    ("CloseSysDlyTime", "投影机关机延时", range(1, 10)),
    ("CheckBoxScreenAutoDown", "系统开启时降幕", range(0, 2)),
    ("CheckBoxPrjAutoOpen", "投影机自动开机", range(0, 2)),
    ("CheckBoxPrjAutoClose", "投影机自动关机", range(0, 2)),
    ("CheckBoxComputerAutoOpen", "电脑自动开机", range(0, 2)),
    ("CheckBoxComputerAutoClose", "电脑自动关机", range(0, 2)),
    ("CheckBoxPrjAutoSwitch", "投影机自动切换", range(0, 2)),
    ("CheckBoxScreenWithPrjOpen", "幕布联动投影机开", range(0, 2)),
    ("CheckBoxScreenWithPrjClose", "幕布联动投影机关", range(0, 2)),
    ("StoreVolume", "开启音量记忆", range(0, 2)),
    ("CheckBoxBuzzer", "开启蜂鸣器", range(0, 2)),
    ("CheckBoxIoCheck", "开启IO检测关机", range(0, 2)),
    ("CheckBox1", "开启IO检测开机", range(0, 2)),
    ("CheckBox2", "投影机关发2次232代码", range(0, 2)),
    ("CheckBox3", "投影机关发2次红外代码", range(0, 2)),
]

# Keys of ccu-cli's documents that say why a run failed; passed on as they are.
CAUSE_KEYS = ("reason_kind", "reason", "hint", "port", "file", "chunk", "fault", "outcome", "operation")


class CliFailed(Exception):
    def __init__(self, document, stderr, status):
        super().__init__()
        self.document = document
        self.stderr = stderr
        self.status = status


def desired_options(module, given):
    """The options asked for, by their control names, values as numbers; fails on a wrong one."""
    wanted = {}
    for name, value in (given or {}).items():
        entry = next((o for o in OPTION_NAMES if str(name).lower() in (o[0].lower(), o[1].lower())), None)
        if entry is None:
            known = [o[0] for o in OPTION_NAMES] + [o[1] for o in OPTION_NAMES]
            near = difflib.get_close_matches(str(name), known, n=1, cutoff=0.6)
            module.fail_json(msg="unknown option %s%s" % (name, " (did you mean %s)" % near[0] if near else ""))
        if isinstance(value, bool):
            number = int(value)
        else:
            try:
                number = int(str(value).strip())
            except ValueError:
                number = None
        if number not in entry[2]:
            module.fail_json(msg="%s takes %s, not %s" % (entry[0], "1-9 minutes" if entry[2].start == 1 else "0 or 1", value))
        wanted[entry[0]] = number
    return wanted


def run_cli(module, args):
    """One ccu-cli run; its JSON document. Raises CliFailed when the unit did not do it."""
    p = module.params
    command = [p["cli"], "--json", "--lang", p["lang"], "--port", p["port"]] + args
    try:
        done = subprocess.run(command, capture_output=True, timeout=p["timeout"], check=False)
    except FileNotFoundError:
        module.fail_json(msg="%s is not installed on this host (or not on its PATH)" % p["cli"], cmd=command)
    except subprocess.TimeoutExpired:
        module.fail_json(msg="ccu-cli did not finish within %d s" % p["timeout"], cmd=command)
    stderr = done.stderr.decode("utf-8", "replace")
    try:
        document = json.loads(done.stdout.decode("utf-8"))
    except ValueError:
        document = {}
    return document, stderr, done.returncode


def explain(module, document, stderr, status, doing):
    """Fails the task with ccu-cli's cause: its reason and hint where it gives them, else its boxes."""
    notices = [n.get("text", "") for n in document.get("notices", []) if n.get("text")]
    said = [line[len("ccu-cli: "):].strip() if line.startswith("ccu-cli: ") else line.strip() for line in stderr.splitlines()]
    reason = document.get("reason") or "; ".join(notices) or document.get("message") or "; ".join(filter(None, said))
    result = {k: document[k] for k in CAUSE_KEYS if k in document}
    result.update(reason=reason, notices=document.get("notices", []), rc=status, stderr=stderr)
    msg = "%s on %s: %s" % (doing, module.params["port"], reason or "ccu-cli ended with status %d" % status)
    if document.get("hint"):
        msg += " (%s)" % document["hint"]
    elif len(said) > 1:
        # Without a hint in the document, what ccu-cli said on stderr: the box, the port, the system's
        # reason and the advice below it.
        msg += " (%s)" % "; ".join(line for line in said[1:] if line)
    module.fail_json(msg=msg, **result)


def must(module, args, doing):
    document, stderr, status = run_cli(module, args)
    if status != 0 or not document.get("ok", False):
        explain(module, document, stderr, status, doing)
    return document


def main():
    module = AnsibleModule(
        argument_spec=dict(
            port=dict(type="str", required=True),
            image=dict(type="path"),
            options=dict(type="dict"),
            codes=dict(type="path"),
            backup=dict(type="path"),
            verify=dict(type="bool", default=True),
            lang=dict(type="str", default="en", choices=["en", "zh"]),
            cli=dict(type="str", default="ccu-cli"),
            timeout=dict(type="int", default=300),
        ),
        supports_check_mode=True,
    )
    p = module.params
    wanted = desired_options(module, p["options"])
    for key in ("image", "codes"):
        if p[key] and not os.path.isfile(p[key]):
            module.fail_json(msg="%s %s: no such file on this host" % (key, p[key]))

    written = []
    result = {}
    before, after = [], []

    if p["image"]:
        document, stderr, status = run_cli(module, ["compare", p["image"]])
        if document.get("outcome") not in ("done", "differs"):
            explain(module, document, stderr, status, "compare")
        chunks = document.get("chunks", []) if document.get("outcome") == "differs" else []
        result["chunks"] = chunks
        if chunks:
            before.append("image: chunks %s differ from %s" % (", ".join(str(c) for c in chunks), p["image"]))
            after.append("image: %s" % p["image"])
            written.append("image")
            if not module.check_mode:
                if p["backup"]:
                    must(module, ["read", p["backup"]], "backup")
                must(module, ["download", p["image"]] + ([] if p["verify"] else ["--no-verify"]), "download")

    if wanted:
        current = must(module, ["options"], "options read").get("options", {})
        differing = {name: value for name, value in wanted.items() if current.get(name) != value}
        for name in sorted(differing):
            before.append("%s=%s" % (name, current.get(name)))
            after.append("%s=%s" % (name, differing[name]))
        result["options"] = dict(current)
        if differing:
            written.append("options")
            if not module.check_mode:
                pairs = ["%s=%d" % (name, value) for name, value in differing.items()]
                written_doc = must(module, ["options"] + pairs, "options write")
                result["options"] = written_doc.get("options", dict(current, **differing))

    if p["codes"]:
        # The unit cannot tell which codes it holds: asked for is sent.
        written.append("codes")
        before.append("codes: (the unit cannot report them)")
        after.append("codes: %s" % p["codes"])
        if not module.check_mode:
            must(module, ["codes", p["codes"]], "codes")

    result.update(changed=bool(written), written=written)
    if module._diff and written:
        result["diff"] = dict(before="\n".join(before) + "\n", after="\n".join(after) + "\n",
                              before_header="unit on %s" % p["port"], after_header="desired")
    module.exit_json(**result)


if __name__ == "__main__":
    main()
