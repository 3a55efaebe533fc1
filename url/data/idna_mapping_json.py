#!/usr/bin/env python3
"""Writes the UTS #46 mapping table as the JSON that idna_table_gen reads.

Input is either the Unicode Consortium's IdnaMappingTable.txt or the uts46data.py
module of the Python idna package, which is generated from that file. The output is
the same for both: an array of [code point or [first, last], status, mapping?] with
status 1 mapped, 2 valid, 3 disallowed, 6 deviation, 7 ignored, and each run of code
points with the same entry as one range.

The statuses are read for UseSTD3ASCIIRules=false, as URLs use them: the
disallowed_STD3_* statuses of tables before Unicode 16 count as valid or mapped.
The IDNA2008 column of the text file is not read.

  idna_mapping_json.py IdnaMappingTable.txt > table.json
  idna_mapping_json.py uts46data.py > table.json
"""

import ast
import json
import sys

MAPPED, VALID, DISALLOWED, DEVIATION, IGNORED = 1, 2, 3, 6, 7
LAST = 0x10FFFF

TEXT_STATUS = {
    "mapped": MAPPED,
    "valid": VALID,
    "disallowed": DISALLOWED,
    "deviation": DEVIATION,
    "ignored": IGNORED,
    "disallowed_STD3_valid": VALID,
    "disallowed_STD3_mapped": MAPPED,
}
MODULE_STATUS = {"M": MAPPED, "V": VALID, "X": DISALLOWED, "D": DEVIATION, "I": IGNORED}


def from_text(text):
    """Yields (first, last, status, mapping) from IdnaMappingTable.txt."""
    for line in text.splitlines():
        fields = [f.strip() for f in line.split("#", 1)[0].split(";")]
        if fields == [""]:
            continue
        first, _, last = fields[0].partition("..")
        status = TEXT_STATUS[fields[1]]
        mapping = ""
        if status == MAPPED or (status == DEVIATION and len(fields) > 2):
            mapping = "".join(chr(int(cp, 16)) for cp in fields[2].split())
        yield int(first, 16), int(last or first, 16), status, mapping


def from_module(text):
    """Yields (first, last, status, mapping) from uts46data.py: each row runs up to the
    next one; status "3" is a disallowed_STD3_* one, mapped when it has a mapping."""
    tree = ast.parse(text)
    rows = []
    for node in ast.walk(tree):
        if isinstance(node, (ast.Tuple, ast.List)) and node.elts and all(
            isinstance(e, ast.Tuple) and isinstance(e.elts[0], ast.Constant)
            and isinstance(e.elts[0].value, int) for e in node.elts
        ):
            rows.extend(ast.literal_eval(e) for e in node.elts)
    rows.sort()
    for i, row in enumerate(rows):
        last = rows[i + 1][0] - 1 if i + 1 < len(rows) else LAST
        letter = row[1]
        mapping = row[2] if len(row) > 2 else ""
        if letter == "3":
            status = MAPPED if len(row) > 2 else VALID
        else:
            status = MODULE_STATUS[letter]
        if status not in (MAPPED, DEVIATION):
            mapping = ""
        yield row[0], last, status, mapping


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: idna_mapping_json.py IdnaMappingTable.txt|uts46data.py")
    with open(sys.argv[1], encoding="utf-8") as f:
        text = f.read()
    rows = from_module(text) if "uts46data" in text else from_text(text)
    table = [(DISALLOWED, "")] * (LAST + 1)
    for first, last, status, mapping in rows:
        for cp in range(first, last + 1):
            table[cp] = (status, mapping)
    out = []
    start = 0
    for cp in range(1, LAST + 2):
        if cp <= LAST and table[cp] == table[start] and table[cp][0] not in (MAPPED, DEVIATION):
            continue
        status, mapping = table[start]
        key = start if cp - 1 == start else [start, cp - 1]
        out.append([key, status, mapping] if mapping or status == MAPPED else [key, status])
        start = cp
    sys.stdout.write("[\n" + ",\n".join(json.dumps(r, ensure_ascii=False) for r in out) + "\n]\n")


if __name__ == "__main__":
    main()
