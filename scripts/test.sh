#!/usr/bin/env bash
# Installs what is missing, builds Harmovik and runs every test: the core,
# sound and window tests, the same again under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the checks in scripts/checks/ (formatting,
# icons, fuzzing, the Debian package). Every build treats warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test

jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8

echo "== Build and test =="
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHARMOVIK_WERROR=ON >/dev/null
cmake --build build/test -j"$jobs"
ctest --test-dir build/test --output-on-failure -j"$jobs"

echo "== Build and test under AddressSanitizer and UndefinedBehaviorSanitizer =="
cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DHARMOVIK_SANITIZE=ON \
      -DHARMOVIK_BENCHMARKS=OFF -DHARMOVIK_WERROR=ON >/dev/null
cmake --build build/sanitize -j"$jobs"
ASAN_OPTIONS="abort_on_error=1:detect_leaks=1" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0" \
  ctest --test-dir build/sanitize --output-on-failure -j"$jobs"

for check in scripts/checks/*.sh; do
  [ -e "$check" ] || continue
  echo "== $(basename "$check" .sh) =="
  bash "$check"
done
echo "All tests passed."
