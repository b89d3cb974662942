#!/usr/bin/env python3
"""Compares the sample library (Prj232Code/<maker>/<model>.ini) with the table of projector codes
gathered from the makers' public documents (tests/data/projector-codes.md).

Every row of the table is listed below with the files it backs and, for each code, how its bytes
follow from the row: the command as the document prints it, converted byte for byte with the
terminator it names, and compared with the hex the table gives; or the table's own hex; or empty,
with the words of the table that say the code was not seen. A file no row backs fails unless it is
listed as an older sample, and then it must agree with the row of its family.

Usage: check_sample_library.py FACTS.md LIBRARY_DIR
"""
import os
import re
import sys

CODE_KEYS = ("Open", "Close", "Video", "Rgb")
COLUMNS = {"Open": 3, "Close": 4, "Video": 5, "Rgb": 6}
CANONICAL = re.compile(r"[0-9A-F]{2}( [0-9A-F]{2})*")


class Code:
    """A code as the row gives it. text: the command as printed (backticked in the cell), or None
    for a frame printed only as hex. term: "CR", "" (none) or "STXETX". hex_index: which hex run of
    the cell it must equal, or None when the cell prints no hex for it. subs: placeholder -> value
    (projector ids), each value backed by words of the row."""

    def __init__(self, text, term="", hex_index=0, subs=None):
        self.text, self.term, self.hex_index, self.subs = text, term, hex_index, subs or {}


class Empty:
    """A code the row does not give; reason: words of the row that say so."""

    def __init__(self, reason):
        self.reason = reason


class Link:
    """baud / parity digit expected in the file (None: the key must be absent); reason: words of the
    link cell that back an absent key."""

    def __init__(self, baud, parity, reason=None):
        self.baud, self.parity, self.reason = baud, parity, reason


NOT_SEEN_LINK = Link(None, None, "not seen")


def CR(text, hex_index=0, **subs):
    return Code(text, "CR", hex_index, subs)


def RAW(text, hex_index=0):
    return Code(text, "", hex_index)


def STX(text, hex_index=0):
    return Code(text, "STXETX", hex_index)


def HEX(hex_index=0):
    return Code(None, "", hex_index)


# (maker, start of the model cell) -> list of (files, link, codes, index of the source address in
# the source cell that the file's first comment must name). An empty list: no file, and why.
ROWS = {
    ("Epson", "EMP-54 / EMP-74"): [
        (["EMP-54", "EMP-74"], Link("9600", "0"),
         dict(Open=CR("PWR ON"), Close=CR("PWR OFF"), Video=CR("SOURCE 41"), Rgb=CR("SOURCE 11")), 0)],
    ("Epson", "EB-440W"): [
        (["EB-440W"], Link("9600", "0"),
         dict(Open=CR("PWR ON", None), Close=CR("PWR OFF", None), Video=CR("SOURCE 41", None),
              Rgb=CR("SOURCE 11", None)), 0)],
    ("Epson", "EB-W6 / EB-S6"): [
        (["EB-W6", "EB-S6"], Link(None, None, "not seen for this model"),
         dict(Open=CR("PWR ON", None), Close=CR("PWR OFF", None), Video=CR("SOURCE 41", None),
              Rgb=CR("SOURCE 11", None)), 0)],
    ("BenQ", "MX805ST"): [
        (["MX805ST"], Link("115200", "0"),
         dict(Open=RAW("*pow=on#"), Close=RAW("*pow=off#"), Video=RAW("*sour=vid#"), Rgb=RAW("*sour=RGB#")), 0)],
    ("BenQ", "MX854UST, LW500"): [
        (["MX854UST"], Link(None, "0", "baud must match the OSD setting"),
         dict(Open=RAW("<CR>*pow=on#<CR>"), Close=RAW("<CR>*pow=off#<CR>"), Video=RAW("<CR>*sour=vid#<CR>"),
              Rgb=RAW("<CR>*sour=RGB#<CR>")), 0),
        (["LW500"], Link(None, "0", "baud must match the OSD setting"),
         dict(Open=RAW("<CR>*pow=on#<CR>"), Close=RAW("<CR>*pow=off#<CR>"), Video=Empty("LW500: No"),
              Rgb=Empty("LW500: No")), 1)],
    ("BenQ", "MX613ST"): "commands are in the manual's Appendix 2, not seen",
    ("BenQ", "W6000"): [
        (["W6000"], NOT_SEEN_LINK,
         dict(Open=RAW("X001X"), Close=RAW("X002X"), Video=RAW("X131X"), Rgb=RAW("X133X")), 0)],
    ("Optoma", "EX785"): [
        (["EX785"], Link("9600", "0"),
         dict(Open=CR("~XX00 1", XX="00"), Close=CR("~XX00 0", XX="00"), Video=CR("~XX12 10", XX="00"),
              Rgb=CR("~XX12 5", XX="00")), 0)],
    ("Optoma", "HD50 / HD66"): [
        # The cell prints the text without CR and the hex with 0D; the printed hex is what counts.
        (["HD66"], Link("9600", "0"),
         dict(Open=CR("~XX00 1", XX="00"), Close=CR("~XX00 0", XX="00"), Video=Empty("HD50: `~XX12 10`"),
              Rgb=Empty("HD50: `~XX12 5`")), 0),
        (["HD50"], Link(None, None, "HD50: not seen"),
         dict(Open=CR("~XX00 1", XX="00"), Close=CR("~XX00 0", XX="00"), Video=CR("~XX12 10", XX="00"),
              Rgb=CR("~XX12 5", XX="00")), 1)],
    ("Optoma", "HD72 / HD73"): [
        (["HD72", "HD73"], Link("115200", "0"),
         dict(Open=CR("OKOKOKOKOK"), Close=CR("* 0 IR 002"), Video=CR("* 0 IR 018"), Rgb=Empty("not in the list")), 0)],
    ("ViewSonic", "LS625W"): [
        (["LS625W"], Link("19200", "0"),
         dict(Open=HEX(), Close=HEX(), Video=Empty("(PJD5111)"), Rgb=Empty("(PJD5111)")), 0),
        (["PJD5111"], Link("19200", "0"),
         dict(Open=Empty("(LS625W)"), Close=Empty("(LS625W)"), Video=HEX(), Rgb=HEX()), 1)],
    ("NEC", "P474W"): [
        (["P474W", "P474U", "P554W", "P554U"], Link("38400", "0"),
         dict(Open=HEX(), Close=HEX(), Video=HEX(), Rgb=HEX()), 0)],
    ("NEC", "VT695"): [
        (["VT695"], NOT_SEEN_LINK,
         dict(Open=Empty("not seen on page"), Close=HEX(), Video=Empty("terminal numbers not seen"),
              Rgb=Empty("terminal numbers not seen")), 0)],
    ("Panasonic", "PT-LB series"): [
        (["PT-LB10NTU", "PT-LB80NTU", "PT-LB51S", "PT-LB75NT", "PT-F100NT", "PT-F100"], Link("9600", "0"),
         dict(Open=STX("STX PON ETX"), Close=STX("STX POF ETX"), Video=STX("STX IIS:VID ETX"),
              Rgb=STX("STX IIS:RG1 ETX")), 0)],
    ("Panasonic", "PT-D10000"): [
        (["PT-D10000", "PT-DW10000"], NOT_SEEN_LINK,
         dict(Open=STX("STX ADZZ;PON ETX"), Close=HEX(), Video=Empty("not seen"), Rgb=Empty("not seen")), 0)],
    ("Sony", "VPL data projectors"): [
        (["VPL-HW"], Link("38400", "2"), dict(Open=HEX(), Close=HEX(), Video=Empty("not seen"), Rgb=HEX()), 0)],
    ("Hitachi", "CP-X253"): [
        (["CP-X253"], Link("19200", "0"), dict(Open=HEX(), Close=HEX(), Video=HEX(), Rgb=HEX()), 0)],
    ("Casio", "XJ-M140"): [
        (["XJ-M140", "XJ-M145", "XJ-M150", "XJ-M155", "XJ-M240", "XJ-M245", "XJ-M250", "XJ-M255"],
         Link("19200", "0"), dict(Open=RAW("(PWR1)"), Close=RAW("(PWR0)"), Video=RAW("(SRC2)"), Rgb=RAW("(SRC0)")), 0)],
    ("Vivitek", "D512-3D"): [
        (["D512-3D"], Link("9600", "0"), dict(Open=CR("~PN"), Close=CR("~PF"), Video=CR("~SV"), Rgb=CR("~SR")), 0)],
    ("Vivitek", "D965"): [
        (["D965", "D5110W", "D858WTPB", "D967"], Link("9600", "0"),
         dict(Open=CR("VXXS0001", XX="99"), Close=CR("VXXS0002", XX="99"), Video=Empty("set-source command not seen"),
              Rgb=Empty("set-source command not seen")), 0)],
    ("InFocus", "IN3144"): [
        (["IN3144", "IN3146", "IN3148HD"], Link("19200", "0"),
         dict(Open=RAW("(PWR1)"), Close=RAW("(PWR0)"), Video=RAW("(SRC11)"), Rgb=RAW("(SRC0)")), 0)],
    ("InFocus", "LP740"): [
        (["LP740"], Link("19200", "0"),
         dict(Open=RAW("(PWR1)", None), Close=RAW("(PWR0)", None), Video=RAW("(SRC1)", None),
              Rgb=RAW("(SRC0)", None)), 0)],
    ("InFocus", "LightPro P161"): [
        (["LightPro P161"], NOT_SEEN_LINK, dict(Open=CR("C00"), Close=CR("C01"), Video=CR("C07"), Rgb=CR("C05")), 0)],
    ("Canon", "LV-WX300UST"): [
        (["LV-WX300UST", "LV-WX300USTi"], Link("9600", "0"),
         dict(Open=CR("~PN"), Close=CR("~PF"), Video=CR("~SV"), Rgb=CR("~SR")), 0)],
    ("Canon", "LV-7255"): [
        (["LV-7255", "LV-7250", "LV-X6", "LV-7245", "LV-7240", "LV-X5"], Link("19200", "0"),
         dict(Open=HEX(), Close=HEX(), Video=HEX(), Rgb=Empty("value depends on model")), 0)],
    ("Canon", "LV-S4"): [
        (["LV-S4"], Link(None, None, "not seen for LV-S4"),
         dict(Open=CR("C00"), Close=CR("C01"), Video=CR("C07"), Rgb=CR("C05")), 0)],
    ("LG", "BX220-JD"): [
        (["BX220-JD"], NOT_SEEN_LINK,
         dict(Open=CR("ka␣<SetID>␣01", **{"<SetID>": "01"}), Close=CR("ka␣<SetID>␣00", **{"<SetID>": "01"}),
              Video=CR("xb␣<SetID>␣20", **{"<SetID>": "01"}), Rgb=CR("xb␣<SetID>␣60", **{"<SetID>": "01"})), 0)],
    ("LG", "BX286"): [
        (["BX286"], Link("9600", "0"),
         dict(Open=HEX(), Close=HEX(), Video=Empty("not readable"), Rgb=CR("~XX12 5", XX="00")), 0)],
    ("Sharp", "PG-M15X"): [
        (["PG-M15X"], Link("9600", "0"),
         dict(Open=CR("POWR␣␣␣1"), Close=CR("POWR␣␣␣0"), Video=CR("IVED␣␣␣2"), Rgb=CR("IRGB␣␣␣2")), 0)],
    ("Sharp", "PG-A10X"): [
        (["PG-A10X"], Link("9600", "0"),
         dict(Open=CR("POWR␣␣␣1", None), Close=CR("POWR␣␣␣0", None), Video=Empty("which one is composite is not seen"),
              Rgb=CR("IRGB␣␣␣1", None)), 0)],
    ("Ricoh", "PJ WX3231N"): [
        (["PJ WX3231N", "PJ X3241N", "PJ X3131", "PJ WX3131"], Link("9600", "0"),
         dict(Open=STX("STX PON ETX"), Close=STX("STX POF ETX"), Video=Empty("not on the pages seen"),
              Rgb=Empty("not on the pages seen")), 0)],
    ("Ricoh", "PJ WXL4540"): [
        (["PJ WXL4540", "PJ XL4540"], NOT_SEEN_LINK,
         dict(Open=CR("#PON"), Close=CR("#POF"), Video=Empty("misaligned"), Rgb=CR("#INP:3")), 0)],
    ("Mitsubishi", "LVP-X300U"): [
        (["LVP-X300U"], Link("9600", "0"),
         dict(Open=CR("00!"), Close=CR('00"'), Video=CR("00_v1"), Rgb=CR("00_r1")), 0)],
    ("Mitsubishi", "SE1U"): [
        (["SE1U"], Link("9600", "0"),
         dict(Open=STX("STX PON ETX"), Close=STX("STX POF ETX"), Video=STX("STX IN3 ETX"), Rgb=STX("STX IN1 ETX")), 0)],
    ("Dell", "1201MP"): [
        (["1201MP"], Link("19200", "0"), dict(Open=HEX(), Close=HEX(), Video=HEX(), Rgb=HEX()), 0)],
    ("Sanyo", "PLC-XF1000"): [
        (["PLC-XF1000", "PDG-DET100L"], Link("19200", "0"),
         dict(Open=CR("C00"), Close=CR("C01"), Video=Empty("which input is video is not stated"), Rgb=CR("C05")), 0)],
    ("Christie", "LX series"): [
        (["LX380", "LX450", "LX500", "LX700", "LX900", "LX1000", "LX1200", "LW600"], Link("19200", "0"),
         dict(Open=CR("C00"), Close=CR("C01"), Video=Empty("mapping not seen"), Rgb=Empty("mapping not seen")), 0)],
    ("Christie", "Boxer 4K"): [
        (["Boxer 4K"], NOT_SEEN_LINK,
         dict(Open=RAW("(PWR 1)"), Close=RAW("(PWR 0)"), Video=Empty("not seen"), Rgb=Empty("not seen")), 0)],
    ("Boxlight", "Pro6500DP"): "not on the page seen",
    ("Boxlight", "Seattle WX25NU"): [
        (["Seattle WX25NU"], NOT_SEEN_LINK,
         dict(Open=HEX(), Close=HEX(), Video=Empty("not seen"), Rgb=Empty("not seen")), 0)],
    ("Promethean", "UST-P1"): [
        (["UST-P1", "PRM-45"], Link("9600", "0"), dict(Open=CR("~PN"), Close=CR("~PF"), Video=CR("~SV"), Rgb=CR("~SR")), 0)],
    ("Acer", "P1500 / S1200"): [
        (["P1500", "S1200"], NOT_SEEN_LINK,
         dict(Open=CR("OKOKOKOKOK"), Close=CR("* 0 IR 002"), Video=CR("* 0 IR 019"), Rgb=CR("* 0 IR 015")), 0)],
    ("Barco", "BarcoReality SIM6"): "not seen",
}

# Older samples no row backs: each must hold its family row's codes where it gives one.
OLDER = {
    ("Mitsubishi", "LVP-X120A"): (("Mitsubishi", "LVP-X300U"), ("Open", "Close", "Rgb")),
}

failures = []


def fail(where, what):
    failures.append(f"{where}: {what}")


def hex_runs(cell):
    """The hex byte runs printed in a cell, in order: backticked runs of two-digit bytes, in either
    the '02 50' or the '02h 50h' form."""
    runs = []
    for span in re.findall(r"`([^`]*)`", cell):
        s = span.strip()
        if re.fullmatch(r"[0-9A-F]{2}( [0-9A-F]{2})*", s):
            runs.append(s)
        elif re.fullmatch(r"[0-9A-F]{2}h( [0-9A-F]{2}h)*", s):
            runs.append(s.replace("h", ""))
    return runs


def convert(code):
    text = code.text
    for key, value in code.subs.items():
        text = text.replace(key, value)
    text = text.replace("␣", " ").replace("<CR>", "\r")
    if code.term == "STXETX":
        if not (text.startswith("STX ") and text.endswith(" ETX")):
            return None
        text = "\x02" + text[4:-4] + "\x03"
    elif code.term == "CR":
        text += "\r"
    data = text.encode("ascii")
    return " ".join(f"{b:02X}" for b in data)


def expected_code(where, row_text, cell, code):
    """The code's bytes as the row gives them, after checking the row agrees with itself."""
    runs = hex_runs(cell)
    printed = None
    if code.hex_index is not None:
        if code.hex_index >= len(runs):
            fail(where, f"the cell prints no hex run #{code.hex_index}: {cell.strip()}")
            return None
        printed = runs[code.hex_index]
    if code.text is None:
        return printed
    if f"`{code.text}`" not in cell:
        fail(where, f"the cell does not print `{code.text}`")
        return None
    if code.subs and printed is None:
        # A projector id put into the text needs the table's printed bytes to back it.
        fail(where, f"no printed hex backs {code.subs} in `{code.text}`")
    derived = convert(code)
    if derived is None:
        fail(where, f"`{code.text}` is not an STX ... ETX frame")
        return None
    if printed is not None and printed != derived:
        fail(where, f"the table's hex {printed} is not `{code.text}` {code.term}: {derived}")
    return derived


def checksum_fault(code):
    """The frame's own check byte, where its protocol defines one, recomputed."""
    b = [int(x, 16) for x in code.split()]
    if len(b) >= 6 and b[0] == 0x02 and b[2] == 0 and b[3] == 0 and len(b) == 6 + b[4]:
        if sum(b[:-1]) & 0xFF != b[-1]:  # NEC-style: low byte of the sum of the preceding bytes
            return f"sum checksum {sum(b[:-1]) & 0xFF:02X}"
    if len(b) >= 4 and b[0] == 0x06 and b[1] == 0x14:
        if sum(b[1:-1]) & 0xFF != b[-1]:  # ViewSonic: sum of bytes 2 to n-1
            return f"sum checksum {sum(b[1:-1]) & 0xFF:02X}"
    if len(b) == 8 and b[0] == 0xA9 and b[-1] == 0x9A:
        check = 0
        for x in b[1:6]:
            check |= x
        if check != b[6]:  # Sony: OR of item and data bytes
            return f"OR checksum {check:02X}"
    return None


def read_model(path):
    raw = open(path, "rb").read()
    text = raw.decode("gbk")
    return raw, text


def parse_ini(where, raw, text):
    if b"\n" in raw.replace(b"\r\n", b""):
        fail(where, "a line does not end in CR LF")
    lines = text.split("\r\n")
    if lines and lines[-1] == "":
        lines.pop()
    comments, values, section = [], {}, None
    for line in lines:
        if line.startswith(";"):
            comments.append(line)
            if section is not None:
                fail(where, "a comment inside the section")
        elif line.startswith("["):
            if section is not None or line != "[Option]":
                fail(where, f"unexpected section line {line!r}")
            section = line
        elif "=" in line and section:
            key, value = line.split("=", 1)
            if key in values:
                fail(where, f"{key} is given twice")
            if key not in CODE_KEYS + ("BaudRate", "Parity"):
                fail(where, f"unknown key {key}")
            if value != value.strip():
                fail(where, f"{key} has spaces around its value")
            values[key] = value
        else:
            fail(where, f"unexpected line {line!r}")
    return comments, values


def source_parts(source_cell, index):
    """The address #index of the source cell, with the quoted title just before it (when it
    follows the previous address) and the page just after it."""
    urls = list(re.finditer(r"https?://\S+?(?=,? |,?$|\)|$)", source_cell))
    if index >= len(urls):
        return None
    url = urls[index]
    start = urls[index - 1].end() if index else 0
    before = source_cell[start:url.start()]
    titles = re.findall(r'"([^"]+)"', before)
    end = urls[index + 1].start() if index + 1 < len(urls) else len(source_cell)
    after = source_cell[url.end():end]
    page = re.match(r",?\s*((?:sheet |manual |guide )?p\.[0-9A-Za-z/ ]+?(?: of \d+)?)(?=[.;,]|\s\(|$)", after)
    return url.group(0).rstrip(".,"), (titles[-1] if titles else None), (page.group(1).strip() if page else None)


def check_file(where, path, link, codes, row, source_index):
    raw, text = read_model(path)
    comments, values = parse_ini(where, raw, text)
    maker, model = os.path.basename(os.path.dirname(path)), os.path.basename(path)[:-4]
    if not comments or not comments[0].startswith(f"; {maker} {model}: "):
        fail(where, "the first line does not name the maker and model")
    first = comments[0] if comments else ""
    parts = source_parts(row["cells"][8], source_index)
    if parts is None:
        fail(where, f"the source cell has no address #{source_index}")
    else:
        url, title, page = parts
        for part, name in ((url, "address"), (title, "title"), (page, "page")):
            if part and part not in first:
                fail(where, f"the first comment does not name the source's {name} {part!r}")
    for key in CODE_KEYS:
        if key not in values:
            fail(where, f"{key} is missing (the dialog would show 0)")
            continue
        rule = codes[key]
        cell = row["cells"][COLUMNS[key]]
        if isinstance(rule, Empty):
            if rule.reason not in row["text"]:
                fail(where, f"{key}: the row does not say {rule.reason!r}")
            if values[key] != "":
                fail(where, f"{key}={values[key]} but the row does not give it ({rule.reason})")
            elif not any(re.search(rf"\b{key}\b.*\bempty\b", c) for c in comments):
                fail(where, f"no comment says why {key} is empty")
            continue
        want = expected_code(f"{where} {key}", row["text"], cell, rule)
        if want is None:
            continue
        if not CANONICAL.fullmatch(values[key]):
            fail(where, f"{key}={values[key]!r} is not written as two hex digits a byte, one space between")
        if values[key] != want:
            fail(where, f"{key}={values[key]} but the table gives {want}")
        bad = CANONICAL.fullmatch(values[key]) and checksum_fault(values[key])
        if bad:
            fail(where, f"{key}={values[key]} does not end in its {bad}")
    link_cell = row["cells"][2]
    for key, want in (("BaudRate", link.baud), ("Parity", link.parity)):
        have = values.get(key)
        if want is None:
            if have is not None:
                fail(where, f"{key}={have} but the link was not seen")
            if not link.reason or link.reason not in link_cell:
                fail(where, f"{key} left out, but the link cell does not say {link.reason!r}")
            continue
        if have != want:
            fail(where, f"{key}={have} but the table gives {want}")
    if link.baud and not re.search(rf"\b{link.baud}\b", link_cell):
        fail(where, f"the link cell does not give {link.baud}")
    if link.parity == "2" and "EVEN" not in link_cell:
        fail(where, "even parity, but the link cell does not say EVEN")
    if link.parity == "0" and not re.search(r"\bnone\b|no parity|8N1", link_cell):
        fail(where, "no parity, but the link cell does not say none")
    return values


def parse_table(facts):
    rows = {}
    in_table = False
    for line in open(facts, encoding="utf-8"):
        if line.startswith("## "):
            in_table = line.strip() == "## Table"
            continue
        if not in_table or not line.startswith("| ") or line.startswith("| Maker") or line.startswith("|---"):
            continue
        cells = [c.strip() for c in line.rstrip("\n").split(" | ")]
        cells[0] = cells[0].lstrip("| ").strip()
        cells[-1] = cells[-1].rstrip(" |").strip()
        if len(cells) != 9:
            fail("table", f"a row with {len(cells)} cells: {line[:60]}")
            continue
        rows[(cells[0], cells[1])] = {"cells": cells, "text": line}
    return rows


def main():
    facts, library = sys.argv[1], sys.argv[2]
    table = parse_table(facts)
    backed = {}
    matched = set()
    for (maker, prefix), entries in ROWS.items():
        keys = [k for k in table if k[0] == maker and k[1].startswith(prefix)]
        if len(keys) != 1:
            fail(f"{maker} {prefix}", f"{len(keys)} rows of the table match")
            continue
        matched.add(keys[0])
        row = table[keys[0]]
        if isinstance(entries, str):
            if entries not in row["text"]:
                fail(f"{maker} {prefix}", f"no file, but the row does not say {entries!r}")
            continue
        for files, link, codes, source_index in entries:
            for model in files:
                tails = {model, model.split("-", 1)[-1], model.split(" ", 1)[-1], re.sub(r"^[A-Z]+", "", model)}
                if not any(re.search(rf"(?<![0-9A-Za-z]){re.escape(t)}(?![0-9A-Za-z])", row["cells"][1]) for t in tails):
                    fail(f"{maker}/{model}", "the row does not name this model")
                path = os.path.join(library, maker, model + ".ini")
                backed[(maker, model)] = (row, codes)
                if not os.path.isfile(path):
                    fail(f"{maker}/{model}", "no model file")
                    continue
                check_file(f"{maker}/{model}", path, link, codes, row, source_index)
    for key in table:
        if key not in matched:
            fail(f"{key[0]} {key[1][:30]}", "a row of the table that the check does not cover")
    for maker in sorted(os.listdir(library)):
        folder = os.path.join(library, maker)
        if not os.path.isdir(folder):
            continue
        for name in sorted(os.listdir(folder)):
            model = name[:-4] if name.lower().endswith(".ini") else name
            if (maker, model) in backed:
                continue
            where = f"{maker}/{name}"
            if (maker, model) not in OLDER:
                fail(where, "no row of the table backs this file")
                continue
            family, keys = OLDER[(maker, model)]
            raw, text = read_model(os.path.join(folder, name))
            _, values = parse_ini(where, raw, text)
            family_file = os.path.join(library, family[0], family[1] + ".ini")
            _, family_values = parse_ini(family_file, *read_model(family_file))
            for key in CODE_KEYS + ("BaudRate", "Parity"):
                have, family_has = values.get(key), family_values.get(key)
                if key in keys:
                    if have != family_has:
                        fail(where, f"{key}={have} differs from its family's {family_has}")
                elif have not in (None, "", family_has):
                    fail(where, f"{key}={have} contradicts its family's {family_has}")
    for line in failures:
        print(line)
    print(f"{len(backed)} model files checked against {len(table)} rows; {len(failures)} faults")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
