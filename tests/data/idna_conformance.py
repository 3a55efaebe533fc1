#!/usr/bin/env python3
"""Writes idna_conformance.json: the rows of the Unicode Consortium's UTS #46
conformance data (IdnaTestV2.txt) that still hold for the mapping table the URL
library uses, as host cases in the form of toascii.json.

  idna_conformance.py IdnaTestV2.txt IdnaMappingTable.txt url-table.json \
      [IdnaTestV2.json] > out.json

IdnaMappingTable.txt is the one of the test data's own Unicode version; url-table.json
is url/data/idna_mapping_<version>.json. IdnaTestV2.json, when given, holds the
conformance cases of the table's own version (tests/data/IdnaTestV2.json); the rows
whose source it has are left to it. A row is kept only when:

  - every code point of its source and of its expected Unicode form has the same
    status and mapping in both versions (so the expectation is still the right one);
  - it has no code point whose status depends on UseSTD3ASCIIRules (the data are
    written with it on, URLs use it off, and its errors are not told apart);
  - its source is not all ASCII (the URL Standard only lower-cases an ASCII domain,
    "xn--" labels included, which toascii.json covers);
  - its source holds nothing the URL parser reads before the host parser does
    (delimiters, percent signs, spaces and controls);
  - it is consistent: a row that reports a disallowed code point (P1) has one;
  - its expected ASCII form does not end in a number (that host is an IPv4 address).

The expectation is the one of the WHATWG URL Standard's domain to ASCII, beStrict
false: CheckHyphens off (V2 and V3 ignored), VerifyDnsLength off (A4_1 and A4_2
ignored), CheckBidi and CheckJoiners on, nontransitional processing. A label that
turns out to begin with "xn--" is an error even with CheckHyphens off, and an empty
result is a failure.
"""

import json
import re
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "url" / "data"))
import idna_mapping_json  # noqa: E402

IGNORED_ERRORS = {"V2", "V3", "A4_1", "A4_2", "U1"}
URL_SPECIAL = set("/\\?#@:[]%<>^| \t\n\r") | {chr(c) for c in range(0x20)} | {"\x7f"}
UNLISTED = (idna_mapping_json.DISALLOWED, "")
ESCAPE = re.compile(r"\\u([0-9A-Fa-f]{4})|\\x\{([0-9A-Fa-f]+)\}")



def unescape(text):
    return ESCAPE.sub(lambda m: chr(int(m.group(1) or m.group(2), 16)), text)


def table_of_json(rows):
    """Code point -> (status, mapping) from the JSON form of idna_mapping_json."""
    table = {}
    for row in rows:
        first, last = (row[0], row[0]) if isinstance(row[0], int) else row[0]
        entry = (row[1], row[2] if len(row) > 2 else "")
        for cp in range(first, last + 1):
            table[cp] = entry
    return table


def table_of_text(text):
    """Code point -> (status, mapping) from IdnaMappingTable.txt."""
    table = {}
    for first, last, status, mapping in idna_mapping_json.from_text(text):
        for cp in range(first, last + 1):
            table[cp] = (status, mapping)
    return table


def std3_code_points(text):
    """Code points whose status in IdnaMappingTable.txt is a disallowed_STD3_* one."""
    points = set()
    for line in text.splitlines():
        fields = [f.strip() for f in line.split("#", 1)[0].split(";")]
        if len(fields) < 2 or not fields[1].startswith("disallowed_STD3"):
            continue
        first, _, last = fields[0].partition("..")
        points.update(range(int(first, 16), int(last or first, 16) + 1))
    return points


def errors(status):
    return set(re.findall(r"[A-Z][0-9](?:_[0-9])?", status))


def ends_in_a_number(host):
    labels = host.split(".")
    if labels[-1] == "" and len(labels) > 1:
        labels.pop()
    last = labels[-1]
    if last and all(c in "0123456789" for c in last):
        return True
    return re.fullmatch(r"0[xX][0-9A-Fa-f]*", last) is not None


def punycode_labels(text):
    return [label for label in text.split(".") if label.lower().startswith("xn--")]


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit("usage: idna_conformance.py IdnaTestV2.txt IdnaMappingTable.txt url-table.json"
                 " [IdnaTestV2.json]")
    tests_text = Path(sys.argv[1]).read_text(encoding="utf-8")
    old_text = Path(sys.argv[2]).read_text(encoding="utf-8")
    old = table_of_text(old_text)
    new = table_of_json(json.loads(Path(sys.argv[3]).read_text(encoding="utf-8")))
    std3 = std3_code_points(old_text)
    version = re.search(r"^# Version: (\S+)", tests_text, re.M).group(1)

    cases = [f"UTS #46 conformance data {version} (IdnaTestV2.txt), the rows that hold "
             f"for the URL library's table; written by tests/data/idna_conformance.py"]
    seen = set()
    if len(sys.argv) == 5:
        current = json.loads(Path(sys.argv[4]).read_text(encoding="utf-8"))
        seen = {case["input"] for case in current if isinstance(case, dict)}
        cases[0] += "; the rows of IdnaTestV2.json left out"
    for line in tests_text.splitlines():
        body = line.split("#", 1)[0]
        if not body.strip():
            continue
        columns = [c.strip() for c in body.split(";")]
        source = unescape(columns[0])
        to_unicode = unescape(columns[1]) or source
        unicode_status = columns[2]
        to_ascii = unescape(columns[3]) or to_unicode
        ascii_status = columns[4] or unicode_status or "[]"

        points = {ord(c) for c in source + to_unicode}
        if any(old.get(cp, UNLISTED) != new.get(cp, UNLISTED) for cp in points):
            continue
        if points & std3 or any(c in URL_SPECIAL for c in source) or source in seen:
            continue
        if source.isascii():
            continue
        if "P1" in errors(ascii_status) and not any(
                old.get(ord(c), UNLISTED)[0] == idna_mapping_json.DISALLOWED for c in source):
            continue
        seen.add(source)

        failed = bool(errors(ascii_status) - IGNORED_ERRORS)
        if not failed and errors(ascii_status) & {"V2", "V3"}:
            # With CheckHyphens off, only a label that begins with "xn--" is refused.
            failed = any(label.lower().startswith("xn--")
                         for label in to_unicode.split(".")
                         if label not in punycode_labels(source))
        if not failed and (to_ascii == "" or not to_ascii.isascii()):
            failed = True
        if not failed and ends_in_a_number(to_ascii):
            continue
        cases.append({"input": source, "output": None if failed else to_ascii})

    json.dump(cases, sys.stdout, ensure_ascii=False, indent=1)
    sys.stdout.write("\n")


if __name__ == "__main__":
    main()
