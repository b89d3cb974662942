#!/usr/bin/env python3
"""Fails when a program's --help under --lang zh speaks English: a line with an English word of
running text outside the names it must keep (options, commands, FILE and NAME, keys, paths).

  check_help_language.py PROGRAM [ARGUMENT ...]   (run as PROGRAM ARGUMENT ... --lang zh --help)
"""
import os
import re
import subprocess
import sys

# Words of English prose; none of them is an option, a command, a key or a placeholder.
PROSE = re.compile(r"(?<![-\w./:=,])(the|a|an|of|to|and|is|are|in|on|with|from|when|not|be|it|its|this|"
                   r"that|shows?|prints?|serves?|gives?)(?![-\w./:=,])", re.IGNORECASE)
CJK = re.compile("[\u3000-\u9fff\uff00-\uffef]")


def main():
    command = sys.argv[1:] + ["--lang", "zh", "--help"]
    # The system speaks English: the option alone chooses Chinese.
    env = dict(os.environ, LC_ALL="en_US.UTF-8", LANG="en_US.UTF-8", LANGUAGE="en", QT_QPA_PLATFORM="offscreen")
    out = subprocess.run(command, capture_output=True, text=True, env=env, check=False)
    if out.returncode != 0 or not out.stdout.strip():
        sys.exit(f"{' '.join(command)}: exit {out.returncode}: {out.stderr.strip()}")
    lines = out.stdout.splitlines()
    faults = [f"  {line}" for line in lines if PROSE.search(line)]
    if not any(CJK.search(line) for line in lines):
        faults.append("  (no Chinese at all)")
    if faults:
        print(f"{' '.join(command)} speaks English in:")
        print("\n".join(faults))
        return 1
    print(f"{' '.join(command)}: {len(lines)} lines, all Chinese but the names they keep")
    return 0


if __name__ == "__main__":
    sys.exit(main())
