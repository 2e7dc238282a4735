#!/usr/bin/env python3
"""scripts/check-file-opens.py on a small tree of its own: each way of opening
a file by its path is caught, one made through the helper or by name only is
not, and the allow list is held to what it names."""

import os
import re
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-file-opens.py")

# file -> (text, the lines the check reports, as "line: kind")
FILES = {
    "platform/UserFiles.cpp": ('QFile f(path);\nf.open(QIODevice::ReadOnly);\n', []),
    "documents/Copy.cpp": (
        "// QFile old(path) is gone\n"
        "QFile::copy(base, target);\n"
        "QFile source(chosen);\n"
        "source.open(QIODevice::ReadOnly);\n"
        "QFile through(chosen);\n"
        "openUserFile(through, QIODevice::ReadOnly, &why);\n",
        ["2: QFile::copy", "3: a QFile"]),
    "office-control/outlook/Mail.cpp": (
        "const QString a = types.mimeTypeForFile(path).name();\n"
        "const QString b = types.mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();\n"
        "QSaveFile out(path);\n"
        "m_file->open(QIODevice::WriteOnly);\n",
        ["1: a type read from the content", "3: a QSaveFile", "4: a file device opened"]),
    "framework/Look.cpp": (
        "QPixmap canvas(16, 16);\n"
        "QIcon icon(pixmap);\n"
        "QPixmap picture(m_wallpaper->text());\n"
        "m_wallpaper.load(m_look.picture);\n"
        "g_installed.load(std::memory_order_acquire);\n"
        "std::ifstream in(name);\n"
        "FILE* f = fopen(name, \"r\");\n"
        "const int fd = ::open(name, O_RDONLY);\n"
        "curl_mime_filedata(part, name);\n",
        ["3: a picture read from a file", "4: a picture read from a file", "6: a std stream", "7: C stdio",
         "8: open(2)", "9: a library reading a path"]),
    "tests/framework/Fixture.cpp": ("QFile f(path);\n", []),
}


class CheckFileOpensTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = self.dir.name
        for path, (text, _) in FILES.items():
            os.makedirs(os.path.dirname(os.path.join(self.root, path)), exist_ok=True)
            with open(os.path.join(self.root, path), "w") as f:
                f.write(text)

    def tearDown(self):
        self.dir.cleanup()

    def run_check(self, allow=None):
        if allow is not None:
            os.makedirs(os.path.join(self.root, "scripts"), exist_ok=True)
            with open(os.path.join(self.root, "scripts", "file-opens-allow.txt"), "w") as f:
                f.write(allow)
        done = subprocess.run([sys.executable, SCRIPT, self.root], capture_output=True, text=True)
        lines = [line for line in done.stdout.splitlines() if not line.startswith(" ") and "bypass" not in line]
        return done.returncode, lines

    def test_each_opening_is_caught_and_nothing_else(self):
        rc, lines = self.run_check()
        self.assertEqual(rc, 1)
        expected = sorted(f"{path}:{site}" for path, (_, sites) in FILES.items() for site in sites)
        got = sorted(re.sub(r": opens a file by its path \((.*?)\) outside .*", r": \1", line) for line in lines)
        self.assertEqual(got, expected, "\n".join(lines))

    def test_allow_list_passes_what_it_names_and_fails_on_stale_or_bare_lines(self):
        allowed = [
            "documents/Copy.cpp | QFile::copy(base, target);",
            "documents/Copy.cpp | QFile  source(chosen);",  # blanks do not count
            "office-control/outlook/Mail.cpp | const QString a = types.mimeTypeForFile(path).name();",
            "office-control/outlook/Mail.cpp | QSaveFile out(path);",
            "office-control/outlook/Mail.cpp | m_file->open(QIODevice::WriteOnly);",
            "framework/Look.cpp | QPixmap picture(m_wallpaper->text());",
            "framework/Look.cpp | m_wallpaper.load(m_look.picture);",
            "framework/Look.cpp | std::ifstream in(name);",
            'framework/Look.cpp | FILE* f = fopen(name, "r");',
            "framework/Look.cpp | const int fd = ::open(name, O_RDONLY);",
            "framework/Look.cpp | curl_mime_filedata(part, name);",
        ]
        allow = "# openings that stay\n" + "".join(f"{line}  # a reason\n" for line in allowed)
        self.assertEqual(self.run_check(allow), (0, []))

        rc, lines = self.run_check(allow + "documents/Copy.cpp | QFile old(path);  # gone\n"
                                   + "framework/Look.cpp | QIcon icon(pixmap);\n")
        self.assertEqual(rc, 1)
        self.assertEqual(len(lines), 2, lines)
        self.assertIn(":14: expected", lines[0])
        self.assertIn(":13: documents/Copy.cpp no longer has 'QFile old(path);'", lines[1])


if __name__ == "__main__":
    unittest.main()
