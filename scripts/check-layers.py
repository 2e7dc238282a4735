#!/usr/bin/env python3
"""Checks every #include "..." of the source tree against the layer order.

    scripts/check-layers.py [ROOT]

Each file belongs to a layer (by its folder) and to a logic or a windows target
(by the CMake target that lists it: a target ending in _windows is windows).
An include fails when
  - logic code, or a window of the shared base, includes a header of a later
    layer ("runs up"),
  - logic code includes a windows header ("logic uses a window"),
  - a window includes another subsystem's window ("reaches another subsystem's
    window"; framework's windows are the base every window builds on),
  - layered code includes app/, tests/, tools/ or bench/, or anything but
    office-control/include/ of the office library.
Exceptions are listed in scripts/layers-allow.txt, one a line:
    <including file> <included file>  # why
An exception that no longer matches an include fails too, so the list stays
short. Exits 1 and prints each failure as file:line: message.
"""

import os
import re
import sys

# Folder prefix -> rank, latest match wins. Each layer may use only those
# ranked before it.
LAYERS = [
    ("platform/", 0),
    ("dictionary/", 1),
    ("framework/", 2),
    ("datafile/", 3),
    ("costing/pricing/", 4),
    ("costing/timecosting/", 4),
    ("frame/", 5),
    ("matters/", 6),
    ("ledger/posting/", 7),
    ("ledger/", 8),
    ("billing/", 9),
    ("documents/", 10),
    ("diary/", 11),
    ("exchange/", 12),
    ("conversion/", 13),
]

# Folders that use the layers but are no layer: they may include any of them.
ON_TOP = ("app/", "tests/", "bench/", "tools/", "fuzz/")

# Every window builds on these.
SHARED_WINDOWS = ("framework/",)

SOURCE_EXT = (".h", ".hpp", ".cpp", ".cc")
INCLUDE_RE = re.compile(r'^[ \t]*#[ \t]*include\s+"([^"]+)"', re.M)
ALLOW_FILE = "scripts/layers-allow.txt"


def layer_of(path):
    best = None
    for prefix, rank in LAYERS:
        if path.startswith(prefix) and (best is None or len(prefix) > len(best[0])):
            best = (prefix, rank)
    return best[1] if best else None


def subsystem_of(path):
    return path.split("/", 1)[0]


def strip_cmake_comments(text):
    return "\n".join(line.split("#", 1)[0] for line in text.splitlines())


def cmake_targets(root):
    """Maps each source file listed in a CMake target to that target's name."""
    owner = {}
    call_re = re.compile(r"\b(add_library|add_executable|target_sources)\s*\(([^)]*)\)", re.S)
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames[:] = [d for d in dirnames if not d.startswith(".") and not d.startswith("build")]
        if "CMakeLists.txt" not in filenames:
            continue
        rel_dir = os.path.relpath(dirpath, root)
        with open(os.path.join(dirpath, "CMakeLists.txt"), encoding="utf-8") as f:
            text = strip_cmake_comments(f.read())
        for match in call_re.finditer(text):
            words = match.group(2).split()
            if not words:
                continue
            target = words[0]
            for word in words[1:]:
                word = word.replace("${CMAKE_CURRENT_SOURCE_DIR}/", "")
                if word.endswith(SOURCE_EXT):
                    path = os.path.normpath(os.path.join(rel_dir, word))
                    owner.setdefault(path, target)
    return owner


def source_files(root):
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames[:] = [d for d in dirnames if not d.startswith(".") and not d.startswith("build")]
        for name in filenames:
            if name.endswith(SOURCE_EXT):
                yield os.path.relpath(os.path.join(dirpath, name), root)


def side_of(path, owner):
    """'windows' or 'logic'. A header no target lists goes with its .cpp."""
    target = owner.get(path)
    if target is None:
        stem = os.path.splitext(path)[0]
        for ext in SOURCE_EXT:
            if stem + ext in owner:
                target = owner[stem + ext]
                break
    if target is None:
        return "windows" if "/windows/" in "/" + path else "logic"
    return "windows" if target.endswith("_windows") else "logic"


def resolve(root, including, name):
    for base in (os.path.dirname(including), ""):
        candidate = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


def read_allow_list(root):
    allowed = {}
    path = os.path.join(root, ALLOW_FILE)
    if not os.path.exists(path):
        return allowed, []
    problems = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            body, _, reason = line.partition("#")
            words = body.split()
            if not words:
                continue
            if len(words) != 2 or not reason.strip():
                problems.append(f"{ALLOW_FILE}:{number}: expected '<file> <included file>  # reason'")
                continue
            allowed[(words[0], words[1])] = number
    return allowed, problems


def check(root):
    owner = cmake_targets(root)
    failures = []
    for path in sorted(source_files(root)):
        if path.startswith(ON_TOP):
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for match in INCLUDE_RE.finditer(text):
            included = resolve(root, path, match.group(1))
            if included is None or included == path:
                continue
            line = text.count("\n", 0, match.start()) + 1
            reason = rule_broken(path, included, owner)
            if reason:
                failures.append((path, line, included, reason))
    return failures


def rule_broken(path, included, owner):
    if included.startswith(ON_TOP):
        return f"includes {included.split('/', 1)[0]}/, which no layer may use"
    in_office = path.startswith("office-control/")
    if included.startswith("office-control/") and not in_office:
        if not included.startswith("office-control/include/"):
            return "reaches inside the office library (only office-control/include/ is its face)"
        return None
    if in_office:
        return None
    rank, to_rank = layer_of(path), layer_of(included)
    if rank is None or to_rank is None:
        return None
    side, to_side = side_of(path, owner), side_of(included, owner)
    if to_rank > rank and (side == "logic" or path.startswith(SHARED_WINDOWS)):
        return "runs back up the layer order"
    if side == "logic":
        if to_side == "windows":
            return "logic code uses a window"
        return None
    if to_side == "windows" and subsystem_of(included) != subsystem_of(path):
        if not included.startswith(SHARED_WINDOWS):
            return "reaches another subsystem's window (start it by name)"
    return None


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    allowed, problems = read_allow_list(root)
    used = set()
    for path, line, included, reason in check(root):
        if (path, included) in allowed:
            used.add((path, included))
            continue
        problems.append(f"{path}:{line}: includes {included}: {reason}")
    for pair, number in sorted(allowed.items(), key=lambda item: item[1]):
        if pair not in used:
            problems.append(f"{ALLOW_FILE}:{number}: {pair[0]} -> {pair[1]} is no longer needed: remove it")
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} include(s) break the layer order")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
