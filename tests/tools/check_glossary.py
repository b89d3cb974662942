#!/usr/bin/env python3
"""Checks the English texts against translations/glossary.tsv: no name of its "avoid" column is
used, and every name of its English column is used somewhere; and the English catalogue holds no
Chinese.

  check_glossary.py GLOSSARY TS [--source FILE ...] [--program 'COMMAND ...' ...]

TS is the English catalogue; a source is a C++ file whose string literals without Chinese are
English texts (the boxes' and ccu-cli's); a program is run with LC_ALL=C.UTF-8 and its output read.
"""
import argparse
import os
import re
import shlex
import subprocess
import sys
import xml.etree.ElementTree as ET

CJK = re.compile("[\u3000-\u9fff\uff00-\uffef]")
LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')


def glossary_rows(path):
    rows = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            cells = line.split("\t")
            if len(cells) != 4:
                sys.exit(f"{path}:{number}: four cells separated by tabs, not {len(cells)}")
            chinese, english, avoid, _ = cells
            patterns = [re.compile(p.strip(), re.IGNORECASE) for p in avoid.split(" ; ") if p.strip()]
            rows.append((chinese, english, patterns))
    return rows


def catalogue_texts(path):
    texts = []
    for message in ET.parse(path).getroot().iter("message"):
        translation = message.find("translation")
        forms = [f.text or "" for f in translation.findall("numerusform")] or [translation.text or ""]
        texts += [(path, form.replace("&", "")) for form in forms]
    return texts


def source_texts(path):
    with open(path, encoding="utf-8") as f:
        code = f.read()
    # Comments say nothing to the user.
    code = re.sub(r"//[^\n]*", "", code)
    # Nor do the names of the headers a file includes.
    code = re.sub(r"^\s*#\s*include[^\n]*", "", code, flags=re.M)
    texts = []
    for literal in LITERAL.findall(code):
        text = literal.replace("\\n", "\n").replace('\\"', '"').replace("\\\\", "\\")
        if text.strip() and not CJK.search(text):
            texts.append((path, text))
    # Raw strings (ccu-cli's help) line by line, the Chinese lines left out.
    for raw in re.findall(r'R"\w*\((.*?)\)\w*"', code, re.S):
        texts += [(path, line) for line in raw.splitlines() if line.strip() and not CJK.search(line)]
    return texts


def program_texts(command):
    env = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8", LANGUAGE="", QT_QPA_PLATFORM="offscreen")
    out = subprocess.run(shlex.split(command), capture_output=True, text=True, env=env, check=False)
    if not out.stdout.strip():
        sys.exit(f"{command}: printed nothing ({out.returncode}): {out.stderr.strip()}")
    return [(command, line) for line in out.stdout.splitlines() if line.strip() and not CJK.search(line)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("glossary")
    parser.add_argument("ts")
    parser.add_argument("--source", action="append", default=[])
    parser.add_argument("--program", action="append", default=[])
    args = parser.parse_args()

    rows = glossary_rows(args.glossary)
    texts = catalogue_texts(args.ts)
    for path in args.source:
        texts += source_texts(path)
    for command in args.program:
        texts += program_texts(command)

    faults = []
    # The English catalogue has no Chinese but the language item, named in both languages.
    for where, text in catalogue_texts(args.ts):
        if CJK.search(text) and text not in ("语言 / Language",):
            faults.append(f"{where}: \"{text}\" is not English")
    for chinese, english, patterns in rows:
        if not any(english.lower() in text.lower() for _, text in texts):
            faults.append(f"{english} ({chinese}): the glossary's name is used nowhere")
        for pattern in patterns:
            for where, text in texts:
                if pattern.search(text.strip()):
                    faults.append(f"{where}: \"{text.strip()}\" says /{pattern.pattern}/ for {english} ({chinese})")
    for fault in faults:
        print(fault)
    print(f"{len(rows)} glossary rows checked against {len(texts)} English texts: {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
