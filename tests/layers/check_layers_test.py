#!/usr/bin/env python3
"""scripts/check-layers.py on a small tree of its own: each rule catches its
include, the allowed ones pass, and the allow list is held to what it names."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-layers.py")

# folder -> (target, files)
TARGETS = {
    "platform": ("zarn_platform", ["Decimal.h"]),
    "framework/windows": ("zarn_framework_windows", ["AppWindowManager.h"]),
    "framework/editor": ("zarn_framework_editor_windows", ["Editor.cpp"]),
    "datafile": ("zarn_datafile", ["CreateDataFile.h"]),
    "matters": ("zarn_matters", ["MatterRules.h", "MatterRules.cpp"]),
    "matters/win": ("zarn_matters_windows", ["SelectMatter.h", "UpdateMatter.cpp"]),
    "ledger/posting": ("zarn_ledger_posting", ["Post.h", "Post.cpp"]),
    "ledger/spend": ("zarn_ledger_spend", ["Spend.h"]),
    "ledger/windows": ("zarn_ledger_windows", ["Money.cpp"]),
    "costing/pricing": ("zarn_costing_pricing", ["Price.cpp"]),
    "billing/receipts": ("zarn_billing_receipts_windows", ["UpdateReceipt.h", "PrintReceipt.cpp"]),
    "documents": ("zarn_documents", ["Generator.cpp"]),
    "office-control/word": ("zarnoffice", ["Word.h"]),
    "office-control/include": ("zarnoffice", ["zarnoffice.h"]),
    "tests/common": ("zarn_test_main", ["TempDataFile.h"]),
}

INCLUDES = {
    "matters/MatterRules.cpp": ["platform/Decimal.h", "costing/pricing/Price.cpp"],
    "matters/win/UpdateMatter.cpp": ["matters/win/SelectMatter.h", "documents/Generator.cpp",
                                     "framework/windows/AppWindowManager.h"],
    "ledger/posting/Post.cpp": ["ledger/spend/Spend.h"],
    "ledger/windows/Money.cpp": ["billing/receipts/UpdateReceipt.h", "matters/win/SelectMatter.h",
                                "Post.h", "ledger/spend/Spend.h"],
    "costing/pricing/Price.cpp": ["matters/MatterRules.h"],
    "billing/receipts/PrintReceipt.cpp": ["UpdateReceipt.h"],
    "documents/Generator.cpp": ["matters/win/SelectMatter.h", "office-control/include/zarnoffice.h",
                                "office-control/word/Word.h", "tests/common/TempDataFile.h"],
    "framework/editor/Editor.cpp": ["datafile/CreateDataFile.h", "framework/windows/AppWindowManager.h"],
}


class CheckLayersTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = self.dir.name
        for folder, (target, files) in TARGETS.items():
            os.makedirs(os.path.join(self.root, folder))
            with open(os.path.join(self.root, folder, "CMakeLists.txt"), "w") as f:
                f.write(f"# a comment naming Ignored.cpp\nadd_library({target} STATIC\n  {' '.join(files)}\n)\n")
            for name in files:
                open(os.path.join(self.root, folder, name), "w").close()
        # "Post.h" is found beside the including file, the rest from the root.
        os.rename(os.path.join(self.root, "ledger/posting/Post.h"), os.path.join(self.root, "ledger/windows/Post.h"))
        for path, names in INCLUDES.items():
            with open(os.path.join(self.root, path), "w") as f:
                f.write("".join(f'#include "{name}"\n' for name in names) + "#include <QWidget>\n")

    def tearDown(self):
        self.dir.cleanup()

    def run_check(self, allow=None):
        if allow is not None:
            os.makedirs(os.path.join(self.root, "scripts"), exist_ok=True)
            with open(os.path.join(self.root, "scripts", "layers-allow.txt"), "w") as f:
                f.write(allow)
        done = subprocess.run([sys.executable, SCRIPT, self.root], capture_output=True, text=True)
        return done.returncode, [line for line in done.stdout.splitlines() if "break the layer" not in line]

    def test_each_rule_catches_its_include_and_nothing_else(self):
        rc, lines = self.run_check()
        self.assertEqual(rc, 1)
        expected = [
            ("costing/pricing/Price.cpp:1", "matters/MatterRules.h", "runs back up"),
            ("documents/Generator.cpp:1", "matters/win/SelectMatter.h", "logic code uses a window"),
            ("documents/Generator.cpp:3", "office-control/word/Word.h", "inside the office library"),
            ("documents/Generator.cpp:4", "tests/common/TempDataFile.h", "no layer may use"),
            ("framework/editor/Editor.cpp:1", "datafile/CreateDataFile.h", "runs back up"),
            ("ledger/posting/Post.cpp:1", "ledger/spend/Spend.h", "runs back up"),
            ("ledger/windows/Money.cpp:1", "billing/receipts/UpdateReceipt.h", "another subsystem's window"),
            ("ledger/windows/Money.cpp:2", "matters/win/SelectMatter.h", "another subsystem's window"),
        ]
        self.assertEqual(len(lines), len(expected), "\n".join(lines))
        for line, (where, included, why) in zip(lines, expected):
            self.assertTrue(line.startswith(f"{where}: includes {included}: "), line)
            self.assertIn(why, line)

    def test_allow_list_passes_what_it_names_and_fails_on_stale_or_bare_lines(self):
        allow = (
            "# the ones that stay\n"
            "costing/pricing/Price.cpp matters/MatterRules.h  # a reason\n"
            "documents/Generator.cpp matters/win/SelectMatter.h  # a reason\n"
            "documents/Generator.cpp office-control/word/Word.h  # a reason\n"
            "documents/Generator.cpp tests/common/TempDataFile.h  # a reason\n"
            "framework/editor/Editor.cpp datafile/CreateDataFile.h  # a reason\n"
            "ledger/posting/Post.cpp ledger/spend/Spend.h  # a reason\n"
            "ledger/windows/Money.cpp billing/receipts/UpdateReceipt.h  # a reason\n"
            "ledger/windows/Money.cpp matters/win/SelectMatter.h  # a reason\n"
        )
        self.assertEqual(self.run_check(allow), (0, []))

        rc, lines = self.run_check(allow + "matters/MatterRules.cpp platform/Decimal.h  # no longer\n"
                                   + "ledger/windows/Money.cpp ledger/spend/Spend.h\n")
        self.assertEqual(rc, 1)
        self.assertEqual(len(lines), 2, lines)
        self.assertIn(":11: expected", lines[0])
        self.assertIn(":10: matters/MatterRules.cpp -> platform/Decimal.h is no longer needed", lines[1])


if __name__ == "__main__":
    unittest.main()
