#!/usr/bin/env bash
# The README's code table ("The code") names every source file under src/
# and tests/ in its folder's row: by its name, by its header's name (Main.h
# names Main.cpp), by its test program's name (form_test), or by a pattern
# (listening_*, private_sound_server.*, <unit>_test.cpp).
set -euo pipefail
cd "$(dirname "$0")/../.."

python3 - <<'PY'
import fnmatch
import os
import re
import sys

rows = {}
in_table = False
with open("README.md", encoding="utf-8") as readme:
    for line in readme:
        if line.startswith("## "):
            in_table = line.strip() == "## The code"
            continue
        match = re.match(r"^\| `([^`]+)` \|(.*)\|\s*$", line) if in_table else None
        if match:
            tokens = re.findall(r"`([^`]+)`", match.group(2))
            rows[match.group(1)] = [t.replace("<unit>", "*") for t in tokens]

def row_of(path):
    """The row a file belongs in: the longest folder in the table above it."""
    folder = os.path.dirname(path)
    while folder and folder not in rows:
        folder = os.path.dirname(folder)
    return folder or None

def named(path, tokens):
    name = os.path.basename(path)
    stem = os.path.splitext(name)[0]
    for token in tokens:
        for candidate in (path, name, stem):
            if fnmatch.fnmatchcase(candidate, token) or fnmatch.fnmatchcase(candidate, "*/" + token):
                return True
        if token in (stem + ".h", stem + ".*"):
            return True
    return False

missing = []
for top in ("src", "tests"):
    for folder, _, names in os.walk(top):
        if "/data" in folder + "/" and folder.startswith("tests/data"):
            continue  # data files are named by their folders
        for name in sorted(names):
            if not name.endswith((".h", ".cpp", ".sh", ".py")):
                continue
            path = os.path.join(folder, name)
            row = row_of(path)
            if row is None or not named(path, rows[row]):
                missing.append((row or "(no row)", path))
for row, path in missing:
    print(f"README code table: {path} is not named in the row of {row}", file=sys.stderr)
if missing:
    sys.exit(1)
print("README code table: every source file under src/ and tests/ is named")
PY
