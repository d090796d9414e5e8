#!/usr/bin/env python3
"""The catalog check refuses each kind of gap on a small tree of its own: a marked
text missing from the catalog, an untranslated or fuzzy entry, a lost mnemonic, a
broken format string and a template that no longer matches the sources."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "messages.py")

SOURCE = """
const char* const labels[] = {wxTRANSLATE("Save")};
void f() { show(_("&File")); show(wxString::Format(_("Error:\\n%s"), text)); }
"""

HEADER = """msgid ""
msgstr ""
"Project-Id-Version: test\\n"
"PO-Revision-Date: 2026-01-01 00:00+0000\\n"
"Last-Translator: test\\n"
"Language-Team: Japanese\\n"
"Language: ja\\n"
"MIME-Version: 1.0\\n"
"Content-Type: text/plain; charset=UTF-8\\n"
"Content-Transfer-Encoding: 8bit\\n"
"""

GOOD = {
    "save": 'msgid "Save"\nmsgstr "保存"\n',
    "file": 'msgid "&File"\nmsgstr "ファイル(&F)"\n',
    "error": '#, c-format\nmsgid "Error:\\n%s"\nmsgstr "エラー:\\n%s"\n',
}


def catalog(**changes):
    entries = dict(GOOD)
    entries.update(changes)
    return HEADER + "".join("\n" + e for e in entries.values() if e)


class catalog_check_test(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        os.makedirs(os.path.join(self.root, "src"))
        os.makedirs(os.path.join(self.root, "po"))
        self.write("src/labels.cpp", SOURCE)
        subprocess.run([sys.executable, SCRIPT, "extract", os.path.join(self.root, "po", "pelarn.pot"), self.root],
                       check=True)

    def tearDown(self):
        shutil.rmtree(self.root)

    def write(self, name, text):
        with open(os.path.join(self.root, name), "w", encoding="utf-8") as f:
            f.write(text)

    def check(self):
        run = subprocess.run([sys.executable, SCRIPT, "check", self.root], capture_output=True, text=True)
        return run.returncode, run.stdout + run.stderr

    def test_a_complete_catalog_passes(self):
        self.write("po/ja.po", catalog())
        code, output = self.check()
        self.assertEqual(code, 0, output)
        self.assertIn("3 marked texts, 0 problems", output)

    def test_each_gap_fails_the_check(self):
        cases = [
            ("missing", dict(save=""), "lacks 'Save'"),
            ("untranslated", dict(save='msgid "Save"\nmsgstr ""\n'), "untranslated 'Save'"),
            ("fuzzy", dict(save='#, fuzzy\nmsgid "Save"\nmsgstr "保存"\n'), "fuzzy 'Save'"),
            ("lost mnemonic", dict(file='msgid "&File"\nmsgstr "ファイル"\n'), "mnemonics of '&File'"),
            ("broken format", dict(error='#, c-format\nmsgid "Error:\\n%s"\nmsgstr "エラー:\\n%d"\n'),
             "msgfmt --check"),
        ]
        for name, changes, expected in cases:
            with self.subTest(name):
                self.write("po/ja.po", catalog(**changes))
                code, output = self.check()
                self.assertNotEqual(code, 0, output)
                self.assertIn(expected, output)

    def test_a_text_marked_after_the_last_extraction_fails_the_check(self):
        self.write("po/ja.po", catalog())
        with open(os.path.join(self.root, "src", "labels.cpp"), "a", encoding="utf-8") as f:
            f.write('void g() { show(_("Load")); }\n')
        code, output = self.check()
        self.assertNotEqual(code, 0, output)
        self.assertIn("po/pelarn.pot: lacks 'Load'", output)
        self.assertIn("po/ja.po: lacks 'Load'", output)


if __name__ == "__main__":
    unittest.main(verbosity=2)
