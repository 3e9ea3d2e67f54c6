#!/usr/bin/env bash
# No two units of src/ include each other. A unit is a header and its .cpp
# together (core/wav.h and core/wav.cpp are the unit core/wav); a unit that
# includes another's header depends on it, and two units that depend on each
# other can be neither understood nor tested one without the other.
set -euo pipefail
cd "$(dirname "$0")/../.."

python3 - <<'PY'
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
ROOT = "src"

def unit_of(path):
    """src/core/wav.cpp -> core/wav"""
    return os.path.splitext(os.path.relpath(path, ROOT))[0]

files = []
for folder, _, names in os.walk(ROOT):
    files += [os.path.join(folder, n) for n in names if n.endswith((".h", ".cpp"))]
known = {os.path.relpath(f, ROOT) for f in files}

depends = {}  # unit -> {unit: "file:line" of the first include}
for path in sorted(files):
    unit = unit_of(path)
    with open(path, encoding="utf-8", errors="replace") as source:
        for number, line in enumerate(source, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            name = match.group(1)
            # Included from src/ ("core/wav.h") or beside the including file.
            beside = os.path.normpath(os.path.join(os.path.dirname(os.path.relpath(path, ROOT)), name))
            target = name if name in known else beside if beside in known else None
            if target is None:
                continue  # generated or outside src/
            other = os.path.splitext(target)[0]
            if other != unit:
                depends.setdefault(unit, {}).setdefault(other, f"{path}:{number}")

loops = sorted(
    (a, b) for a, targets in depends.items() for b in targets
    if a < b and a in depends.get(b, {})
)
for a, b in loops:
    print(f"{a} <-> {b}: {depends[a][b]} and {depends[b][a]}", file=sys.stderr)
if loops:
    print(f"unit loops: {len(loops)} pair(s) of units include each other", file=sys.stderr)
    sys.exit(1)
print(f"unit loops: none among the {len({unit_of(f) for f in files})} units of src/")
PY
