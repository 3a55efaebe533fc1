#!/usr/bin/env python3
"""Makes the translation template from the sources and keeps the catalogues in step.

  catalogue.py update <domain> <po dir> <source dir> <extra file>...
      writes <po dir>/<domain>.pot and merges it into every language of LINGUAS
  catalogue.py check <domain> <po dir> <source dir> <extra file>...
      fails unless every catalogue is well formed, complete, without fuzzy messages,
      and holds every message of a template made afresh from the sources
  catalogue.py typography <po file>...
      fails where a French translation lets a line break before "?", "!", ":" or ";",
      or inside « »: the space there must be a no-break one (U+00A0, or the narrow
      U+202F before "?", "!" and ";")

The extra files are the desktop entry and the AppStream metainfo as configured, whose
texts carry the product's name.
"""
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

KEYWORDS = ["--keyword=tr", "--keyword=tr_plural:1,2", "--keyword=SHELL_TEXT",
            "--keyword=_", "--keyword=N_"]


def listed(path):
    lines = pathlib.Path(path).read_text(encoding="utf-8").splitlines()
    return [line.strip() for line in lines if line.strip() and not line.startswith("#")]


def make_template(domain, po_dir, source_dir, extras, out):
    sources = listed(po_dir / "POTFILES")
    common = ["xgettext", "--from-code=UTF-8", "--add-comments=TRANSLATORS", "--sort-by-file",
              f"--package-name={domain}", "--msgid-bugs-address=desktop@brivane.invalid",
              "-o", str(out)]
    subprocess.run(common + ["--language=C++"] + KEYWORDS + sources, cwd=source_dir, check=True)
    if extras:
        # Named by their templates' place in the sources, not by the build folder.
        with tempfile.TemporaryDirectory() as tmp:
            names = []
            for extra in extras:
                kind = ".metainfo.xml" if extra.name.endswith(".metainfo.xml") else extra.suffix
                name = pathlib.Path("packaging") / f"app{kind}"
                (pathlib.Path(tmp) / name).parent.mkdir(exist_ok=True)
                shutil.copyfile(extra, pathlib.Path(tmp) / name)
                names.append(str(name))
            subprocess.run(common + ["--join-existing"] + names, cwd=tmp, check=True)


def statistics(po):
    run = subprocess.run(["msgfmt", "--check", "--statistics", "-o", "/dev/null", str(po)],
                         capture_output=True, text=True)
    return run.returncode, (run.stderr + run.stdout).strip()


def incomplete(report):
    return re.search(r"\b(untranslated|fuzzy)\b", report) is not None


def check(domain, po_dir, source_dir, extras):
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        template = pathlib.Path(tmp) / f"{domain}.pot"
        make_template(domain, po_dir, source_dir, extras, template)
        for lang in listed(po_dir / "LINGUAS"):
            po = po_dir / f"{lang}.po"
            code, report = statistics(po)
            print(f"{lang}.po: {report}")
            if code != 0 or incomplete(report):
                failures.append(f"{lang}.po is not well formed and complete: {report}")
            # A message of the sources that the catalogue lacks comes out untranslated.
            merged = pathlib.Path(tmp) / f"{lang}.merged.po"
            subprocess.run(["msgmerge", "--quiet", "--no-fuzzy-matching", "-o", str(merged),
                            str(po), str(template)], check=True)
            code, report = statistics(merged)
            if code != 0 or incomplete(report):
                missing = subprocess.run(["msgattrib", "--untranslated", "--no-obsolete", str(merged)],
                                         capture_output=True, text=True).stdout
                ids = re.findall(r'^msgid "(.+)"$', missing, re.M)
                failures.append(f"{lang}.po lacks messages of the sources: {ids}")
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


def translations(po):
    """(msgid, msgstr) of every message that is not the header or obsolete."""
    entries, msgid, msgstr, field = [], None, None, None
    for line in pathlib.Path(po).read_text(encoding="utf-8").splitlines() + [""]:
        if line.startswith('"') and field is not None:
            text = line[1:-1]
            if field == "msgid":
                msgid += text
            else:
                msgstr += text
            continue
        if field == "msgstr" and msgid:
            entries.append((msgid, msgstr))
        field = None
        if line.startswith("msgid "):
            field, msgid, msgstr = "msgid", line[7:-1], ""
        elif line.startswith("msgstr"):
            field, msgstr = "msgstr", line.split('"', 1)[1][:-1]
    return entries


BREAKABLE = (" ", "\t")


def typography_faults(po):
    """Where a French translation has a breakable space before a high mark or inside
    guillemets."""
    faults = []
    for msgid, text in translations(po):
        for i, c in enumerate(text):
            before = text[i - 1] if i > 0 else ""
            after = text[i + 1] if i + 1 < len(text) else ""
            if (c in "?!:;»" and before in BREAKABLE) or (c == "«" and after in BREAKABLE):
                faults.append(f"{po.name}: breakable space at {c!r} in {text!r} (msgid {msgid!r})")
    return faults


def typography(pos):
    faults = [fault for po in pos for fault in typography_faults(po)]
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


def update(domain, po_dir, source_dir, extras):
    template = po_dir / f"{domain}.pot"
    make_template(domain, po_dir, source_dir, extras, template)
    for lang in listed(po_dir / "LINGUAS"):
        subprocess.run(["msgmerge", "--quiet", "--update", "--backup=none",
                        str(po_dir / f"{lang}.po"), str(template)], check=True)
    return 0


def main(argv):
    if len(argv) >= 3 and argv[1] == "typography":
        return typography([pathlib.Path(p) for p in argv[2:]])
    if len(argv) < 5 or argv[1] not in ("update", "check"):
        print(__doc__, file=sys.stderr)
        return 2
    domain = argv[2]
    po_dir, source_dir = pathlib.Path(argv[3]).resolve(), pathlib.Path(argv[4]).resolve()
    extras = [pathlib.Path(e).resolve() for e in argv[5:]]
    return (check if argv[1] == "check" else update)(domain, po_dir, source_dir, extras)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
