#!/usr/bin/env bash
# Builds the text-to-tenths fuzz target with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs it for about 30 seconds, starting from
# the corpus in fuzz/corpus. Any property failure, crash or hang fails the run.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${HARMOVIK_FUZZ_BUILD:-build/fuzz}
seconds=${HARMOVIK_FUZZ_SECONDS:-30}
compiler=$(command -v clang++-14 || command -v clang++)

cmake -S fuzz -B "$build" -DCMAKE_CXX_COMPILER="$compiler" >/dev/null
cmake --build "$build" -j4 >/dev/null

# New inputs go to a scratch directory; the committed corpus is only read.
work="$build/run"
rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts"
"$build/text_to_tenths_fuzzer" -max_total_time="$seconds" -timeout=10 -max_len=256 \
    -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
    "$work/corpus" fuzz/corpus >"$work/log" 2>&1 || {
  tail -n 40 "$work/log"
  echo "fuzzing found a failure; the input is in $work/artifacts/" >&2
  exit 1
}
grep -E '^stat::number_of_executed_units' "$work/log" | sed 's/^stat::/fuzz: /'
