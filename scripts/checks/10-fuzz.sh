#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs each for a short time from its
# committed corpus: the text-to-tenths conversion, the .scl reader and the
# .kbm reader (about 60 seconds in all). Any property failure, crash or hang
# fails the run.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${HARMOVIK_FUZZ_BUILD:-build/fuzz}
seconds=${HARMOVIK_FUZZ_SECONDS:-20}
compiler=$(command -v clang++-14 || command -v clang++)

cmake -S fuzz -B "$build" -DCMAKE_CXX_COMPILER="$compiler" >/dev/null
cmake --build "$build" -j4 >/dev/null

run() {
  local target=$1 corpus=$2 max_len=$3
  # New inputs go to a scratch directory; the committed corpus is only read.
  local work="$build/run-$target"
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/artifacts"
  "$build/$target" -max_total_time="$seconds" -timeout=10 -max_len="$max_len" \
      -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
      "$work/corpus" "$corpus" >"$work/log" 2>&1 || {
    tail -n 40 "$work/log"
    echo "fuzzing $target found a failure; the input is in $work/artifacts/" >&2
    exit 1
  }
  echo "$target: $(grep -E '^stat::number_of_executed_units' "$work/log" | sed 's/^.*: //') executions"
}

run text_to_tenths_fuzzer fuzz/corpus 256
run scl_reader_fuzzer fuzz/corpus-scl 1024
run kbm_reader_fuzzer fuzz/corpus-kbm 1024
