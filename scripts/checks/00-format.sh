#!/usr/bin/env bash
# Every tracked C++ source and header is formatted by the repository's
# .clang-format; any difference fails and is listed.
set -euo pipefail
cd "$(dirname "$0")/../.."

formatter=$(command -v clang-format-14 || command -v clang-format || true)
[ -n "$formatter" ] || { echo "format check: clang-format is missing" >&2; exit 1; }

mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
[ ${#files[@]} -gt 0 ] || { echo "format check: no C++ files found" >&2; exit 1; }

log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! "$formatter" --dry-run --Werror "${files[@]}" 2>"$log"; then
  grep -E '^[^ ].*: error:' "$log" | cut -d: -f1 | sort -u |
    sed 's/^/  needs clang-format -i: /' >&2
  echo "format check: run clang-format -i on the files above" >&2
  exit 1
fi
echo "format: ${#files[@]} C++ files formatted"
