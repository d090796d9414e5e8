#!/usr/bin/env python3
"""The message catalog's texts: extraction, update and check.

  messages.py extract OUT.pot [ROOT]
                                writes the texts marked in src/ as a template
  messages.py update            rewrites po/pelarn.pot and merges it into po/ja.po
  messages.py check [ROOT]      fails when po/ja.po lacks a marked text, holds an
                                untranslated or fuzzy one, breaks a mnemonic or
                                does not pass `msgfmt --check`, or when
                                po/pelarn.pot is not the extraction of src/
                                (ROOT: the tree to check, this repository
                                when not given)

Texts are marked with _() where they are shown and with wxTRANSLATE() where they
wait in a table to be looked up with wxGetTranslation() later.
"""
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TEMPLATE = os.path.join("po", "pelarn.pot")
LANGUAGES = ["ja"]
KEYWORDS = ["_", "wxTRANSLATE", "wxGetTranslation", "wxPLURAL:1,2", "wxTRANSLATE_IN_CONTEXT:1c,2",
            "wxGETTEXT_IN_CONTEXT:1c,2"]


def sources():
    found = []
    for folder, _, files in os.walk(os.path.join(ROOT, "src")):
        for name in files:
            if name.endswith((".cpp", ".h")):
                found.append(os.path.relpath(os.path.join(folder, name), ROOT))
    return sorted(found)


def extract(out):
    command = ["xgettext", "--language=C++", "--from-code=UTF-8", "--add-comments=TRANSLATORS:",
               "--add-location=file", "--sort-output", "--package-name=pelarn", "--force-po", "-o", out]
    command += ["--keyword=" + k for k in KEYWORDS]
    command += sources()
    run = subprocess.run(command, cwd=ROOT, capture_output=True, text=True)
    if run.returncode != 0:
        sys.stderr.write(run.stderr)
        raise SystemExit(f"xgettext failed ({run.returncode})")


def unquote(parts):
    text = "".join(parts)
    return re.sub(r'\\(["\\ntr])', lambda m: {"n": "\n", "t": "\t", "r": "\r"}.get(m.group(1), m.group(1)), text)


def entries(path):
    """(context, msgid) -> (msgstr list, flags) of every entry but the header."""
    result = {}
    with open(path, encoding="utf-8") as f:
        blocks = f.read().split("\n\n")
    for block in blocks:
        flags = set()
        fields = {}
        current = None
        obsolete = False
        for line in block.splitlines():
            if line.startswith("#~"):
                obsolete = True
                continue
            if line.startswith("#,"):
                flags.update(x.strip() for x in line[2:].split(","))
                continue
            if line.startswith("#"):
                continue
            m = re.match(r'^(msgctxt|msgid_plural|msgid|msgstr(?:\[\d+\])?)\s+"(.*)"$', line)
            if m:
                current = m.group(1)
                fields[current] = [m.group(2)]
            elif line.startswith('"') and current:
                fields[current].append(line[1:-1])
        if obsolete or "msgid" not in fields:
            continue
        msgid = unquote(fields["msgid"])
        if msgid == "":
            continue
        context = unquote(fields["msgctxt"]) if "msgctxt" in fields else None
        strs = [unquote(v) for k, v in sorted(fields.items()) if k.startswith("msgstr")]
        result[(context, msgid)] = (strs, flags)
    return result


def mnemonics(text):
    """The characters marked with a single '&' ("&&" is a literal ampersand)."""
    return re.findall(r"(?<!&)&([^&\s])", text.replace("&&", ""))


def check():
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        fresh_path = os.path.join(tmp, "fresh.pot")
        extract(fresh_path)
        fresh = entries(fresh_path)
        template = entries(os.path.join(ROOT, TEMPLATE))
        for key in sorted(set(fresh) - set(template), key=str):
            problems.append(f"{TEMPLATE}: lacks {key[1]!r} (run scripts/messages.py update)")
        for key in sorted(set(template) - set(fresh), key=str):
            problems.append(f"{TEMPLATE}: holds {key[1]!r}, which src/ no longer marks (run scripts/messages.py update)")
        for language in LANGUAGES:
            po = os.path.join("po", language + ".po")
            run = subprocess.run(["msgfmt", "--check", "-o", os.path.join(tmp, language + ".mo"), po],
                                 cwd=ROOT, capture_output=True, text=True)
            if run.returncode != 0 or run.stderr.strip():
                problems.append(f"{po}: msgfmt --check: {run.stderr.strip() or 'failed'}")
            translated = entries(os.path.join(ROOT, po))
            for key in sorted(fresh, key=str):
                if key not in translated:
                    problems.append(f"{po}: lacks {key[1]!r}")
                    continue
                strs, flags = translated[key]
                if "fuzzy" in flags:
                    problems.append(f"{po}: fuzzy {key[1]!r}")
                elif not all(strs):
                    problems.append(f"{po}: untranslated {key[1]!r}")
                elif len(mnemonics(key[1])) != len(mnemonics(strs[0])):
                    problems.append(f"{po}: mnemonics of {key[1]!r} and {strs[0]!r} differ")
    for p in problems:
        print(p)
    print(f"{len(fresh)} marked texts, {len(problems)} problems")
    return 1 if problems else 0


def update():
    extract(os.path.join(ROOT, TEMPLATE))
    for language in LANGUAGES:
        po = os.path.join(ROOT, "po", language + ".po")
        subprocess.run(["msgmerge", "--quiet", "--update", "--backup=none", "--sort-output",
                        "--add-location=file", po, os.path.join(ROOT, TEMPLATE)], check=True)
    return 0


def main(argv):
    global ROOT
    command, args = (argv[1], argv[2:]) if len(argv) > 1 else ("", [])
    wanted = {"extract": (1, 2), "update": (0, 0), "check": (0, 1)}
    if command not in wanted or not wanted[command][0] <= len(args) <= wanted[command][1]:
        print(__doc__, file=sys.stderr)
        return 2
    if command == "extract":
        out = os.path.abspath(args[0])
        if len(args) == 2:
            ROOT = os.path.abspath(args[1])
        extract(out)
        return 0
    if command == "update":
        return update()
    if args:
        ROOT = os.path.abspath(args[0])
    return check()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
