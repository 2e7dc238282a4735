#!/usr/bin/env python3
"""Lists every place in the source tree that opens a file by its path outside
SQLite, and fails on one that is neither in a helper nor allowed.

    scripts/check-file-opens.py [ROOT]

A process's POSIX locks on a file go when it closes any descriptor of that
file, so a data file the program has open must never be opened as a plain
file. Files a user or a setting names are opened through platform/UserFiles
(and, inside the office library, which links nothing of the program, through
office-control/HostFiles, which asks the program the same question). Every
other opening is listed in scripts/file-opens-allow.txt, one a line:
    <file> | <the line that opens, blanks collapsed>  # why it may
An allowed line that is no longer in the tree fails too, so the list stays
true. tests/, bench/ and fuzz/ are not the program and are not read.
Exits 1 and prints each failure as file:line: message.
"""

import os
import re
import sys

ALLOW_FILE = "scripts/file-opens-allow.txt"
SOURCE_EXT = (".h", ".hpp", ".cpp", ".cc")
SKIPPED = ("tests/", "bench/", "fuzz/")
# The helpers themselves: the one place each side opens a named file.
HELPERS = ("platform/UserFiles.cpp", "office-control/HostFiles.cpp")

# A QFile or QSaveFile opened through the helper: declared, then handed to it.
THROUGH_HELPER = re.compile(r"\b(?:openUserFile|openHostFile)\(\s*(\w+)\s*,")
DECLARED = re.compile(r"\bQ(?:Save)?File\s+(\w+)\s*[({]")

# What opens a file by its path, each with the name a failure reports.
PATTERNS = [
    ("a QFile", re.compile(r"\bQFile\s+\w+\s*[({]|\bQFile\s*[({]")),
    ("a QSaveFile", re.compile(r"\bQSaveFile\s+\w+\s*[({]|\bQSaveFile\s*[({]")),
    # A device opened that was not made here with its name (a member, a
    # pointer): one made here is counted where it is made.
    ("a file device opened", re.compile(r"\b(\w+)\s*(?:\.|->)\s*open\(\s*(?:QIODevice|QFile|QFileDevice)::")),
    ("QFile::copy", re.compile(r"\bQFile::copy\s*\(")),
    ("a type read from the content", re.compile(r"\bmimeTypeForFile\s*\((?![^;]*MatchExtension)")),
    ("a std stream", re.compile(r"\bstd::(?:i|o)?fstream\b")),
    ("C stdio", re.compile(r"\b(?:fopen|freopen)\s*\(")),
    ("open(2)", re.compile(r"(?<![\w.>])(?:::)?open(?:at)?\s*\([^;]*?\bO_(?:RDONLY|WRONLY|RDWR)\b")),
    # A picture made from one argument that names a file (a picture made in
    # memory from a size or another picture is no opening).
    ("a picture read from a file",
     re.compile(r"\b(?:QPixmap|QImage|QImageReader|QMovie|QIcon)(?:\s+\w+)?\s*\("
                r"(?=[^,;&]*?(?:\"|[pP]ath|[fF]ile|[nN]ame\b|text\(\)|picture))(?!\s*const\b)[^,;&]*\)"
                r"|\.load\(\s*(?!std::memory_order)[^,;()]+\)")),
    ("a library reading a path",
     re.compile(r"\bcurl_mime_filedata\s*\(|\bHunspell\s*>\s*\(|\bnew\s+Hunspell\b"
                r"|\bg_mime_stream_(?:file|fs)_open\s*\(|\bg_file_get_contents\s*\(|\bQImageWriter\b"
                r"|\bQTextDocumentWriter\b|\bQSettings\s*(?:\w+\s*)?\([^;]*IniFormat")),
]

COMMENT_OR_STRING = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)


def without_comments(text):
    """The text with comments blanked (line breaks kept); strings stay."""

    def blank(match):
        s = match.group(0)
        if s.startswith("//") or s.startswith("/*"):
            return "".join("\n" if c == "\n" else " " for c in s)
        return s

    return COMMENT_OR_STRING.sub(blank, text)


def source_files(root):
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames[:] = sorted(d for d in dirnames if not d.startswith(".") and not d.startswith("build"))
        for name in sorted(filenames):
            if name.endswith(SOURCE_EXT):
                path = os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, "/")
                if not path.startswith(SKIPPED):
                    yield path


def normalized(line):
    return " ".join(line.split())


def sites(root):
    """(file, line number, line text, kind) of every opening outside the helpers."""
    found = []
    for path in source_files(root):
        if path in HELPERS:
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            original = f.read()
        text = without_comments(original)
        lines = original.splitlines()
        handed = set(THROUGH_HELPER.findall(text))
        for kind, pattern in PATTERNS:
            for match in pattern.finditer(text):
                declared = DECLARED.match(text, match.start())
                if declared and declared.group(1) in handed:
                    continue
                if kind == "a file device opened" and (match.group(1) in handed
                                                       or match.group(1) in DECLARED.findall(text)):
                    continue
                number = text.count("\n", 0, match.start()) + 1
                found.append((path, number, normalized(lines[number - 1]), kind))
    return sorted(found)


def read_allow_list(root):
    allowed = {}
    problems = []
    path = os.path.join(root, ALLOW_FILE)
    if not os.path.exists(path):
        return allowed, problems
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            body, sep, reason = line.rstrip("\n").partition("  # ")
            name, bar, opening = body.partition(" | ")
            if not sep or not bar or not reason.strip() or not name.strip() or not opening.strip():
                problems.append(f"{ALLOW_FILE}:{number}: expected '<file> | <line>  # reason'")
                continue
            allowed[(name.strip(), normalized(opening))] = number
    return allowed, problems


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    allowed, problems = read_allow_list(root)
    used = set()
    for path, number, line, kind in sites(root):
        key = (path, line)
        if key in allowed:
            used.add(key)
            continue
        problems.append(
            f"{path}:{number}: opens a file by its path ({kind}) outside platform/UserFiles: {line}\n"
            "    open named files through openUserFile/readUserFile/copyUserFile, or allow the line in "
            f"{ALLOW_FILE} with its reason")
    for key, number in sorted(allowed.items(), key=lambda item: item[1]):
        if key not in used:
            problems.append(f"{ALLOW_FILE}:{number}: {key[0]} no longer has '{key[1]}': remove it")
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} file opening(s) bypass the check for open data files")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
